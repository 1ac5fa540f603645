// Functions 45h and 46h: conditions that the firmware judges, and its OEM information.
#pragma once

#include "app/config/settings.h"

// Both give whether the condition passes, or nothing when there was no answer. The first shows
// why; the second only logs it.
std::optional<bool> CheckConditionalData(const ConditionalDataEntry& entry);
std::optional<bool> SMI_CheckConditionalData(const ConditionalDataEntry& entry);

struct ConditionVerdict {
    bool passed;
    uint8_t refusedType;
};

// Asks about every entry of the settings. A type passes when any of its entries does.
std::optional<ConditionVerdict> CheckConditionalDataByBios();
// False only when the firmware answers and refuses the version.
bool CheckVersionByConditionalData(std::string_view version);

// Empty when the answer holds none.
std::optional<ByteVector> SMI_GetOem1InformationExtending();
