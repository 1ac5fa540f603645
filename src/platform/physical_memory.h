// Reads and writes of physical memory, on either side of the 1 MB line.
#pragma once

#include "lib/heap_block.h"

// A transfer is all or nothing. It fails when the range cannot be mapped or runs past 4 GB.

// A failure shows the catalogue's message.
bool AccessPhysicalMemory(bool read, uint32_t address, ByteSpan data);

// The library's forms: a failure prints a console line. Of an address the low 32 bits count.
bool TransferPhysicalMemory(bool read, uint32_t address, ByteSpan data);
bool ReadPhysicalMemory(uint64_t address, ByteSpan data);
bool WritePhysicalMemory(uint64_t address, ByteView data);
// 0, or -1 on failure.
int CopyFromPhysical(ByteSpan data, uint32_t address);
int CopyFromPhysical64(ByteSpan data, uint64_t address);
// A LibStatus. On failure the block is as it was.
int ReadPhysicalBlock(uint32_t address, HeapBlock& block, uint32_t size);
void FreePhysicalBlock(HeapBlock& block);

// Silent; for table walks, where an address is a sum that may lie past 4 GB.
std::optional<uint32_t> TryReadPhysDword(uint64_t address);
// The dword at base + 4 * index; all ones when it cannot be reached.
uint32_t ReadPhysDword(uint32_t base, uint32_t index = 0);
// Does nothing for a width other than 1, 2 or 4.
void WritePhysMem(uint32_t base, uint32_t offset, uint32_t value, uint32_t width);

inline constexpr uint32_t kWindowOffsetMask = 4 * kMegabyte - 1;

// Maps size bytes from the 4 MB boundary at or below the address, for the rest of the run, and
// gives the linear address that stands for the address itself.
std::optional<uint32_t> MapPhysicalWindow(uint32_t address, uint32_t size);
// Copies into a mapped range.
bool WriteLinear(uint32_t linear, ByteView data);
