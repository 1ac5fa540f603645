// Software interrupts, issued straight from 32-bit protected mode.
//
// A DPMI host passes an interrupt that it does not serve itself down to real mode, with the general
// registers and the flags but without the segment registers. So this folder uses only those DOS and
// BIOS functions that take no pointer, and leaves the others to the C library.
#pragma once

#include "machine/machine.h"

static_assert(sizeof(void*) == 4, "This folder is for 32-bit protected mode only.");

enum InterruptVector : uint8_t {
    INT_VIDEO = 0x10,
    INT_SYSTEM = 0x15,
    INT_DOS = 0x21,
    INT_DPMI = 0x31,
};

// False when the carry flag comes back set, which means failure for the functions that can fail.
// It goes in set, so that a call that nobody answers fails. Some video BIOSes change BP.
template <InterruptVector Vector>
bool Interrupt(CpuRegisters& registers)
{
    bool carry = false;
    asm volatile("pushl %%ebp\n\t"
                 "stc\n\t"
                 "int %[vector]\n\t"
                 "popl %%ebp\n\t"
                 "setc %[carry]"
                 : "+a"(registers.eax), "+b"(registers.ebx), "+c"(registers.ecx),
                   "+d"(registers.edx), "+S"(registers.esi),
                   "+D"(registers.edi), [carry] "=m"(carry)
                 : [vector] "i"(Vector)
                 : "memory");
    return !carry;
}

// For a call that gives nothing back but the carry flag.
template <InterruptVector Vector>
bool Interrupt(CpuRegisters&& registers)
{
    return Interrupt<Vector>(registers);
}

// The services work on 8 and 16 bits of a register and leave the rest of it undefined.

constexpr uint8_t LowByte(uint32_t value)
{
    return static_cast<uint8_t>(value);
}

constexpr uint8_t HighByte(uint32_t value)
{
    return static_cast<uint8_t>(value >> 8);
}

constexpr uint16_t LowWord(uint32_t value)
{
    return static_cast<uint16_t>(value);
}

constexpr uint16_t HighWord(uint32_t value)
{
    return static_cast<uint16_t>(value >> 16);
}

constexpr uint32_t JoinBytes(uint32_t high, uint32_t low)
{
    return uint32_t{LowByte(high)} << 8 | LowByte(low);
}

constexpr uint32_t JoinWords(uint32_t high, uint32_t low)
{
    return high << 16 | LowWord(low);
}
