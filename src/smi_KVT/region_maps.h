// Functions 17h and 1Eh: how the flash is divided into regions. Neither reports a failure.
#pragma once

#include "firmware/records.h"
#include "update/flash/region_map.h"

struct RegionTotal {
    uint32_t size;
    bool accessible; // every region of the type is
};

// The address of a region is its offset from the start of the flash.
struct RomMapSummary {
    std::array<RegionTotal, kDescriptorRegionCount> totals;
    RegionList regions;
    bool ended; // the table held its end mark
};

struct ExternalRomMap {
    RomMapSummary platform;
    RomMapSummary image;
};

// The firmware finds the image's regions in the first 4 KB of the image.
std::optional<ExternalRomMap> SMI_GetExternalRomMap(ByteView image = {});
RomMapSummary SummarizeRomMapTable(ByteView table);
// Whether both tables end, and each region lies in a part of that size.
bool IsRomMapInPart(const ExternalRomMap& map, uint32_t partSize);
// Whether the last region map showed one accessible BIOS region that fills the part.
bool IsPartKnownToBeAllBios();

using WholeRomMap = std::vector<WholeRomMapEntry>;

// With -RMP the map is also listed. A caller that must tell "not supported" from a failure asks for
// the status.
std::optional<WholeRomMap> SMI_GetWholeRomMap(int* status = nullptr);
// The same, up to the first record that has neither a start nor a size.
std::optional<WholeRomMap> GetUsedWholeRomMap(int* status = nullptr);
