// An array of untyped elements that grows in steps.
#include "lib/dyn_array.h"

#include "lib/buffers.h"
#include "lib/runtime.h"

#include <utility>

namespace {

constexpr uint32_t kMaxBufferSize = INT32_MAX;

// The bytes of buffer that an array of this count needs; 0 when that is too many.
size_t BufferSize(uint32_t count, uint32_t step, uint32_t elementSize)
{
    const uint64_t room = (uint64_t{count} / step + 1) * step + 1;
    return room > kMaxBufferSize / elementSize ? 0 : static_cast<size_t>(room) * elementSize;
}

void* ElementAt(const DynArray& array, size_t index)
{
    return static_cast<uint8_t*>(array.pData) + index * array.dwElementSize;
}

size_t UsedSize(const DynArray& array)
{
    return size_t{array.dwCount} * array.dwElementSize;
}

} // namespace

DynArrayResult DynArrayCreate(DynArray** array, uint32_t step, uint32_t elementSize,
                              ReleaseElement release)
{
    DynArray empty{.pfnRelease = release};
    if (array == nullptr || DynArrayAssign(&empty, step, elementSize, 0, nullptr) != DYN_ARRAY_OK)
        return DYN_ARRAY_FAILED;
    *array = LibNewArray<DynArray>(1);
    if (*array == nullptr) {
        LibFree(empty.pData);
        return DYN_ARRAY_NO_RECORD;
    }
    **array = empty;
    return DYN_ARRAY_OK;
}

DynArrayResult DynArrayAssign(DynArray* array, uint32_t step, uint32_t elementSize, uint32_t count,
                              const void* elements)
{
    if (array == nullptr || step == 0 || elementSize == 0 || (count > 0 && elements == nullptr))
        return DYN_ARRAY_FAILED;
    const size_t size = BufferSize(count, step, elementSize);
    void* data = size == 0 ? nullptr : LibNewArray<uint8_t>(size);
    if (data == nullptr)
        return DYN_ARRAY_FAILED;
    *array = {data, count, step, elementSize, array->pfnRelease};
    CopyBuffer(elements, UsedSize(*array), data);
    return DYN_ARRAY_OK;
}

void DynArrayDestroy(DynArray** array, bool withElements)
{
    if (array == nullptr || *array == nullptr)
        return;
    if (withElements) {
        DynArrayClear(*array, true);
        LibFree((*array)->pData);
    }
    LibFree(std::exchange(*array, nullptr));
}

void DynArrayClear(DynArray* array, bool releaseElements)
{
    if (releaseElements && array->pfnRelease != nullptr) {
        for (uint32_t left = array->dwCount; left > 0; --left)
            array->pfnRelease(ElementAt(*array, left - 1));
    }
    ZeroBuffer(array->pData, UsedSize(*array));
    array->dwCount = 0;
}

void* DynArrayGrow(DynArray* array)
{
    if (array->dwCount % array->dwStep != 0)
        return array->pData;
    const size_t size = BufferSize(array->dwCount, array->dwStep, array->dwElementSize);
    void* data = size == 0 ? nullptr : LibRealloc(array->pData, size);
    if (data == nullptr)
        return nullptr;
    array->pData = data;
    ZeroBuffer(ElementAt(*array, array->dwCount), size - UsedSize(*array));
    return data;
}

void* DynArrayPush(DynArray* array, const void* element)
{
    CopyBuffer(element, array->dwElementSize, ElementAt(*array, array->dwCount++));
    void* data = DynArrayGrow(array);
    // Keeping the element would step over the point of growth, and later pushes over the end.
    if (data == nullptr)
        ZeroBuffer(ElementAt(*array, --array->dwCount), array->dwElementSize);
    return data;
}
