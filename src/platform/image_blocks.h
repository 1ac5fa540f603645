// Memory blocks that carry the pieces of a signed image to the firmware.
#pragma once

#include "lib/bytes.h"

// Copies the data into a new block and gives the address at which the firmware finds it.
// A failure takes nothing and shows nothing.
std::optional<uint32_t> AllocPhysicalImageBlock(ByteView data);
// False when no block has that address, or when the host refuses; the block then stays.
bool FreePhysicalImageBlock(uint32_t address);
