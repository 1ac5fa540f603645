// Clearing, copying, growing, sorting and searching untyped memory.
#pragma once

#include "lib/bytes.h"
#include "lib/status.h"

// A null buffer is ignored.
void* ZeroBuffer(void* buffer, size_t size);
// The source comes first. Gives 0.
int CopyBuffer(const void* source, size_t size, void* destination);
void SortArray(void* base, size_t count, size_t elementSize,
               int (*compare)(const void*, const void*));

// An array from LibMalloc is full when its count is a multiple of the step other than 0. A full
// one moves to a block with `step` zeroed elements more. Gives the new capacity, or else the count.
uint32_t GrowArrayByStep(void*& array, size_t elementSize, uint32_t count, uint32_t step);

// The first of the 16-byte records that begins with the key: 0, or -1 when there is none.
int FindRecord16(ByteView data, ByteView key, const uint8_t** record);
// The first occurrence, by Boyer-Moore-Horspool. An empty pattern is found at 0.
LibStatus FindBytesHorspool(ByteView data, ByteView pattern, size_t& offset);
