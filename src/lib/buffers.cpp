// Clearing, copying, growing, sorting and searching untyped memory.
#include "lib/buffers.h"

#include "lib/runtime.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

void* ZeroBuffer(void* buffer, size_t size)
{
    return buffer == nullptr ? nullptr : LibMemSet(buffer, 0, size);
}

int CopyBuffer(const void* source, size_t size, void* destination)
{
    if (size > 0)
        LibMemMove(destination, source, size);
    return 0;
}

void SortArray(void* base, size_t count, size_t elementSize,
               int (*compare)(const void*, const void*))
{
    if (count > 0)
        std::qsort(base, count, elementSize, compare);
}

uint32_t GrowArrayByStep(void*& array, size_t elementSize, uint32_t count, uint32_t step)
{
    if (count == 0 || step == 0 || count % step != 0 || step > UINT32_MAX - count)
        return count;
    void* grown = LibCalloc(count + step, elementSize);
    if (grown == nullptr)
        return count;
    CopyBuffer(array, count * elementSize, grown);
    LibFree(std::exchange(array, grown));
    return count + step;
}

int FindRecord16(ByteView data, ByteView key, const uint8_t** record)
{
    constexpr size_t kRecordSize = 16;
    if (record == nullptr)
        return -1;
    for (size_t offset = 0; offset < data.size(); offset += kRecordSize) {
        if (HasTag(data, offset, AsText(key))) {
            *record = &data[offset];
            return 0;
        }
    }
    return -1;
}

LibStatus FindBytesHorspool(ByteView data, ByteView pattern, size_t& offset)
{
    const size_t length = pattern.size();
    std::array<size_t, UINT8_MAX + 1> shift{};
    shift.fill(length);
    for (size_t k = 0; k + 1 < length; ++k)
        shift[pattern[k]] = length - 1 - k;

    for (size_t start = 0; Holds(data, start, length); start += shift[data[start + length - 1]]) {
        if (std::equal(pattern.rbegin(), pattern.rend(), data.subspan(start, length).rbegin())) {
            offset = start;
            return LIB_SUCCESS;
        }
    }
    return LIB_NOT_FOUND;
}
