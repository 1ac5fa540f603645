// The KOVRA firmware's entry point, and what it remembers from one SMI to the next.
#pragma once

#include "machine/machine.h"
#include "sim/trace.h"

#include <map>

namespace sim {

class Pc;

struct EcState {
    uint32_t readPosition = 0;
    uint32_t writePosition = 0;
    uint32_t nextIndex = 0;
    uint32_t writes = 0;
};

struct SpecialAreaState {
    uint32_t position = 0;
    bool closed = false;
};

// What function 41h has announced and function 42h is filling.
struct DataTransfer {
    uint8_t type = 0;
    uint32_t bytesLeft = 0;
    uint8_t nextIndex = 0;
};

struct PfatState {
    DataTransfer transfer;
    uint32_t blocks = 0;
};

struct DirectFlashState {
    HostFile image;
    uint32_t piecesLeft = 0;
    // Where the offsets of function 51h count, once the image is complete and trusted.
    std::optional<Range> payload;
    uint32_t busyAnswers = 0;
};

struct FirmwareState {
    std::array<uint32_t, 256> calls{}; // by function
    uint32_t flashWrites = 0;
    uint32_t wrongPasswords = 0;
    uint32_t conditions = 0;
    uint32_t capsuleQueries = 0;
    EcState ec;
    SpecialAreaState specialArea;
    bool pfatAnnounced = false;
    DataTransfer data;
    PfatState pfat;
    std::map<uint8_t, HostFile> receivedData; // by type
    DirectFlashState direct;
};

// Answers and traces one write to the SMI command port. Tells how it ends the run, if it does.
std::optional<Ending> RunSmiHandler(Pc& pc, CpuRegisters& registers);

} // namespace sim
