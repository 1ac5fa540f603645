// The Secure Boot probe.
#include "update/check/secure_boot.h"

#include "app/report/log.h"
#include "smi_KVT/frame.h"
#include "smi_KVT/region_maps.h"
#include "smi_KVT/variables.h"
#include "update/flash/area_types.h"
#include "update/flash/write_plan.h"

namespace {

constexpr uint32_t kSetupModeCapacity = 256;

} // namespace

SecureBootSupport IsSecureBootSupport_KVT()
{
    LogScope log("IsSecureBootSupport_KVT");
    g_SecureBootRanges = {};
    ByteVector data;
    const int status = SMI_VariableRead({.name = "SetupMode",
                                         .guid = kGlobalVariableGuid,
                                         .capacity = kSetupModeCapacity,
                                         .firstLength = kSetupModeCapacity},
                                        data);
    if (status == KOVRA_VARIABLE_NOT_FOUND || status == KOVRA_FUN_NOT_SUPPORTED) {
        log.Leave("Not support");
        return SecureBootSupport::Absent;
    }
    if (!IsSmiSuccess(status)) {
        ReportKovraFailure(0x00, status);
        return SecureBootSupport::Unknown;
    }
    const bool named = GetProtectRegionInfoForSecureBootFeature();
    log.Leave(named ? "Support" : "Support, call 1E fail");
    return named ? SecureBootSupport::Supported : SecureBootSupport::StorageNotNamed;
}

bool GetProtectRegionInfoForSecureBootFeature()
{
    LogScope log("GetProtectRegionInfoForSecureBootFeature");
    const auto map = GetUsedWholeRomMap();
    if (!map)
        return log.Fail("Get whole ROM map from KOVRA failed");
    for (const WholeRomRegion& region : *map) {
        if (region.type == AREA_NV_STORAGE)
            g_SecureBootRanges.nvStorage = RangeAt(region.start, region.size);
        else if (region.type == AREA_FACTORY_COPY)
            g_SecureBootRanges.factoryCopy = RangeAt(region.start, region.size);
    }
    return true;
}
