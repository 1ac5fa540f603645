// Function 44h: the firmware decides whether this image may be flashed now.
#pragma once

#include "smi_KVT/power_rules.h"
#include "update/image/bvdt.h"

enum PermissionAction : uint16_t {
    PERMISSION_NO_ACTION = 1,
    PERMISSION_POWER_OFF = 2,
    PERMISSION_POWER_OFF_TOO = 3,
};

struct FlashByBiosCheckInput {
    AcBatteryStatus power;
    BiosIdentity current;
    BiosIdentity update;
};

struct FlashByBiosCheckAnswer {
    bool allowed;
    uint16_t reason;
    uint16_t afterAction; // a PermissionAction; any other value leaves it to the settings
};

// Nothing until the firmware has answered.
extern std::optional<FlashByBiosCheckAnswer> g_FlashPermission;

// The switches are words between blanks or tabs. A failure is only logged; its status goes to
// status when that is given.
std::optional<FlashByBiosCheckAnswer> SMI_FlashByBiosCheck(const FlashByBiosCheckInput& input,
                                                           std::string_view switches,
                                                           int* status = nullptr);
