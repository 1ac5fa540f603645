// Private regions: data of this very machine, whose place may differ between two builds.
#pragma once

#include "update/flash/ranges.h"
#include "update/flash/region_map.h"

inline constexpr size_t kMaxPrivateRegions = 20;

// As the current flash, the image file and the firmware name them.
extern RegionList g_RomPrivateRegions;
extern RegionList g_FilePrivateRegions;
extern RegionList g_FwPrivateRegions;
// The lists in force for the current flash and for the new image.
extern const RegionList* g_pOldPrivateRegions;
extern const RegionList* g_pNewPrivateRegions;
extern bool g_bPrivateRegionMoved;

enum class PrivateMapChange { CountDiffers, Shrunk, None, Moved };

// Bytes of the current flash that go to a place of their own in the new image.
struct CarryOver {
    FlashRange from;
    FlashRange to;
};

void InitEntryTables();
// Takes the movable entries behind the image's "$KOVRA" tag, or all the others.
bool ParsePrivateRegionMap(ByteView image, RegionList& list, bool movable);
PrivateMapChange ComparePrivateRegionMaps(const RegionList& oldList, const RegionList& newList);
// One for each private region when any has moved; none otherwise.
std::vector<CarryOver> PrivateRegionMoves();
// Copies the regions from the copy of the current flash into the new image.
void PreservePrivateRegions();
