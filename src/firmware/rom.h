// The library's routines for the flash part: its size, its maps, and its BIOS region.
//
// They make one try of each call, show nothing, and give a LibStatus unless they say otherwise.
#pragma once

#include "firmware/calls.h"
#include "lib/heap_block.h"

inline constexpr uint32_t kVersionBufferSize = 200;

// Gives the status of function 10h. The version is major * 100h + minor.
int GetKovraVersion(ByteSpan buffer, uint8_t& supported, uint16_t& version);
// Gives the status of function 16h.
int SendFlashCompleteRecord(uint8_t clearCmos, uint8_t action, uint8_t mode);

uint32_t GetRomSizeFromPartInfo(ByteView partInfo);
int GetRomSize(uint32_t& size);
// Through the window below 4 GB, not through the firmware.
int ReadWholeRom(HeapBlock& rom);

// The first entry of that type in the firmware's region table. 0, or -1.
int FindRomMapEntry(uint8_t type, uint32_t& offset, uint32_t& size);
// Exactly the BIOS region, or the whole part when the firmware names none. Empty on failure.
int ReadBiosRegion(HeapBlock& region);
// Changes these bytes and no others. They must lie inside the region.
int WriteBiosRegionData(ByteView data, uint32_t offset);

using WholeRomMapList = std::vector<WholeRomMapEntry>;

// Tries function 1Eh five times, and gives its last status.
int LoadWholeRomMap(WholeRomMapList& list);
void FreeWholeRomMap(WholeRomMapList& list);
