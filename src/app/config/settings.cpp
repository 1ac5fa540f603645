// The settings record, and the options and board rules that are laid over it.
#include "app/config/settings.h"

#include "app/config/ini_reader.h"
#include "app/config/options.h"
#include "app/config/vendor.h"
#include "app/report/log.h"

IniSettings g_IniSettings;
uint32_t g_dwSMIErrorRetry = kDefaultSmiRetry;
uint32_t g_dwSMIErrorRetryDelay = kDefaultSmiRetryDelay;
uint32_t g_dwVerifyErrorRetry = kDefaultVerifyRetry;

namespace {

constexpr IniSettings& ini = g_IniSettings;
constexpr const ArgOptions& options = g_ArgOptions;

// An option that switches one setting on.
template <typename Setting>
struct Switch {
    const bool* option;
    Setting* setting;
};

constexpr Switch<bool> kFlagSwitches[] = {
    {&options.bSkipSecureBootProtectionCheck,
     &ini.EngineeringErrorDisable.SkipSecureBootProtectionCheck},
    {&options.bUpdateFactoryCopy, &ini.SecurityFlashFactoryUpdate.UpdateFactoryCopy},
    {&options.bUpdateNvStorage, &ini.SecurityFlashFactoryUpdate.UpdateNvStorage},
    {&options.bFlashNvStorage, &ini.SecurityFlashFactoryUpdate.UpdateNvStorage},
    {&options.bFlashNvStorage, &ini.ForceFlash.bByOptions},
    {&options.bFlashOemData, &ini.ForceFlash.bByOptions},
    {&options.bFlashVariableArea, &ini.ForceFlash.bByOptions},
    {&options.bPrivateRegionMovement, &ini.Others.EnablePrivateRegionMovement},
    {&options.bShowBuildDateTime, &ini.Others.ShowBuildDateTime},
    {&options.bSkipModelCheck, &ini.SkipModelCheck.Enable},
    {&options.bSkipSecureBootProtectNv, &ini.SkipSecureBootProtectNV.Enable},
    {&options.bDirectFlash, &ini.DirectFlash.Enable},
    {&options.bFlatForceFlash, &ini.FlatForceFlash.Enable},
    {&options.bEcCompare, &ini.UpdateEC.EC_Compare},
    {&options.bEcVerify, &ini.UpdateEC.EC_Verify},
};

constexpr Switch<uint32_t> kNumberSwitches[] = {
    {&options.bQuiet, &ini.UI.Silent},
    {&options.bConfirm, &ini.UI.Confirm},
    {&options.bDisableCompare, &ini.Others.DisableCompare},
    {&options.bFlashDesc, &ini.Region.DESC},
    {&options.bFlashBios, &ini.Region.BIOS},
    {&options.bFlashMe, &ini.Region.ME},
    {&options.bFlashGbe, &ini.Region.GbE},
    {&options.bFlashPdr, &ini.Region.Platform_Data},
    {&options.bFlashAll, &ini.ForceFlash.ALL},
    {&options.bFlashOemData, &ini.ForceFlash.Type[ForceFlashType::kOemNvs]},
    {&options.bFlashNvStorage, &ini.ForceFlash.Type[ForceFlashType::kNvStorage]},
    {&options.bFlashVariableArea, &ini.ForceFlash.Type[ForceFlashType::kVariable]},
};

void ApplySwitches()
{
    for (const auto& [option, setting] : kFlagSwitches)
        if (*option)
            *setting = true;
    for (const auto& [option, setting] : kNumberSwitches)
        if (*option)
            *setting = 1;

    if (options.bSkipModelCheck)
        ini.Platform_Check.Flag = PLATFORM_CHECK_OFF;
    if (options.bQuiet)
        ini.UI.SilentWithDialog = 0;
}

void ApplyAreaTypes()
{
    for (size_t type = 0; type < ini.ForceFlash.Type.size(); ++type) {
        if (options.abForceFlashType[type] || options.abSpecialType[type])
            ini.ForceFlash.Type[type] = 1;
        if (options.abSpecialType[type])
            ini.ForceFlash.bByOptions = true;
    }
}

void SetAfterActions(AfterAction plain, SecureAfterAction secure)
{
    ini.FlashComplete.Action = plain;
    ini.FlashSecureBiosOverride.EnableFlashSecureBiosOverride = true;
    ini.FlashSecureBiosOverride.Action = secure;
}

// -S outranks the other two. Between those, -R wins for a secure image and -N for any other.
void ApplyAfterAction()
{
    if (options.bNoReboot)
        SetAfterActions(AFTER_ACTION_NONE, SECURE_AFTER_ACTION_NONE);
    if (options.bReboot)
        SetAfterActions(AFTER_ACTION_REBOOT, SECURE_AFTER_ACTION_REBOOT);
    if (options.bShutdownAfter)
        SetAfterActions(AFTER_ACTION_SHUTDOWN, SECURE_AFTER_ACTION_SHUTDOWN);

    if (options.bShutdown)
        ini.FlashComplete.Action = AFTER_ACTION_SHUTDOWN;
    else if (options.bNoReboot)
        ini.FlashComplete.Action = AFTER_ACTION_NONE;
}

void ApplyFixedUpdate()
{
    ini.UpdateBlock = {.PatchFv = 1,
                       .FileName = options.szImageName,
                       .FileOffset = options.dwFixedOffset,
                       .FlashSize = options.dwFixedSize,
                       .PhysicalAddress = options.dwFixedAddress,
                       .FvID = "",
                       .IDErrorAction = 1};
}

struct EcMode {
    const bool* option;
    bool progressBar;
    bool ecOnly;
    const std::string* path; // null leaves EC_Path alone
};

// The first that is given wins.
constexpr EcMode kEcModes[] = {
    {&options.bEcWithBiosPercent, true, false, nullptr},
    {&options.bEcWithBios, false, false, nullptr},
    {&options.bEcFlashWithText, false, false, &options.szEcText},
    {&options.bEcFlash, false, true, &ini.FDFile.FileName},
    {&options.bEcPercent, true, true, &ini.FDFile.FileName},
};

void ApplyEcMode()
{
    auto& ec = ini.UpdateEC;
    for (const EcMode& mode : kEcModes) {
        if (!*mode.option)
            continue;
        ec.Flag = 1;
        ec.EC_Dialog = 0;
        ec.Progress_Bar = mode.progressBar;
        ec.EC_Only = mode.ecOnly ? 1 : 0;
        if (mode.path != nullptr)
            ec.EC_Path = *mode.path;
        return;
    }
    if (options.bEcBiosOnly) {
        ec.Flag = 1;
        ec.BIOS_Only = 1;
    }
}

} // namespace

void SetDefaultIniSettings()
{
    g_IniSettings = IniSettings();
    g_dwSMIErrorRetry = kDefaultSmiRetry;
    g_dwSMIErrorRetryDelay = kDefaultSmiRetryDelay;
    g_dwVerifyErrorRetry = kDefaultVerifyRetry;
    ClearPassingData();

    g_ArgOptions.bCheckAc = true;
    g_ArgOptions.bCheckBattery = false;
    g_ArgOptions.bPlatformVersionList = false;
}

void ApplyArgsToIniSettings()
{
    ApplySwitches();
    ApplyAreaTypes();
    ApplyAfterAction();

    // The options decide these even when none was given.
    ini.AC_Adapter.Flag = options.bCheckAc ? 1 : 0;
    ini.AC_Adapter.BatteryCheck = options.bCheckBattery ? 1 : 0;
    ini.UI.bNoAcRemovalMessage = options.bNoAcRemovalMessage;

    if (options.bFixedUpdate)
        ApplyFixedUpdate();
    if (!options.szImageName.empty())
        ini.FDFile.FileName = options.szImageName;
    ApplyEcMode();
}

void UpdateIniSettingBaseOnParameterAndBoardType()
{
    if (options.bNoConfirm)
        ini.UI.Confirm = 0;
    if (!IsVendorId(kVendorKesh))
        return;

    if (options.bBoardMfg && options.bNoPause)
        ini.UI.Confirm = 0;
    if (options.bBoardMfg && options.bForceIt) {
        ini.AC_Adapter.Flag = 0;
        ini.AC_Adapter.BatteryCheck = 0;
    }
    if (options.bBoardServer && options.bForceType) {
        WriteLog("KESH server force flash enabled.\n[PermitFlashConditionalData] will disable.\n");
        ini.ConditionalData.enable = false;
    }
}
