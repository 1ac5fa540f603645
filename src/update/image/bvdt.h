// The version data table (BVDT) that every firmware image carries.
#pragma once

#include "update/flash/region_map.h"

struct BvdtDate {
    uint8_t year; // within the century
    uint8_t month;
    uint8_t day;
};

struct BvdtTime {
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
};

struct BvdtInfo {
    BvdtDate buildDate;
    BvdtTime buildTime;
    BvdtDate releaseDate;
    std::string product;
    std::string biosVersion;
    std::string ccbVersion;
    bool hasProtect;
    RegionList protect;
    std::string compiler;
    std::string opLabel;
    // An image for several models lists them, with a version for each. Empty when it does not.
    std::string prodEx;
    std::string verEx;
    std::string ccbVerEx;
};

struct BiosIdentity {
    std::string model;
    std::string version;
    std::string build;
};

// Why there is no table goes to the log only.
std::optional<BvdtInfo> GetBvdtInfoFromBuffer(ByteView image);
// The name and version that apply to a platform of that model, and the time of the build.
BiosIdentity IdentityForModel(const BvdtInfo& info, std::string_view platformModel);
