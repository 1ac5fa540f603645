// Function 10h: whether the interface is there, and whether this run may use it.
#pragma once

#include "smi_KVT/power_rules.h"

struct PlatformSupportRecord {
    uint32_t flags1 = 0;
    uint32_t flags2 = 0;
    ByteVector filter; // empty when the firmware permits every option
};

enum class KovraSupport { GoOn, CallFailed, NotSupported, PowerRefused, OptionRefused };

// Also stores the vendor ID and the interface version, and takes the options of vendor.opt.
KovraSupport SMI_IsSupportKovra(PlatformSupportRecord& support);
std::optional<AcBatteryStatus> SMI_GetAcBatteryStatus();
