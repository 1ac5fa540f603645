// What a DPMI host without paging offers: conventional blocks, mappings, descriptors, memory
// blocks.
#pragma once

#include "sim/memory.h"

namespace sim {

// Hands out parts of an address range, first fit.
class RangePool {
public:
    RangePool(Range whole, uint32_t alignment) : whole_(whole), alignment_(alignment) {}

    std::optional<uint32_t> Take(uint64_t size);
    bool Release(uint32_t start) { return taken_.erase(start) != 0; }
    // The part that holds an address.
    std::optional<Range> Find(uint32_t address) const;
    size_t Count() const { return taken_.size(); }

private:
    Range whole_;
    uint32_t alignment_;
    std::map<uint32_t, uint32_t> taken_;
};

// What the program holds at the moment.
struct DpmiUsage {
    size_t conventionalBlocks = 0;
    size_t mappings = 0;
    size_t descriptors = 0;
    size_t memoryBlocks = 0;
    size_t locks = 0;

    bool operator==(const DpmiUsage&) const = default;
};

class Dpmi {
public:
    Dpmi(const Board& board, Memory& memory);

    std::optional<ConventionalBlock> AllocConventional(uint16_t paragraphs);
    bool FreeConventional(uint16_t selector);
    // From an address to the end of the conventional block that holds it; empty outside any.
    Buffer ConventionalFrom(uint32_t address);

    // Linear addresses differ from the physical ones, so that mixing them up shows.
    std::optional<uint32_t> MapPhysical(uint32_t address, uint32_t size);
    bool UnmapPhysical(uint32_t linear);
    // The physical address behind a linear range that lies in one mapping, in one memory block
    // or in the first megabyte.
    std::optional<uint32_t> Translate(Range linear) const;

    std::optional<uint16_t> AllocDescriptor(Range linear);
    bool FreeDescriptor(uint16_t selector) { return descriptors_.erase(selector) != 0; }
    // An access outside the descriptor or its mapping is a protection fault.
    void FarRead(uint16_t selector, uint32_t offset, Buffer data) const;
    void FarWrite(uint16_t selector, uint32_t offset, View data);

    std::optional<PhysMemInfo> AllocMemoryBlock(uint32_t size);
    bool FreeMemoryBlock(uint32_t handle);
    bool Lock(Range linear);
    bool Unlock(Range linear);

    DpmiUsage Usage() const;

    // Counts a call of a service and tells whether the board wants it to fail.
    bool Fails(DpmiService service);

private:
    uint32_t FarAddress(uint16_t selector, uint32_t offset, size_t size) const;

    const Board& board_;
    Memory& memory_;
    RangePool conventional_;
    RangePool blocks_;
    RangePool linear_;
    std::map<uint32_t, uint32_t> mappings_; // the physical address, by linear one
    std::map<uint16_t, Range> descriptors_;
    std::multiset<uint32_t> locks_;
    std::map<DpmiService, uint32_t> calls_;
};

} // namespace sim
