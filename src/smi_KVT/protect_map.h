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

// What the map tells besides the reserved ranges. A range that it does not name is empty.
struct ProtectMapAreas {
    FlashRange chosen; // by -PBI:
    FlashRange oemBinary;
    std::vector<RegionMoveDescriptor> moves;
};

// Malformed: the answer's lists run to its end without their end marks.
enum class ProtectMapResult { Found, NoMap, TypeNotFound, Malformed };

// Fills the reserved ranges and the firmware's private-region list, and lists them when asked.
ProtectMapResult SMI_GetPlatformProtectMap1(ProtectMapAreas& areas);
// For each type, whether the firmware protects an area of it.
std::optional<std::array<bool, 256>> SMI_GetPlatformProtectMap2();
