// Private regions: data of this very machine, whose place may differ between two builds.
#pragma once

#include "update/flash/ranges.h"
#include "update/flash/region_map.h"

inline constexpr size_t kMaxPrivateRegions = 20;
// An entry of a "$KOVRA" list, and so its end mark too.
inline constexpr uint32_t kRegionEntrySize = 10;

// As the current flash, the image file and the firmware name them.
extern RegionList g_RomPrivateRegions;
extern RegionList g_FilePrivateRegions;
extern RegionList g_FwPrivateRegions;
// The lists in force for the current flash and for the new image.
extern const RegionList* g_pOldPrivateRegions;
extern const RegionList* g_pNewPrivateRegions;
extern bool g_bPrivateRegionMoved;

enum class PrivateMapChange { CountDiffers, Shrunk, None, Moved };

// How the list in force for the new image differs from the one for the current flash.
extern PrivateMapChange g_PrivateMapChange;
// Where the current flash lists its regions; empty when it has no list.
extern FlashRange g_FlashPrivateRegionTable;

// Bytes of the current flash that go to a place of their own in the new image.
struct CarryOver {
    FlashRange from;
    FlashRange to;
    std::string tag; // of an area that follows its tag
};

void InitEntryTables();
// Takes the movable entries behind the image's "$KOVRA" tag, or all the others.
bool ParsePrivateRegionMap(ByteView image, RegionList& list, bool movable);
// The offsets of the image's list, from its tag up to and with its end mark.
std::optional<FlashRange> FindPrivateRegionTable(ByteView image);
PrivateMapChange ComparePrivateRegionMaps(const RegionList& oldList, const RegionList& newList);
// One for each private region when any has moved; none otherwise.
std::vector<CarryOver> PrivateRegionMoves();
// The parts by which the image's list makes regions larger than the current flash's: the new
// image's own bytes, which no carried data covers.
RangeSet GrownPartsOfRegions();
// The regions of the current flash when the new image lists them at the same places.
RangeSet PrivateRegionsInPlace();
// Copies each region whose data stands at its old place from the copy of the current flash into
// the new image.
void PreservePrivateRegions();
