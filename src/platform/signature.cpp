// Search for a byte pattern on a grid.
#include "platform/signature.h"

#include "lib/status.h"
#include "platform/physical_memory.h"

std::optional<uint32_t> FindSignature(ByteView data, ByteView pattern, uint32_t step, bool backward)
{
    if (pattern.empty() || pattern.size() > data.size() || step == 0 || step >= data.size())
        return std::nullopt;
    const uint32_t last = (SizeOf(data) - SizeOf(pattern)) / step;
    for (uint32_t i = 0; i <= last; ++i) {
        const uint32_t offset = (backward ? last - i : i) * step;
        if (data[offset] == pattern[0] && HasTag(data, offset, AsText(pattern)))
            return offset;
    }
    return std::nullopt;
}

int FindPhysicalSignature(uint32_t address, uint32_t size, ByteView pattern, uint32_t step,
                          bool backward, uint32_t& offset)
{
    HeapBlock block;
    std::optional<uint32_t> match;
    if (ReadPhysicalBlock(address, block, size) == LIB_SUCCESS)
        match = FindSignature(block.Bytes(), pattern, step, backward);
    offset = match.value_or(0);
    return match ? LIB_SUCCESS : LIB_NOT_FOUND;
}
