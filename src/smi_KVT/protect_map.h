// Function 12h: the parts of the flash that the firmware wants kept.
#pragma once

#include "update/flash/ranges.h"

#include <array>
#include <optional>
#include <string>

// With -RM: an area that goes to wherever the new image has its tag.
struct RegionMoveDescriptor {
    FlashRange range;
    std::string tag;
};

// An entry of the answer that gives the run a range (or an area that would, but for its address
// of 0), as the firmware gave it. Whether it lies in the part is known only once function 13h has
// answered.
struct MapEntry {
    bool isPrivate;
    uint8_t type;
    uint32_t address;
    uint32_t size;
};

// What the map tells besides the reserved ranges. A range that it does not name is empty.
struct ProtectMapAreas {
    FlashRange chosen; // by -PBI:
    FlashRange oemBinary;
    std::vector<RegionMoveDescriptor> moves;
    std::vector<MapEntry> entries;
    // The areas of the same answer in the other layout (with -RM or without): nothing when it
    // does not read as a list there.
    std::optional<std::vector<MapEntry>> otherLayout;
};

// Malformed: the answer's lists run to its end without their end marks.
enum class ProtectMapResult { Found, NoMap, TypeNotFound, Malformed };

// Fills the reserved ranges and the firmware's private-region list, and lists them when asked.
ProtectMapResult SMI_GetPlatformProtectMap1(ProtectMapAreas& areas);
// Why the map that the run took cannot be trusted, to be shown behind the message; nothing when it
// can. Areas that lie wholly outside the part name nothing that the run writes, and are forgotten.
std::optional<std::string> SettleProtectMapInPart(ProtectMapAreas& areas);
// For each type, whether the firmware protects an area of it.
std::optional<std::array<bool, 256>> SMI_GetPlatformProtectMap2();
