// The start of an update.
#include "update/check/initialization.h"

#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/config/vendor.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "app/report/refusal.h"
#include "smi_KVT/completion.h"
#include "smi_KVT/conditions.h"
#include "smi_KVT/flash_part.h"
#include "smi_KVT/platform_info.h"
#include "smi_KVT/region_maps.h"
#include "update/check/carry_over.h"
#include "update/check/secure_boot.h"
#include "update/flash/area_types.h"
#include "update/flash/block_table.h"
#include "update/flash/write_plan.h"
#include "update/image/image_flags.h"

#include <algorithm>

namespace {

constexpr uint32_t kMaxOemText = 31;
constexpr uint32_t kMaxRefusalText = 1024;

// Tells the firmware that its flash sequence ends here.
std::nullopt_t EndSequence()
{
    FlashComplete_KVT(RunEnd::Failed);
    return std::nullopt;
}

bool CheckConditions()
{
    const auto& conditions = g_IniSettings.ConditionalData;
    if (!conditions.enable || conditions.entries.empty())
        return true;
    const auto verdict = CheckConditionalDataByBios();
    if (!verdict)
        return Refuse(MESSAGE_CHECKING_CONDITIONAL_FAILED);
    if (verdict->passed)
        return true;

    const auto entry =
        std::ranges::find(conditions.entries, verdict->refusedType, &ConditionalDataEntry::type);
    std::string text = ReadText(entry->data, 0, kMaxRefusalText);
    ReplaceSubString(text, "\\n", "\n", true);
    Print("%s\n", text.c_str());
    return false;
}

bool AskPlatform(FlashSetup& setup)
{
    const auto platform = SMI_GetPlatformInfo();
    if (!platform)
        return Refuse(MESSAGE_PLATFORM_VERSION);
    setup.platform = *platform;
    if (IsVendorId(kVendorKesh))
        setup.oemText =
            ReadText(SMI_GetOem1InformationExtending().value_or(ByteVector{}), 0, kMaxOemText);

    if (!g_ArgOptions.bAllowAlp || g_ArgOptions.bPlatformFeature)
        return true;
    ShowMessage(MESSAGE_INVALID_COMMAND, " (-alp)");
    return false;
}

bool CheckSecureImageAllowed(LogScope& log)
{
    if (!g_IniSettings.Others.DisableSecureCapsuleFlash || !IsSecureImage() ||
        IsSecureUpdateReady())
        return true;
    ShowMessage(IsVendorId(kVendorArvo) ? MESSAGE_DIFF_TYPE_BIOS_1 : MESSAGE_SECURE_FLASH_DENY);
    return log.Fail("Not allow to flash secure BIOS on current platform.\r\n");
}

bool WouldKeepSecureBootStorage()
{
    return !g_IniSettings.SkipSecureBootProtectNV.Enable && !g_IniSettings.FlatForceFlash.Enable &&
           !g_ArgOptions.bAllowAlp;
}

bool CheckSecureBootStorage(LogScope& log)
{
    const SecureBootSupport support = IsSecureBootSupport_KVT();
    // To go on without an answer could overwrite the platform's keys.
    if (support == SecureBootSupport::Unknown && WouldKeepSecureBootStorage()) {
        SetReturnCodeByError(ERROR_BEFORE_FLASH);
        return log.Fail("Secure Boot state unknown");
    }
    if (support != SecureBootSupport::StorageNotNamed ||
        g_IniSettings.EngineeringErrorDisable.SkipSecureBootProtectionCheck)
        return true;
    ShowMessage(MESSAGE_SKIP_SECURE_BOOT_PROTECTION_CHECK);
    return log.Fail("1Eh not implement");
}

// A map whose places leave the part was read in another layout than the firmware wrote, or is
// damaged: what it says must be kept could be anywhere.
bool AreMapsInPart(ProtectMapAreas& areas)
{
    if (const auto fault = SettleProtectMapInPart(areas))
        return RefuseAnswerBeforeFlash(MESSAGE_PLATFORM_MAP_NOT_FOUND, *fault);
    const auto inPart = [](FlashRange range) {
        return range.begin == range.end || Contains(WholePart(), range);
    };
    return (inPart(g_SecureBootRanges.nvStorage) && inPart(g_SecureBootRanges.factoryCopy)) ||
           RefuseAnswerBeforeFlash(MESSAGE_REGION_MAP_NOT_FOUND, 0x1E);
}

bool AskFlashLayout(ProtectMapAreas& areas)
{
    const ProtectMapResult map = SMI_GetPlatformProtectMap1(areas);
    if (map == ProtectMapResult::NoMap)
        ShowMessage(MESSAGE_PLATFORM_MAP_NOT_FOUND);
    if (map == ProtectMapResult::Malformed)
        return RefuseAnswerBeforeFlash(MESSAGE_PLATFORM_MAP_NOT_FOUND, 0x12);
    return map == ProtectMapResult::Found &&
           (SMI_GetFlashPartInfo(areas.chosen) || Refuse(MESSAGE_CANNOT_GET_FLASH_PART_INFO)) &&
           AreMapsInPart(areas);
}

bool IsChosenSecureData(uint8_t type)
{
    const ArgOptions& options = g_ArgOptions;
    return (type == AREA_NV_STORAGE && options.bFlashNvStorage) ||
           (type == AREA_OEM_NVS && options.bFlashOemData) ||
           (type == AREA_VARIABLE && options.bFlashVariableArea) ||
           (type <= kMaxAreaType && options.abSpecialType[type]);
}

} // namespace

std::optional<FlashSetup> Initialization()
{
    LogScope log("Initialization");
    Print("                        Initializing\n");
    FlashSetup setup;
    if (!CheckConditions() || !AskPlatform(setup))
        return EndSequence();
    if (!CheckSecureImageAllowed(log) || !CheckSecureBootStorage(log))
        return std::nullopt;
    if (!AskFlashLayout(setup.areas) || !FindPrivateRegionMoves())
        return EndSequence();
    return setup;
}

bool GetSecureDataMap()
{
    g_SecureDataMap.clear();
    const auto map = GetUsedWholeRomMap();
    for (const WholeRomMapEntry& region : map.value_or(WholeRomMap{})) {
        const FlashRange range = RangeAt(region.start, region.size);
        if (!IsChosenSecureData(region.type))
            continue;
        if (!Contains(WholePart(), range))
            return RefuseAnswerBeforeFlash(MESSAGE_REGION_MAP_NOT_FOUND, 0x1E);
        g_SecureDataMap.push_back({region.type, range});
    }
    if (!RequestedRanges().empty())
        return true;

    SetReturnCodeByError(ERROR_BEFORE_FLASH);
    if (!map)
        return Refuse(MESSAGE_PLATFORM_MAP_NOT_FOUND);
    // Otherwise the areas are there, but lie outside what the file holds.
    return Refuse(g_SecureDataMap.empty() ? MESSAGE_PROTECTED_REGION_NOT_FOUND
                                          : MESSAGE_AREA_CANNOT_UPDATE);
}
