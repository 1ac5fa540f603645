// Stage 4: the new image is loaded and checked, and what must survive is carried into it.
#include "app/flow/stages.h"

#include "app/config/settings.h"
#include "app/flow/identity.h"
#include "app/report/log.h"
#include "app/report/messages.h"
#include "smi_KVT/completion.h"
#include "smi_KVT/conditions.h"
#include "update/check/carry_over.h"
#include "update/check/image_info.h"
#include "update/check/load_file.h"
#include "update/image/image_flags.h"

namespace {

constexpr const char* kStage = "MainFlow4_FlashRomInit";

} // namespace

StageResult MainFlow4_FlashRomInit(RunState&)
{
    if (IsMeOnlyImage())
        return PrepareCompanionImages() ? StageResult::GoOn : StopSequence(kStage);

    const auto setup = Initialization();
    if (!setup)
        return StopSequence(kStage, "Initial fail");
    if (g_IniSettings.Bios_Version_Check.CheckByBios && !CheckBiosVersionByBIOS(setup->platform))
        return StopSequence(kStage, "Not allow flash");
    if (!LoadFile(*setup)) {
        FlashComplete_KVT(RunEnd::Failed);
        ShowMessage(MESSAGE_READ_FAILED, " (%s)", g_IniSettings.FDFile.FileName.c_str());
        return StopStage(kStage, "Load file fail");
    }
    // The secure-data areas decide what is written, and so whether the SMBIOS records are at stake.
    return GetSecureDataMap() && SettleCarriedData() && PreserveSmbiosStructures()
               ? StageResult::GoOn
               : StopSequence(kStage);
}

bool CheckBiosVersionByBIOS(const BiosIdentity& current)
{
    const auto image = GetBiosFileInfo(g_IniSettings.FDFile.FileName);
    if (!image) {
        WriteLog("Get file version failed. Not pass version to BIOS.\n");
        return true;
    }
    if (CheckVersionByConditionalData(image->identity.version))
        return true;

    ShowBothBiosIds(current, image->identity);
    const std::string& detail = g_IniSettings.Bios_Version_Check.CheckByBiosErrorMessage;
    if (detail.empty())
        ShowMessage(MESSAGE_NOT_ALLOW_FLASH);
    else
        ShowMessage(MESSAGE_NOT_ALLOW_FLASH, " (%s)", detail.c_str());
    return false;
}
