// The two loads that fill one range of the new image, with no model or version check.
#pragma once

#include "lib/bytes.h"
#include "update/flash/ranges.h"

// -PBI: the file is the content of the area, or of its start.
bool LoadOnlyProtectAreaFromFile(const std::string& path, FlashRange area);
// Update-block mode: the [UpdateBlock] settings name a piece of the file and its flash address.
bool UpdateBlockCheckNewFile(const std::string& path);

// The checksum that the header of a firmware volume should have.
uint16_t CalculateFvChecksum(ByteView volume);
