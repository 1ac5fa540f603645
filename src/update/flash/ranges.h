// Ranges of flash addresses, and sets of them that are exact to the byte.
#pragma once

#include "lib/bytes.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// From begin up to, but without, end. The part ends at 4 GB, so the bounds need 64 bits.
struct FlashRange {
    uint64_t begin = 0;
    uint64_t end = 0;

    bool operator==(const FlashRange&) const = default;
};

// What an erased flash byte reads as.
inline constexpr uint8_t kErasedFlashByte = 0xFF;

inline bool AllErased(ByteView bytes)
{
    return std::ranges::all_of(bytes, [](uint8_t b) { return b == kErasedFlashByte; });
}

// Ascending, none empty, and with a gap between any two.
using RangeSet = std::vector<FlashRange>;

inline FlashRange RangeAt(uint64_t address, uint64_t size)
{
    return {address, address + size};
}

inline uint32_t SizeOf(FlashRange range)
{
    return static_cast<uint32_t>(range.end - range.begin);
}

inline bool Contains(FlashRange outer, FlashRange inner)
{
    return outer.begin <= inner.begin && inner.end <= outer.end;
}

RangeSet SetOf(FlashRange range);
void AddRange(RangeSet& set, FlashRange range);
void RemoveRange(RangeSet& set, FlashRange range);
RangeSet Without(RangeSet set, const RangeSet& removed);
RangeSet Common(const RangeSet& a, const RangeSet& b);

// Whether the set holds any byte of the range, or all of them.
bool Touches(const RangeSet& set, FlashRange range);
bool Covers(const RangeSet& set, FlashRange range);
