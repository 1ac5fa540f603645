// Interrupt 31h. Selectors are real ones, from the process's own descriptor table.
#include "dos/host/host.h"

#include <asm/ldt.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

using sim::CurrentPc;
using sim::kMiB;
using sim::kPageSize;

namespace host {
namespace {

constexpr uint16_t kFirstSelector = 0x0F; // entry 1 of the local table, ring 3
constexpr uint16_t kSelectorStep = 8;

// The simulator's memory above 1 MB is not in one piece, so a descriptor there covers a copy that
// goes back when it is freed. The emulator checks no limits: the copy ends at a forbidden page.
struct Segment {
    std::optional<uint32_t> base;
    uint32_t physical = 0;
    sim::Buffer copy;
    sim::Buffer pages;
};

std::map<uint16_t, Segment> g_segments;

void Require(bool condition, const char* what, uint32_t value)
{
    if (!condition)
        sim::ProtectionFault(what, value);
}

void SetPair(uint32_t& high, uint32_t& low, uint32_t value)
{
    SetWord(high, value >> 16);
    SetWord(low, value);
}

// Without memory, the entry is cleared.
void WriteDescriptor(uint16_t selector, sim::Buffer memory)
{
    user_desc entry{};
    entry.entry_number = selector / kSelectorStep;
    if (memory.empty()) {
        entry.read_exec_only = entry.seg_not_present = 1;
    } else {
        entry.base_addr = reinterpret_cast<uintptr_t>(memory.data());
        entry.seg_32bit = 1;
        entry.limit_in_pages = memory.size() > kMiB;
        entry.limit = (memory.size() - 1) / (entry.limit_in_pages ? kPageSize : 1);
    }
    Require(syscall(SYS_modify_ldt, 1, &entry, sizeof entry) == 0, "cannot set up selector",
            selector);
}

Segment& SegmentOf(uint32_t selector)
{
    const auto segment = g_segments.find(Word(selector));
    Require(segment != g_segments.end(), "no descriptor for selector", selector);
    return segment->second;
}

void CoverCopy(Segment& segment, sim::Range linear)
{
    sim::Pc& pc = CurrentPc();
    // A limit that counts pages may reach past the mapping, where nothing can be touched.
    if (linear.size > kMiB && !pc.dpmi.Translate(linear))
        linear.size -= linear.End() % kPageSize;
    const std::optional<uint32_t> physical = pc.dpmi.Translate(linear);
    Require(physical.has_value(), "nothing is mapped at linear address", linear.offset);

    const size_t usable = (linear.size + kPageSize - 1) / kPageSize * kPageSize;
    void* pages = mmap(nullptr, usable + kPageSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    Require(pages != MAP_FAILED && mprotect(pages, usable, PROT_READ | PROT_WRITE) == 0,
            "no host memory for a segment of size", linear.size);
    segment.physical = *physical;
    segment.pages = {static_cast<uint8_t*>(pages), usable + kPageSize};
    segment.copy = segment.pages.first(usable).last(linear.size);
    pc.memory.Read(segment.physical, segment.copy);
}

bool AllocateDescriptor(CpuRegisters& registers)
{
    Require(Word(registers.ecx) == 1, "unexpected number of descriptors", registers.ecx);
    uint16_t selector = kFirstSelector;
    while (!g_segments.try_emplace(selector).second)
        selector += kSelectorStep;
    SetWord(registers.eax, selector);
    return true;
}

bool FreeDescriptor(CpuRegisters& registers)
{
    const Segment& segment = SegmentOf(registers.ebx);
    if (!segment.pages.empty()) {
        CurrentPc().memory.Write(segment.physical, segment.copy);
        munmap(segment.pages.data(), segment.pages.size());
    }
    WriteDescriptor(Word(registers.ebx), {});
    g_segments.erase(Word(registers.ebx));
    return true;
}

bool SetBase(CpuRegisters& registers)
{
    SegmentOf(registers.ebx).base = Pair(registers.ecx, registers.edx);
    return true;
}

// The board's `descriptor` faults strike here, when there is most to undo. They do not count the
// first megabyte's descriptor, which the ordinary build does not have.
bool SetLimit(CpuRegisters& registers)
{
    sim::Pc& pc = CurrentPc();
    Segment& segment = SegmentOf(registers.ebx);
    const uint32_t limit = Pair(registers.ecx, registers.edx);
    Require(segment.base.has_value(), "no base yet for selector", registers.ebx);
    if (segment.base == 0U) {
        Require(limit == kMiB - 1, "not the limit of the first megabyte:", limit);
        WriteDescriptor(Word(registers.ebx), pc.memory.FirstMegabyte());
        return true;
    }
    if ((limit >= kMiB && (limit + 1) % kPageSize != 0) ||
        pc.dpmi.Fails(sim::DpmiService::Descriptor))
        return false;
    CoverCopy(segment, {*segment.base, limit + 1});
    WriteDescriptor(Word(registers.ebx), segment.copy);
    return true;
}

bool AllocateDosBlock(CpuRegisters& registers)
{
    const auto block = CurrentPc().dpmi.AllocConventional(Word(registers.ebx));
    if (block) {
        SetWord(registers.eax, block->segment);
        SetWord(registers.edx, block->selector);
    }
    return block.has_value();
}

bool FreeDosBlock(CpuRegisters& registers)
{
    return CurrentPc().dpmi.FreeConventional(Word(registers.edx));
}

// BX:CX and SI:DI.
sim::Range RangeIn(const CpuRegisters& registers)
{
    return {Pair(registers.ebx, registers.ecx), Pair(registers.esi, registers.edi)};
}

bool AllocateBlock(CpuRegisters& registers)
{
    const auto block = CurrentPc().dpmi.AllocMemoryBlock(Pair(registers.ebx, registers.ecx));
    if (block) {
        SetPair(registers.ebx, registers.ecx, block->address);
        SetPair(registers.esi, registers.edi, block->handle);
    }
    return block.has_value();
}

bool FreeBlock(CpuRegisters& registers)
{
    return CurrentPc().dpmi.FreeMemoryBlock(Pair(registers.esi, registers.edi));
}

bool Lock(CpuRegisters& registers)
{
    return CurrentPc().dpmi.Lock(RangeIn(registers));
}

bool Unlock(CpuRegisters& registers)
{
    return CurrentPc().dpmi.Unlock(RangeIn(registers));
}

// Whole pages above 1 MB only.
bool MapPhysical(CpuRegisters& registers)
{
    const sim::Range range = RangeIn(registers);
    if (range.offset < kMiB || range.offset % kPageSize != 0 || range.size % kPageSize != 0)
        return false;
    const auto linear = CurrentPc().dpmi.MapPhysical(range.offset, range.size);
    if (linear)
        SetPair(registers.ebx, registers.ecx, *linear);
    return linear.has_value();
}

bool UnmapPhysical(CpuRegisters& registers)
{
    return CurrentPc().dpmi.UnmapPhysical(Pair(registers.ebx, registers.ecx));
}

constexpr std::pair<uint16_t, bool (*)(CpuRegisters&)> kFunctions[] = {
    {0x0000, AllocateDescriptor},
    {0x0001, FreeDescriptor},
    {0x0007, SetBase},
    {0x0008, SetLimit},
    {0x0100, AllocateDosBlock},
    {0x0101, FreeDosBlock},
    {0x0501, AllocateBlock},
    {0x0502, FreeBlock},
    {0x0600, Lock},
    {0x0601, Unlock},
    {0x0800, MapPhysical},
    {0x0801, UnmapPhysical},
};

} // namespace

bool ServeDpmi(CpuRegisters& registers)
{
    for (const auto& [number, serve] : kFunctions)
        if (number == Word(registers.eax))
            return g_quirks.refusedDpmiFunction != number && serve(registers);
    sim::ProtectionFault("no such DPMI function:", registers.eax);
}

// The trace counts conventional blocks, and one descriptor may stay on the first megabyte.
void ReportHoldings()
{
    const sim::DpmiUsage usage = CurrentPc().dpmi.Usage();
    const bool hasFirstMegabyte =
        std::ranges::any_of(g_segments, [](const auto& entry) { return entry.second.base == 0U; });
    const std::pair<const char*, size_t> holdings[] = {
        {"descriptors", g_segments.size() - hasFirstMegabyte},
        {"mappings", usage.mappings},
        {"blocks", usage.memoryBlocks},
        {"locks", usage.locks},
    };
    for (const auto& [name, count] : holdings)
        if (count != 0)
            std::fprintf(stderr, "%s held: %zu\n", name, count);
}

} // namespace host
