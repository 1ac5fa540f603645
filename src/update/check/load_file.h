// From the image file to the new image, with every check of its size, regions, model and version.
#pragma once

#include "update/check/initialization.h"

// Fills the new image and g_LoadedImage. False, with nothing written, when the image is refused.
bool LoadFile(const FlashSetup& setup);
// Loads the EC and special images that are to follow the BIOS, so that a missing or oversized one
// is found while the flash is still untouched.
bool PrepareCompanionImages();

bool IsAnyRegionSelected();
// Whether the new image starts with a flash descriptor.
bool IsDescriptorModeInNewRom();
