// Stands where the DPMI host, DOS and the BIOS would, behind the traps of a 32-bit Linux program.
// It is strict: a call that it does not know, or that would go wrong on a PC, aborts the process.
#pragma once

#include "sim/process.h"

namespace host {

// What a board's keys cannot say. The probe sets them.
struct Quirks {
    std::optional<uint16_t> refusedDpmiFunction;
    uint32_t systemControlReadMicroseconds = 1; // a read of port 61h, as on the ISA bus
    bool refreshToggleStands = false;           // bit 4 of port 61h
    bool inputIsKeyboard = false;               // else standard input is a redirected file
};

inline Quirks g_quirks;

// Each serves one interrupt. False sets the carry flag.
bool ServeDpmi(CpuRegisters& registers);
bool ServeDos(CpuRegisters& registers);
bool ServeVideo(CpuRegisters& registers);
bool ServeSystem(CpuRegisters& registers);

// Passes on a carriage return that was waiting for its line feed.
void FlushOutput();
// Names on standard error what the program still holds of the DPMI host, if anything.
void ReportHoldings();

inline uint8_t Low(uint32_t word)
{
    return word & 0xFF;
}

inline uint8_t High(uint32_t word)
{
    return word >> 8 & 0xFF;
}

inline uint16_t Word(uint32_t value)
{
    return value & 0xFFFF;
}

inline uint32_t Pair(uint32_t high, uint32_t low)
{
    return high << 16 | Word(low);
}

// The upper half of an answer is undefined, so it gets junk.
inline void SetWord(uint32_t& target, uint32_t value)
{
    target = Pair(0xA5A5, value);
}

} // namespace host
