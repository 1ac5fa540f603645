// The Secure Boot probe.
#include "update/check/secure_boot.h"

#include "app/report/log.h"
#include "app/report/messages.h"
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
        ShowMessage(MESSAGE_READ_VARIABLE_ERROR, " (SetupMode)");
        return SecureBootSupport::Unknown;
    }
    int mapStatus = KOVRA_SUCCESS;
    if (GetProtectRegionInfoForSecureBootFeature(&mapStatus)) {
        log.Leave("Support");
        return SecureBootSupport::Supported;
    }
    // Only a firmware without the map may leave the storage unnamed; a map that it failed to give
    // says nothing about where the keys are.
    if (mapStatus != KOVRA_FUN_NOT_SUPPORTED) {
        ReportKovraFailure(0x1E, mapStatus);
        log.Leave("Support, call 1E failed");
        return SecureBootSupport::Unknown;
    }
    log.Leave("Support, call 1E fail");
    return SecureBootSupport::StorageNotNamed;
}

bool GetProtectRegionInfoForSecureBootFeature(int* status)
{
    LogScope log("GetProtectRegionInfoForSecureBootFeature");
    const auto map = GetUsedWholeRomMap(status);
    if (!map)
        return log.Fail("Get whole ROM map from KOVRA failed");
    for (const WholeRomMapEntry& region : *map) {
        if (region.type == AREA_NV_STORAGE)
            g_SecureBootRanges.nvStorage = RangeAt(region.start, region.size);
        else if (region.type == AREA_FACTORY_COPY)
            g_SecureBootRanges.factoryCopy = RangeAt(region.start, region.size);
    }
    return true;
}
