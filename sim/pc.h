// The simulated PC: all its devices, and the instructions that reach more than one of them.
#pragma once

#include "sim/clock.h"
#include "sim/dos_files.h"
#include "sim/dpmi.h"
#include "sim/firmware/firmware.h"
#include "sim/keyboard.h"
#include "sim/ports.h"

namespace sim {

// How a PC is tied to the host. The defaults are those of a process run from a shell.
struct PcSetup {
    std::string boardFolder; // empty: no firmware
    std::string driveFolder;
    std::string workingFolder;
    std::string programFile;
    std::optional<std::string> typed; // in place of standard input
    Screen::Sink screen;              // in place of standard output
    bool screenIsTerminal = false;    // of that sink
    bool writeTrace = true;
};

struct PortAccess {
    bool write;
    uint16_t port;
    int width; // in bytes
    uint32_t value;

    bool operator==(const PortAccess&) const = default;
};

class Pc {
public:
    // Null when the board cannot be used; `error` then says why.
    static std::unique_ptr<Pc> Create(const PcSetup& setup, std::string& error);
    Pc(const Pc&) = delete;
    Pc& operator=(const Pc&) = delete;

    // Writes AL to port DX with the other registers as given, for a handler to read and change.
    void SoftwareSmi(CpuRegisters& registers);
    // Widths count bytes.
    uint32_t In(uint16_t port, int width);
    void Out(uint16_t port, int width, uint32_t value);
    void CpuId(CpuRegisters& registers) const;

    // Completes the trace and restores the terminal, unless the run has ended already.
    // A signal handler may call it.
    void ProgramExits();
    std::optional<Ending> HowItEnded() const { return ending_; }

    Board board;
    Clock clock;
    Trace trace;
    FlashPart flash;
    Memory memory;
    Dpmi dpmi;
    Cmos cmos;
    Ports ports;
    FirmwareState firmware;
    DosFiles files;
    Screen screen;
    Keyboard keyboard;

    // Called at a restart, a power-off or a power loss; the default ends the process.
    // If it returns, the instruction that ended the run completes and the PC goes on answering.
    std::function<void(Ending)> onEnd;
    // Optional. They see every SMI and may change its registers and, through the PC, its buffers.
    // The trace shows the firmware's own answer.
    std::function<void(CpuRegisters&, Pc&)> beforeSmi;
    std::function<void(const CpuRegisters& request, CpuRegisters& answer, Pc&)> afterSmi;
    // Optional. It sees every port access but those of SoftwareSmi.
    std::function<void(const PortAccess&)> onPortAccess;

private:
    Pc(Board loaded, const PcSetup& setup);

    void Finish(Ending how, size_t blocksInUse);
    void HintAtMissingBoard();

    std::optional<Ending> ending_;
    bool ownsTerminal_;
    bool hinted_ = false;
};

} // namespace sim
