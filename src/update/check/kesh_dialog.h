// On boards of OEM Kesh the user, and not a version rule, decides whether to update.
#pragma once

#include "update/check/model_check.h"

struct VersionTexts {
    std::string current;
    std::string update;
};

struct ResellerNames {
    std::optional<std::string> name;
    std::optional<std::string> systemName;
};

// The short texts are those that the prompt shows when the versions are the same.
ImageVerdict RunKeshDialog(const VersionTexts& compared, const VersionTexts& shortTexts,
                           bool hasDcsFlashType);
ResellerNames GetResellerNames();
std::optional<std::string> GetResellerSystemName();
// Whether the flash equals the new image in every area that the whole-ROM map marks as protected.
bool CompareProtectedRomMapAreas();
