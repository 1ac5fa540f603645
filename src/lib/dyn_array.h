// An array of untyped elements that grows in steps.
#pragma once

#include <cstdint>

using ReleaseElement = void (*)(void* element);

// The buffer reaches to the next multiple of the step above the count, and one element further.
// What lies behind the last element is zero, so a list of pointers is always terminated.
struct DynArray {
    void* pData;
    uint32_t dwCount;
    uint32_t dwStep;
    uint32_t dwElementSize;
    ReleaseElement pfnRelease; // may be null
};

enum DynArrayResult : int {
    DYN_ARRAY_OK = 0,
    DYN_ARRAY_FAILED = -1, // a null or zero argument, or no memory for the buffer
    DYN_ARRAY_NO_RECORD = -2,
};

DynArrayResult DynArrayCreate(DynArray** array, uint32_t step, uint32_t elementSize,
                              ReleaseElement release);
// Gives the array a new buffer with a copy of the elements. The old buffer passes to the caller.
DynArrayResult DynArrayAssign(DynArray* array, uint32_t step, uint32_t elementSize, uint32_t count,
                              const void* elements);
// Without its elements only the record goes, and the buffer passes to the caller.
void DynArrayDestroy(DynArray** array, bool withElements);
void DynArrayClear(DynArray* array, bool releaseElements);

// These two give the buffer, which may have moved; or null, with the array as it was.
void* DynArrayGrow(DynArray* array);
void* DynArrayPush(DynArray* array, const void* element);

inline void* DynArrayData(const DynArray* array)
{
    return array->pData;
}

inline uint32_t DynArrayCount(const DynArray* array)
{
    return array->dwCount;
}
