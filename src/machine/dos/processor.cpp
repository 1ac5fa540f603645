// Ports, the software SMI, model-specific registers and CPUID.
#include "machine/machine.h"

// In 64-bit code the "A" constraint of the MSR functions names one register, not EDX:EAX.
static_assert(sizeof(void*) == 4, "This folder is for 32-bit protected mode only.");

// The handler runs inside the output instruction, and reads and writes the call's buffers.
void MachineSoftwareSmi(CpuRegisters& registers)
{
    asm volatile("outb %%al, %%dx"
                 : "+a"(registers.eax), "+b"(registers.ebx), "+c"(registers.ecx),
                   "+d"(registers.edx), "+S"(registers.esi), "+D"(registers.edi)
                 :
                 : "memory", "cc");
}

void MachineCpuId(CpuRegisters& registers)
{
    asm volatile("cpuid"
                 : "+a"(registers.eax), "=b"(registers.ebx), "+c"(registers.ecx),
                   "=d"(registers.edx));
}

// These two fault unless the host runs the program in ring 0. "A" is EDX:EAX.

uint64_t MachineReadMsr(uint32_t number)
{
    uint64_t value = 0;
    asm volatile("rdmsr" : "=A"(value) : "c"(number));
    return value;
}

void MachineWriteMsr(uint32_t number, uint64_t value)
{
    asm volatile("wrmsr" : : "c"(number), "A"(value) : "memory");
}

uint8_t MachineIn8(uint16_t port)
{
    uint8_t value = 0;
    asm volatile("inb %%dx, %%al" : "=a"(value) : "d"(port) : "memory");
    return value;
}

uint16_t MachineIn16(uint16_t port)
{
    uint16_t value = 0;
    asm volatile("inw %%dx, %%ax" : "=a"(value) : "d"(port) : "memory");
    return value;
}

uint32_t MachineIn32(uint16_t port)
{
    uint32_t value = 0;
    asm volatile("inl %%dx, %%eax" : "=a"(value) : "d"(port) : "memory");
    return value;
}

// A byte may go to the SMI command port, and a handler may answer it in any register.
void MachineOut8(uint16_t port, uint8_t value)
{
    CpuRegisters registers{.eax = value, .edx = port};
    MachineSoftwareSmi(registers);
}

void MachineOut16(uint16_t port, uint16_t value)
{
    asm volatile("outw %%ax, %%dx" : : "a"(value), "d"(port) : "memory");
}

void MachineOut32(uint16_t port, uint32_t value)
{
    asm volatile("outl %%eax, %%dx" : : "a"(value), "d"(port) : "memory");
}

// The flat model has ES equal to DS, and the direction flag clear.

void MachineInString8(uint16_t port, std::span<uint8_t> values)
{
    uint8_t* at = values.data();
    size_t count = values.size();
    asm volatile("rep insb" : "+D"(at), "+c"(count) : "d"(port) : "memory");
}

void MachineInString16(uint16_t port, std::span<uint16_t> values)
{
    uint16_t* at = values.data();
    size_t count = values.size();
    asm volatile("rep insw" : "+D"(at), "+c"(count) : "d"(port) : "memory");
}

void MachineInString32(uint16_t port, std::span<uint32_t> values)
{
    uint32_t* at = values.data();
    size_t count = values.size();
    asm volatile("rep insl" : "+D"(at), "+c"(count) : "d"(port) : "memory");
}

void MachineOutString8(uint16_t port, std::span<const uint8_t> values)
{
    const uint8_t* at = values.data();
    size_t count = values.size();
    asm volatile("rep outsb" : "+S"(at), "+c"(count) : "d"(port) : "memory");
}

void MachineOutString16(uint16_t port, std::span<const uint16_t> values)
{
    const uint16_t* at = values.data();
    size_t count = values.size();
    asm volatile("rep outsw" : "+S"(at), "+c"(count) : "d"(port) : "memory");
}

void MachineOutString32(uint16_t port, std::span<const uint32_t> values)
{
    const uint32_t* at = values.data();
    size_t count = values.size();
    asm volatile("rep outsl" : "+S"(at), "+c"(count) : "d"(port) : "memory");
}
