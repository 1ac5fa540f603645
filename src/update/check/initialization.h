// The start of an update: all that the firmware has to tell before the image is loaded.
#pragma once

#include "smi_KVT/protect_map.h"
#include "update/image/bvdt.h"

struct FlashSetup {
    BiosIdentity platform;
    std::string oemText; // shown behind the current version
    ProtectMapAreas areas;
};

// Also sets the geometry, the block table and the ranges to keep. Nothing when the platform must
// not be flashed this way.
std::optional<FlashSetup> Initialization();
// Finds the areas that the secure-data options choose. False when the run would write nothing.
bool GetSecureDataMap();
