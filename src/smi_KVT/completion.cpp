// Function 16h: the completion call.
#include "smi_KVT/completion.h"

#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/config/vendor.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "app/report/messages.h"
#include "platform/delay.h"
#include "platform/rtc.h"
#include "smi_KVT/frame.h"
#include "smi_KVT/hooks.h"
#include "smi_KVT/permission.h"
#include "smi_KVT/rom.h"
#include "smi_KVT/variables.h"
#include "update/image/image_flags.h"

namespace {

enum CompleteMode : uint8_t { MODE_PLAIN = 0, MODE_BIOS_REPLACED = 1, MODE_SECURE_DATA = 2 };

constexpr uint32_t kLogSettleMs = 3;

bool g_FlashSequenceOpen = false;

CompleteMode ChooseMode()
{
    if (g_ArgOptions.bPreserveVariables)
        return MODE_PLAIN;
    if (IsVendorId(kVendorKesh))
        return g_ArgOptions.bWipeClean ? MODE_BIOS_REPLACED : MODE_PLAIN;
    if (HasSecureDataOption())
        return MODE_SECURE_DATA;
    const bool wholeBios = g_IniSettings.ForceFlash.ALL == 1 || g_IniSettings.Region.BIOS == 1;
    return g_RomWritten && wholeBios ? MODE_BIOS_REPLACED : MODE_PLAIN;
}

uint8_t ApplyFirmwareWish(uint8_t action)
{
    const bool overridden = IsSecureImageAndReady() &&
                            g_IniSettings.FlashSecureBiosOverride.EnableFlashSecureBiosOverride;
    if (!g_FlashPermission || !g_FlashPermission->allowed || overridden)
        return action;
    switch (g_FlashPermission->afterAction) {
    case PERMISSION_NO_ACTION:
        return COMPLETE_NO_ACTION;
    case PERMISSION_POWER_OFF:
    case PERMISSION_POWER_OFF_TOO:
        return COMPLETE_POWER_OFF;
    default:
        return action;
    }
}

uint8_t ApplyKeshRules(uint8_t action)
{
    const ArgOptions& options = g_ArgOptions;
    if (options.bNoPause && !options.bFactory)
        action = CheckDcsFlashType() ? action : uint8_t{COMPLETE_RESTART};
    else if (options.bFactory || options.bNoRebootFactory)
        action = COMPLETE_NO_ACTION;
    else if (options.bForceIt || options.bForceType)
        action = AskYesNo("\r\nRestart System (Yes/No)?") ? COMPLETE_RESTART : COMPLETE_NO_ACTION;
    return IsOemSecurePlatform() && options.bRet2Dos ? uint8_t{COMPLETE_NO_ACTION} : action;
}

uint8_t ChooseAfterAction()
{
    const uint8_t action =
        ApplyFirmwareWish(static_cast<uint8_t>(g_IniSettings.FlashComplete.Action));
    return IsVendorId(kVendorKesh) ? ApplyKeshRules(action) : action;
}

} // namespace

bool FlashComplete_KVT(RunEnd end)
{
    const LogScope log("FlashComplete_KVT");
    const bool updated = end == RunEnd::Updated || end == RunEnd::UpdatedStayInDos;
    const uint8_t action =
        end == RunEnd::Updated ? ChooseAfterAction() : uint8_t{COMPLETE_NO_ACTION};
    if (action == COMPLETE_POWER_OFF || action == COMPLETE_RESTART) {
        CloseDebugLogFile();
        DelayMs(kLogSettleMs);
    }

    const int status = SMI_FlashComplete(action, updated && IsCmosClearRequested());
    // A firmware that cannot restart the machine leaves that to the user; the update stands.
    const bool unsupported = status == KOVRA_FUN_NOT_SUPPORTED;
    if (!IsSmiSuccess(status) && !unsupported)
        return false;
    if (end != RunEnd::Failed && (action == COMPLETE_NO_ACTION || unsupported))
        SetReturnCodeByError(OUTCOME_NEED_REBOOT);
    return true;
}

int SMI_FlashComplete(uint8_t action, bool clearCmos)
{
    LogEnterFunction("SMI_FlashComplete");
    const FlashCompleteRecord record = BuildFlashCompleteRecord(ChooseMode());
    if (action == COMPLETE_POWER_OFF && g_IniSettings.AutoWakeup.Flag)
        SetRtcWakeAfter(g_IniSettings.AutoWakeup.Interval);
    SMI_HookPoint00();

    const int status = CallWithRetry(0x16, [&] { return KovraCall16h(clearCmos, action, record); });
    // The call has had its tries, whatever they gave: an end that follows does not repeat it.
    g_FlashSequenceOpen = false;
    if (IsSmiSuccess(status))
        return status;
    LogToFile("PopError16:cl:%X, ch:%X, al:%X\n", action, clearCmos, status);
    if (status == KOVRA_FUN_NOT_SUPPORTED)
        ShowMessage(MESSAGE_REBOOT_NOT_SUPPORT);
    else
        ReportKovraFailure(0x16, status);
    return status;
}

void BeginFlashSequence()
{
    g_FlashSequenceOpen = true;
}

bool IsFlashSequenceOpen()
{
    return g_FlashSequenceOpen;
}

bool IsCmosClearRequested()
{
    return g_ArgOptions.bClearCmos || g_IniSettings.Others.ClearCMOS == 1;
}

bool ClearCmos()
{
    if (!IsSmiSuccess(SMI_FlashComplete(COMPLETE_NO_ACTION, true)))
        return false;
    Print("\n                        Clear CMOS done.\n");
    return true;
}
