// Stage 3: which image this run has, of what kind it is, and whether the firmware will have it.
#include "app/flow/stages.h"

#include "CommFunc/files.h"
#include "app/config/ini_text.h"
#include "app/config/option_filter.h"
#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/flow/multi_fd.h"
#include "app/flow/process_ini.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "app/report/refusal.h"
#include "lib/runtime.h"
#include "smi_KVT/frame.h"
#include "smi_KVT/platform_info.h"
#include "smi_KVT/secure_flash.h"
#include "update/actions/package_export.h"
#include "update/check/image_info.h"
#include "update/check/load_file.h"
#include "update/image/hdr_image.h"
#include "update/image/image_file.h"
#include "update/image/image_flags.h"
#include "update/image/package.h"
#include "update/image/secure_image.h"
#include "update/write/flash_rom.h"

namespace {

constexpr const char* kStage = "MainFlow3_CheckBeforeFlash";

bool SelectImage()
{
    std::string& path = g_IniSettings.FDFile.FileName;
    const auto& rules = g_IniSettings.MULTI_FD;
    const auto chosen = rules.Flag ? ParseIniMultiFd(rules.FD) : std::nullopt;
    if (rules.Flag && !chosen)
        return Refuse(MESSAGE_MULTI_FD);
    if (IsSinglePackageMode())
        return PrepareSinglePackageImage(chosen.value_or("")) ||
               Refuse(MESSAGE_SINGLE_PACKAGE_EXTRACT);

    path = chosen.value_or(path);
    if (IsFileExist(path.c_str()))
        return true;
    ShowPathMessage(MESSAGE_OPEN_FILE_FAILED, path);
    return false;
}

StageResult ExportHdrImage()
{
    const bool saved = IsHdrBiosImage()
                           ? SaveHdrFile() || Refuse(MESSAGE_SINGLE_PACKAGE_SAVE_FILE_FAILED)
                           : Refuse(MESSAGE_NOT_HDR_BIOS);
    if (saved)
        Print("File save success!\n");
    LogLeaveFunction(kStage, "Not HDR BIOS");
    return saved ? StageResult::Done : StageResult::Failed;
}

// The image's settings replace those in force. They change neither which image this is, nor what
// the firmware's filter and the board rules have settled.
bool TakeSettingsOfImage(ByteView image, ByteView optionFilter)
{
    if (!PrepareSecureIniFile(image))
        return Refuse(MESSAGE_PREPARE_SECURE_INI);
    const std::string path = g_IniSettings.FDFile.FileName;
    if (!ProcessIni())
        return false;
    g_IniSettings.FDFile.FileName = path;
    ChkFilterTblIni(optionFilter);
    UpdateIniSettingBaseOnParameterAndBoardType();
    return true;
}

// A file that cannot be read is left for the loader to refuse.
bool IdentifyImage(ByteView optionFilter)
{
    const auto image = ReadImageFile(g_IniSettings.FDFile.FileName);
    if (!image) {
        LogLeaveFunction("CheckSecureImage", "Open BIOS fd failed");
        return true;
    }
    if (CheckSecureImage(*image) && !CheckSecureSections(*image))
        return FailWith(ERROR_BEFORE_FLASH);
    CheckBiosOnlyImage(*image);
    if (IsSecureImage() && !IsFileReadable(g_szPlatformIniPath) &&
        !TakeSettingsOfImage(*image, optionFilter))
        return false;

    // Its size is only a guess at what a file holds; the user's choice of a region is not.
    if (IsBiosOnlyImage() && !IsAnyRegionSelected() && !g_IniSettings.bRegionAsked)
        g_IniSettings.Region.BIOS = 1;
    return true;
}

bool CheckCapsuleWay()
{
    const uint8_t ways = SecureUpdateConditionCheck();
    if (ways == 0)
        return true;
    if (g_IniSettings.SecureUpdate.viaESP)
        return (ways & CAPSULE_VIA_ESP) != 0 || Refuse(MESSAGE_SECURE_FLASH_NOT_SUPPORT_VIAESP);
    return (ways & CAPSULE_VIA_MEMORY) != 0 || Refuse(MESSAGE_SECURE_FLASH_NOT_SUPPORT_VIAMEMORY);
}

// Such an image is never loaded, so no other path has anything to write.
bool CheckMeOnlyImage()
{
    const bool wantsRange =
        g_ArgOptions.bProtectRegionFlash || g_IniSettings.UpdateBlock.PatchFv == 1;
    return (IsCapsulePath() && !wantsRange) || Refuse(MESSAGE_NOT_SUPPORT_SECURE_FLASH);
}

// A firmware that does not take the question leaves no decision, and the run goes on. One that
// takes it and fails to answer has not permitted anything.
bool CheckFlashPermission()
{
    const auto& settings = g_IniSettings.CommonFlash;
    const auto current = settings.bPresent ? SMI_QueryPlatformInfo() : std::nullopt;
    int status = KOVRA_SUCCESS;
    g_FlashPermission =
        current ? PrepareFlashByBiosCheck(g_IniSettings.FDFile.FileName, *current, &status)
                : std::nullopt;
    if (!g_FlashPermission && status != KOVRA_SUCCESS && status != KOVRA_FUN_NOT_SUPPORTED) {
        ReportKovraFailure(0x44, status);
        return FailWith(ERROR_BEFORE_FLASH);
    }
    if (!g_FlashPermission || g_FlashPermission->allowed)
        return true;

    const uint16_t reason = g_FlashPermission->reason;
    ShowToolBanner(true);
    if (reason < settings.ErrorMsg.size() && !settings.ErrorMsg[reason].empty())
        ShowMessage(MESSAGE_NOT_ALLOW_FLASH, " (%s)", settings.ErrorMsg[reason].c_str());
    else
        ShowMessage(MESSAGE_NOT_ALLOW_FLASH, " (0x%02X)", reason);
    return false;
}

} // namespace

StageResult MainFlow3_CheckBeforeFlash(RunState& run)
{
    UpdateIniSettingBaseOnParameterAndBoardType();
    if (!SelectImage())
        return StageResult::Failed;
    if (g_ArgOptions.bWriteHdrFile)
        return ExportHdrImage();
    if (!IdentifyImage(run.optionFilter))
        return StageResult::Failed;
    if (!CheckCapsuleWay() || (IsMeOnlyImage() && !CheckMeOnlyImage()))
        return StopBeforeFlash(kStage);
    if (!IsMeOnlyImage() && IsSecureImageAndReady() && !g_ImageFlags.efiDriverTag) {
        ShowMessage(MESSAGE_EFI_DRIVER_VERSION);
        return StopStage(
            kStage, "Get EFI driver version failed. BIOS packed by old version security flash.");
    }
    // An image of the ME alone is flashed by the capsule path too, so its CRC is checked as well.
    if (!VerifyBios(StoredImage()))
        return StopBeforeFlash(kStage, "HDR CRC fail");
    if (IsMeOnlyImage())
        return StageResult::GoOn;

    CheckOemSecurePlatform();
    return CheckFlashPermission() ? StageResult::GoOn : StopBeforeFlash(kStage);
}
