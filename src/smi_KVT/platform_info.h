// Function 11h: the model and version of the running firmware, and the checks that it wants.
#pragma once

#include "update/image/bvdt.h"

// Stands for a text that the firmware left empty.
inline constexpr std::string_view kNotAvailable = "N/A";

inline std::string OrNotAvailable(const std::string& text)
{
    return text.empty() ? std::string(kNotAvailable) : text;
}

// With [FlatForceFlash] these two do not ask the firmware, and give empty texts.

// Also turns the firmware's feature flags into options.
std::optional<BiosIdentity> SMI_GetPlatformInfo();
std::optional<BiosIdentity> SMI_QueryPlatformInfo();

// Always asks, and changes no option.
std::optional<std::string> SMI_GetPlatformModel();
