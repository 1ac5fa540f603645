// The secure capsule run and the OEM secure flash.
#include "update/write/signed_write.h"

#include "app/config/ini_text.h"
#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "app/report/refusal.h"
#include "platform/delay.h"
#include "smi_KVT/completion.h"
#include "smi_KVT/frame.h"
#include "smi_KVT/secure_flash.h"
#include "smi_KVT/variables.h"
#include "update/flash/write_plan.h"
#include "update/image/companion_images.h"
#include "update/image/image_file.h"
#include "update/image/image_flags.h"
#include "update/write/after_flash.h"

namespace {

constexpr uint32_t kCompletePauseMs = 2000;

CompleteAction ActionOfCode(uint32_t code)
{
    const auto& overriding = g_IniSettings.FlashSecureBiosOverride;
    if (overriding.EnableFlashSecureBiosOverride)
        code = overriding.Action;
    if (IsOemSecurePlatform() && g_ArgOptions.bRet2Dos)
        code = SECURE_AFTER_ACTION_NONE;

    switch (code) {
    case SECURE_AFTER_ACTION_SHUTDOWN:
        WriteLog("Power Off\n");
        return COMPLETE_POWER_OFF;
    case SECURE_AFTER_ACTION_NONE:
        WriteLog("Do Nothing\n");
        return COMPLETE_NO_ACTION;
    default:
        WriteLog("Reboot\n");
        return COMPLETE_RESTART;
    }
}

// Sets the outcome only when the image is refused.
bool CheckOemSecureImage(OemSecureOutcome& outcome, LogScope& log)
{
    const auto check = SMI_OemSecureFlash(StoredImage(), OEM_SECURE_CHECK);
    if (!check) {
        ShowMessage(MESSAGE_SECURE_FLASH_INTERFACE);
        return log.Fail("Can't run secure flash");
    }
    if (check->pending) {
        Print("The BIOS image does not support the current hardware configuration.\n"
              "Flash update is aborted.\n");
        return log.Fail("Feature Flag Fail");
    }
    if (check->accepted)
        return true;
    ShowMessage(MESSAGE_DIGITAL_SIGNATURE_FAILED);
    if (check->mayContinue)
        outcome = OemSecureOutcome::WriteOrdinarily;
    return log.Fail("Invalid image, can't run secure flash");
}

bool FlashOemSecureImage(LogScope& log)
{
    Print("Update will take several minutes. Please wait...\n");
    const auto result = SMI_OemSecureFlash(StoredImage(), OEM_SECURE_RUN);
    if (!result || !result->flashed) {
        ShowMessage(result ? MESSAGE_SECURE_UPDATE : MESSAGE_SECURE_FLASH_INTERFACE);
        return log.Fail(result ? "Secure flash result failed"
                               : "Call secure flash interface failed");
    }
    Print("\n                        Flash complete!\n");
    DelayMs(kCompletePauseMs);
    return SecureFlashShutDown(result->afterFlashCode);
}

} // namespace

bool CheckWholeImageWanted()
{
    const bool whole =
        g_LoadedImage.mode == LoadMode::Image && RequestedRanges() == g_LoadedImage.provided;
    return whole || RefuseBeforeFlash(MESSAGE_AREA_CANNOT_UPDATE);
}

bool RunSecureCapsuleFlash()
{
    LogScope log("RunSecureCapsuleFlash");
    if (!CheckWholeImageWanted())
        return false;
    const auto code = SMI_SecureCapsuleFlash(g_pbyImageFile.Bytes());
    if (!code) {
        ShowMessage(MESSAGE_NOT_SUPPORT_SECURE_FLASH);
        return log.Fail("Invalid image, can't run secure flash");
    }
    WriteFlashINISettingsVariable();
    return SecureFlashShutDown(*code);
}

OemSecureOutcome RunOemSecureFlash()
{
    LogScope log("RunOemSecureFlash");
    OemSecureOutcome outcome = OemSecureOutcome::Failed;
    if (CheckOemSecureImage(outcome, log) && CheckWholeImageWanted() && FlashOemSecureImage(log))
        outcome = OemSecureOutcome::Flashed;
    return outcome;
}

bool SecureFlashShutDown(uint32_t code)
{
    const CompleteAction action = ActionOfCode(code);
    if (g_IniSettings.FlashSecureBiosOverride.EnableFlashSecureBiosOverride)
        g_IniSettings.FlashComplete.Action = action;

    // The run ends inside this call, so whatever else is to be written must come first.
    const bool endsRun = action != COMPLETE_NO_ACTION;
    if (endsRun && (IsEcUpdateDue() || IsSpecialAreaUpdateDue()) && !FunctionsAfterFlash())
        return false;

    CloseDebugLogFile();
    const int status = SMI_FlashComplete(action, endsRun && IsCmosClearRequested());
    return IsSmiSuccess(status) || status == KOVRA_FUN_NOT_SUPPORTED;
}

void WriteKeshCommandToVariable()
{
    LogScope log("WriteKeshCommandToVariable");
    const ArgOptions& options = g_ArgOptions;
    const uint8_t command[] = {options.bForceIt,   options.bForceType, options.bNoPause,
                               options.bRebrand,   options.bRet2Dos,   options.bWriteHdrFile,
                               options.bWipeClean, options.bFactory,   options.bNoRebootFactory};
    if (!SMI_VariableWrite("KeshCommandData", kSecureFlashGuid, command))
        log.Leave("Write variable failed");
}

bool WriteFlashINISettingsVariable()
{
    return g_pbyIniText.empty() ||
           IsSmiSuccess(WriteVariableByName("FlashINISettings", kSecureFlashGuid,
                                            AsBytes(BuildFirmwareIniText(g_pbyIniText))));
}
