// The 10-byte region entry of version tables, private-region tables and the firmware's maps.
#pragma once

#include "lib/bytes.h"

// The regions of a flash descriptor.
enum RegionType : uint8_t {
    REGION_DESCRIPTOR = 0,
    REGION_BIOS = 1,
    REGION_ME = 2,
    REGION_GBE = 3,
    REGION_PLATFORM_DATA = 4,
    REGION_IGNITION_ME = 0x20,
    REGION_PRIVATE = 0xFE, // a private region, which may move between two builds
    REGION_END = 0xFF,
};
inline constexpr uint8_t kDescriptorRegionCount = 5;

struct RegionMapEntry {
    uint8_t type;
    uint32_t address; // a flash address or an offset, as the owning table says
    uint32_t size;
    uint8_t attribute;
};

using RegionList = std::vector<RegionMapEntry>;

// Reads entries up to the end mark or the end of the data.
RegionList ParseRegionList(ByteView data);
// Whether the data holds the end mark of its list.
bool HasRegionListEnd(ByteView data);
const char* RegionName(uint8_t type);
