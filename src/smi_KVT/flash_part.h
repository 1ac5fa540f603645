// Function 13h: the size of the flash part and its erase blocks.
#pragma once

#include "update/flash/ranges.h"

// Sets the geometry and the block table; after a failure there is neither. Also refuses an area of
// -PBI: or an update-block address that this part cannot take.
bool SMI_GetFlashPartInfo(FlashRange chosenArea = {});
