// The vendor of the running platform, which selects the OEM-specific rules.
#pragma once

#include "machine/firmware_ids.h"

void SetVendorId(uint16_t id);
uint16_t GetVendorId();
bool IsVendorId(uint16_t id);
