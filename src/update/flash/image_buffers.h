// The process-wide buffers that images are worked on in.
#pragma once

#include "lib/heap_block.h"
#include "update/flash/ranges.h"

#include <array>

inline constexpr uint32_t kDefaultImageBufferSize = 20 * kMegabyte;

// The size that each of the three buffers below is allocated with. None is smaller than the part.
extern uint32_t g_dwMaxImageSize;
// Both are addressed by flash address minus the ROM base.
extern HeapBlock g_pbyNewImage;
extern HeapBlock g_pbyCurrentRom;
// Scratch space.
extern HeapBlock g_pbyPackageWork;

// The selected image of a package as the package stores it, and of that size.
extern HeapBlock g_pbyPackageImage;
// For the data of the [UpdateExtraData] types.
extern std::array<HeapBlock, 10> g_ExtraDataBuffers;

// Both show message 9 when memory is short.
bool AllocateImageBuffers();
// Makes room for a part that is larger than the buffers.
bool GrowImageBuffers(uint32_t partSize);
void FreeRomBuffers();
void FreeExtraDataBufferMemory();

// The bytes that stand for a range of the part; empty for a range that leaves it.
ByteSpan NewImageAt(FlashRange range);
ByteSpan CurrentRomAt(FlashRange range);
