// Memory through the DPMI host: conventional blocks, mappings, descriptors and memory blocks.
#include "machine/dos/interrupt.h"

#include <algorithm>

namespace {

// AX of interrupt 31h.
enum DpmiFunction : uint16_t {
    ALLOCATE_DESCRIPTORS = 0x0000, // CX count -> AX selector
    FREE_DESCRIPTOR = 0x0001,      // BX selector
    SET_SEGMENT_BASE = 0x0007,     // BX selector, CX:DX base
    SET_SEGMENT_LIMIT = 0x0008,    // BX selector, CX:DX limit
    ALLOCATE_DOS_BLOCK = 0x0100,   // BX paragraphs -> AX segment, DX selector
    FREE_DOS_BLOCK = 0x0101,       // DX selector
    ALLOCATE_BLOCK = 0x0501,       // BX:CX size -> BX:CX linear address, SI:DI handle
    FREE_BLOCK = 0x0502,           // SI:DI handle
    LOCK_REGION = 0x0600,          // BX:CX linear address, SI:DI size
    UNLOCK_REGION = 0x0601,        // the same
    MAP_PHYSICAL = 0x0800,         // BX:CX physical address, SI:DI size -> BX:CX linear address
    UNMAP_PHYSICAL = 0x0801,       // BX:CX linear address
};

constexpr uint32_t kFirstMegabyte = 0x100000;
constexpr uint32_t kPageMask = 0xFFF;
constexpr uint8_t kNoMemory = 0xFF;

CpuRegisters Request(DpmiFunction function, uint32_t bxCx, uint32_t siDi = 0)
{
    return {.eax = function,
            .ebx = HighWord(bxCx),
            .ecx = LowWord(bxCx),
            .esi = HighWord(siDi),
            .edi = LowWord(siDi)};
}

bool SetDescriptor(DpmiFunction function, uint16_t selector, uint32_t cxDx)
{
    return Interrupt<INT_DPMI>(
        {.eax = function, .ebx = selector, .ecx = HighWord(cxDx), .edx = LowWord(cxDx)});
}

// Linear addresses below 1 MB are those of real mode, and need no mapping. The host takes the
// descriptor back when the program ends.
std::optional<uint16_t> FirstMegabyteSelector()
{
    static std::optional<uint16_t> selector;
    if (!selector)
        selector = MachineAllocDescriptor(0, kFirstMegabyte);
    return selector;
}

struct FarPointer {
    uint16_t selector;
    uint32_t offset;
};

FarPointer InProgram(const void* data)
{
    uint16_t selector = 0;
    asm("movw %%ds, %0" : "=r"(selector));
    return {selector, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data))};
}

// By dwords, then a word, then a byte: a device register gets one access of its own width.
// No segment register keeps either selector, which may be freed next.
void FarCopy(FarPointer to, FarPointer from, size_t size)
{
    size_t dwords = size / sizeof(uint32_t);
    asm volatile("pushl %%ds\n\t"
                 "pushl %%es\n\t"
                 "movw %%ax, %%ds\n\t"
                 "movw %%dx, %%es\n\t"
                 "rep movsl\n\t"
                 "testb $2, %%bl\n\t"
                 "jz 1f\n\t"
                 "movsw\n"
                 "1:\ttestb $1, %%bl\n\t"
                 "jz 2f\n\t"
                 "movsb\n"
                 "2:\tpopl %%es\n\t"
                 "popl %%ds"
                 : "+S"(from.offset), "+D"(to.offset), "+c"(dwords)
                 : "a"(from.selector), "d"(to.selector), "b"(size)
                 : "memory", "cc");
}

} // namespace

// A block that cannot be reached is refused: the firmware would act on whatever it held.
std::optional<ConventionalBlock> MachineAllocConventional(uint16_t paragraphs)
{
    CpuRegisters registers{.eax = ALLOCATE_DOS_BLOCK, .ebx = paragraphs};
    if (!FirstMegabyteSelector() || !Interrupt<INT_DPMI>(registers))
        return std::nullopt;
    return ConventionalBlock{.segment = LowWord(registers.eax), .selector = LowWord(registers.edx)};
}

void MachineFreeConventional(uint16_t selector)
{
    Interrupt<INT_DPMI>({.eax = FREE_DOS_BLOCK, .edx = selector});
}

void MachineReadConventional(uint32_t address, std::span<uint8_t> data)
{
    if (const std::optional<uint16_t> selector = FirstMegabyteSelector())
        MachineFarRead(*selector, address, data);
    else
        std::ranges::fill(data, kNoMemory);
}

void MachineWriteConventional(uint32_t address, std::span<const uint8_t> data)
{
    if (const std::optional<uint16_t> selector = FirstMegabyteSelector())
        MachineFarWrite(*selector, address, data);
}

// Asks for whole pages, so that nothing depends on how a host treats an address inside one.
std::optional<uint32_t> MachineMapPhysical(uint32_t address, uint32_t size)
{
    if (size == 0 || size - 1 > UINT32_MAX - address)
        return std::nullopt;
    const uint32_t first = address & ~kPageMask;
    const uint32_t last = (address + size - 1) | kPageMask;
    if (last - first == UINT32_MAX)
        return std::nullopt;
    CpuRegisters registers = Request(MAP_PHYSICAL, first, last - first + 1);
    if (!Interrupt<INT_DPMI>(registers))
        return std::nullopt;
    return JoinWords(registers.ebx, registers.ecx) + (address - first);
}

// The function came with DPMI 1.0. A host that lacks it keeps the mapping until the program ends.
void MachineUnmapPhysical(uint32_t linear)
{
    Interrupt<INT_DPMI>(Request(UNMAP_PHYSICAL, linear & ~kPageMask));
}

std::optional<uint16_t> MachineAllocDescriptor(uint32_t linear, uint32_t size)
{
    CpuRegisters registers{.eax = ALLOCATE_DESCRIPTORS, .ecx = 1};
    if (size == 0 || !Interrupt<INT_DPMI>(registers))
        return std::nullopt;
    const uint16_t selector = LowWord(registers.eax);
    // Beyond 1 MB a limit counts pages, and the host refuses one that ends inside a page.
    const uint32_t limit = size > kFirstMegabyte ? (size - 1) | kPageMask : size - 1;
    if (SetDescriptor(SET_SEGMENT_BASE, selector, linear) &&
        SetDescriptor(SET_SEGMENT_LIMIT, selector, limit))
        return selector;
    MachineFreeDescriptor(selector);
    return std::nullopt;
}

void MachineFreeDescriptor(uint16_t selector)
{
    Interrupt<INT_DPMI>({.eax = FREE_DESCRIPTOR, .ebx = selector});
}

void MachineFarRead(uint16_t selector, uint32_t offset, std::span<uint8_t> data)
{
    FarCopy(InProgram(data.data()), {selector, offset}, data.size());
}

void MachineFarWrite(uint16_t selector, uint32_t offset, std::span<const uint8_t> data)
{
    FarCopy({selector, offset}, InProgram(data.data()), data.size());
}

std::optional<PhysMemInfo> MachineAllocMemoryBlock(uint32_t size)
{
    CpuRegisters registers = Request(ALLOCATE_BLOCK, size);
    if (!Interrupt<INT_DPMI>(registers))
        return std::nullopt;
    return PhysMemInfo{.handle = JoinWords(registers.esi, registers.edi),
                       .size = size,
                       .address = JoinWords(registers.ebx, registers.ecx)};
}

bool MachineFreeMemoryBlock(uint32_t handle)
{
    return Interrupt<INT_DPMI>(Request(FREE_BLOCK, 0, handle));
}

bool MachineLockLinear(uint32_t linear, uint32_t size)
{
    return Interrupt<INT_DPMI>(Request(LOCK_REGION, linear, size));
}

void MachineUnlockLinear(uint32_t linear, uint32_t size)
{
    Interrupt<INT_DPMI>(Request(UNLOCK_REGION, linear, size));
}
