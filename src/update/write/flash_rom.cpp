// The update sequence.
#include "update/write/flash_rom.h"

#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/config/vendor.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "app/report/refusal.h"
#include "platform/delay.h"
#include "smi_KVT/completion.h"
#include "smi_KVT/customize_data.h"
#include "smi_KVT/hooks.h"
#include "smi_KVT/password.h"
#include "update/check/carry_over.h"
#include "update/check/initialization.h"
#include "update/check/load_range.h"
#include "update/flash/write_plan.h"
#include "update/image/image_file.h"
#include "update/image/image_flags.h"
#include "update/write/block_writes.h"
#include "update/write/direct_write.h"
#include "update/write/pfat_write.h"
#include "update/write/signed_write.h"

#include <algorithm>

namespace {

bool g_InsideFlashRom = false;

void LogBlockTable()
{
    int number = 0;
    for (const FlashBlockEntry& block : g_FlashBlockTable) {
        LogToFile("[Table %d]  Table Addr: %X, Size: %X, Rsvd: %d\n", number++, block.address,
                  block.size, block.reserved);
    }
}

bool ConfirmWithUser(LogScope& log)
{
    // -NOCONFIRM and the board rules take -U back through the setting.
    if (!g_ArgOptions.bConfirm || g_IniSettings.UI.Confirm == 0)
        return true;
    SMI_HookPoint07Or08(true);
    if (!AskYesNo("\n                        Dangerous! Do you want to flash BIOS? (Y/N)\n")) {
        Print("\n                        Exit by user.\n");
        return log.Fail("Exit by user");
    }
    SMI_HookPoint07Or08(false);
    return true;
}

bool CheckSecureOnlyRule(LogScope& log)
{
    if (!IsSecureUpdateReady() || IsSecureImage() || HasSecureDataOption() ||
        g_IniSettings.DirectFlash.Enable || g_ArgOptions.bProtectRegionFlash)
        return true;
    ShowMessage(IsVendorId(kVendorArvo) ? MESSAGE_DIFF_TYPE_BIOS_2 : MESSAGE_IS_NOT_SECUREIMAGE);
    return log.Fail("Current platform only support secure BIOS");
}

bool CheckFirmwarePassword()
{
    if (IsVendorId(kVendorLunet))
        return CheckFlashPassword();
    return !g_IniSettings.PasswordCheck.PasswordCheckEnable || CheckPassword();
}

bool PrepareToWrite(LogScope& log)
{
    PlanBlockWrites();
    LogBlockTable();
    if (!CheckCarriedDataPlan() || !CheckSignedImageCarries())
        return false;
    if (g_IniSettings.SkipModelCheck.Enable && !SMI_SkipModelCheckVerify())
        return log.Fail("Not allow to skip model check");
    if (!ConfirmWithUser(log))
        return FailWith(ERROR_USER_CONFIRM_CANCEL);
    Print("\n\n");
    if (!CheckSecureOnlyRule(log))
        return false;
    SleepSeconds(g_IniSettings.UI.DelayBeforeFlash);
    PreservePrivateRegions();
    return CheckFirmwarePassword() &&
           (JustBeforeWriteProcess() || log.Fail("Error before wirte process"));
}

bool CompleteBlocks()
{
    return ReProcessBlock() || FailWith(ERROR_BEFORE_FLASH);
}

// A damaged PFAT image is refused on every path, not only where the firmware would notice.
bool CheckPfatChecksum()
{
    return !g_NewBiosData.pfat || g_NewBiosData.pfat->checksumValid ||
           RefuseBeforeFlash(MESSAGE_INVALID_PFAT_IMAGE);
}

bool WriteByPfatOrBlocks()
{
    const std::optional<PfatImage>& pfat = g_NewBiosData.pfat;
    const uint32_t size = SizeOf(g_NewBiosData.bytes);
    const bool supported = SMI_CustomizeDataIsSupport();
    WriteLog("bPfatImage - %d, bPfatValid - %d, bPfatEnable - %d, g_dwNewBiosSize - 0x%X\n",
             pfat.has_value(), pfat && pfat->checksumValid, supported, size);
    if (!CheckPfatChecksum())
        return false;
    if (!pfat || !supported)
        return CompleteBlocks() && UpdateRomBlocks();
    return CheckWholeImageWanted() && RunPfatFlash(*pfat);
}

bool WriteByOemSecureFlash(LogScope& log)
{
    WriteLog("OEM secure flash mode.\n");
    WriteKeshCommandToVariable();
    switch (RunOemSecureFlash()) {
    case OemSecureOutcome::Flashed:
        log.Leave("OEM secure flash OK");
        return true;
    case OemSecureOutcome::WriteOrdinarily:
        WriteLog("Validation fail, continue to flash.\n");
        return WriteByPfatOrBlocks();
    case OemSecureOutcome::Failed:
        break;
    }
    return log.Fail("Validation fail, not continue to flash.");
}

bool WriteImage(LogScope& log)
{
    if (g_IniSettings.DirectFlash.Enable)
        return CheckPfatChecksum() && CompleteBlocks() && DirectFlashROM();
    if (IsCapsulePath()) {
        WriteKeshCommandToVariable();
        return RunSecureCapsuleFlash();
    }
    if (IsOemSecurePlatform() && !HasSecureDataOption())
        return WriteByOemSecureFlash(log);
    return WriteByPfatOrBlocks();
}

void LeaveFlashRom(bool written)
{
    g_InsideFlashRom = false;
    JustAfterWriteProcess(written);
}

void SetInputLock(InputLock mode)
{
    if (g_IniSettings.UI.DisableMouseAndKeyboardInput != 1)
        return;
    WriteLog("%s mouse & keyboard\n", mode == LOCK_INPUT ? "Disable" : "Enable");
    LockMouseKeyboard(mode);
}

} // namespace

bool FlashROM()
{
    LogScope log("FlashROM");
    g_InsideFlashRom = true;
    const bool written = (PrepareToWrite(log) || FailWith(ERROR_BEFORE_FLASH)) &&
                         (WriteImage(log) || FailWith(ERROR_WRITE_ROM));
    LeaveFlashRom(written);
    return written;
}

bool FlashRomSequence()
{
    if (!Initialization())
        return false;
    if (UpdateBlockCheckNewFile(g_IniSettings.FDFile.FileName) && FlashROM())
        return true;
    FlashComplete_KVT(RunEnd::Failed);
    return false;
}

void AbandonFlashROM()
{
    if (g_InsideFlashRom)
        LeaveFlashRom(false);
}

bool IsCapsulePath()
{
    return IsSecureImageAndReady() && !g_IniSettings.DirectFlash.Enable && !HasSecureDataOption();
}

bool JustBeforeWriteProcess()
{
    LogScope log("JustBeforeWriteProcess");
    if (!SMI_OemOdmCustom2(HOOK_BEFORE_WRITE, OUTCOME_NONE_YET)) {
        ShowMessage(MESSAGE_SMI_OEMODMCUSTOM2_1);
        return log.Fail("SMI_OemOdmCustom2 fail");
    }
    SetInputLock(LOCK_INPUT);
    return true;
}

void JustAfterWriteProcess(bool succeeded)
{
    const LogScope log("JustAfterWriteProcess");
    if (!SMI_OemOdmCustom2(HOOK_AFTER_WRITE, succeeded ? OUTCOME_WRITTEN : OUTCOME_NOT_WRITTEN))
        ShowMessage(MESSAGE_SMI_OEMODMCUSTOM2_2);
    SetInputLock(UNLOCK_INPUT);
}
