// Stage 2: the settings, the firmware interface, and the actions that write no flash.
#include "app/flow/stages.h"

#include "app/config/option_filter.h"
#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/flow/identity.h"
#include "app/flow/process_ini.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "app/report/messages.h"
#include "firmware/discovery.h"
#include "platform/delay.h"
#include "smi_KVT/board_type.h"
#include "smi_KVT/completion.h"
#include "smi_KVT/hooks.h"
#include "smi_KVT/platform_info.h"
#include "smi_KVT/presence.h"
#include "update/actions/actions.h"
#include "update/actions/cmos.h"
#include "update/actions/secure_boot_db.h"
#include "update/check/image_info.h"
#include "update/image/image_file.h"

namespace {

constexpr const char* kStage = "MainFlow2_InitAndFunctionWithKOVRA";

// The action is done, but a firmware that refuses to end its sequence has failed the run.
StageResult EndAfterAction(const char* reason = "")
{
    const bool ended = FlashComplete_KVT(RunEnd::ActionDone);
    LogLeaveFunction(kStage, reason);
    return ended ? StageResult::Done : StageResult::Failed;
}

StageResult OpenInterface(RunState& run)
{
    if (K4RSearchSMI() != 0)
        return StopBeforeFlash(kStage, "K4RSearchSMI fail");
    DetectSpecialBoardType();

    PlatformSupportRecord record;
    const KovraSupport support = SMI_IsSupportKovra(record);
    if (support != KovraSupport::GoOn) {
        if (support != KovraSupport::CallFailed)
            FlashComplete_KVT(RunEnd::Failed);
        return StopBeforeFlash(kStage, "call 10h fail.");
    }
    run.optionFilter = record.filter;
    SMI_HookPoint01();

    if (g_IniSettings.Others.UpdateVariableDB == 1 &&
        UpdateVariableDbIfQaCertificate() == DbUpdate::Failed) {
        ShowMessage(MESSAGE_UPDATE_VARIABLE_DB_FAILED);
        return StageResult::Failed;
    }
    if (!ChkFilterTbl(run.optionFilter, run.optionTokens))
        return StageResult::Failed;
    return !g_ArgOptions.bNewerInterface || SMI_IsATpSupport() ? StageResult::GoOn
                                                               : StopStage(kStage);
}

StageResult ShowRunningFirmware()
{
    const auto platform = SMI_GetPlatformInfo();
    if (!platform) {
        ShowMessage(MESSAGE_PLATFORM_VERSION);
        return StopSequence(kStage);
    }
    ShowCurrentBiosId(*platform);
    return EndAfterAction();
}

StageResult ShowImageFile()
{
    const auto image = GetBiosFileInfo(g_IniSettings.FDFile.FileName);
    if (!image) {
        // A file that could not be read has been reported already.
        if (g_pbyImageFile.Size() != 0)
            ShowMessage(MESSAGE_MODEL_INFO);
        return StopSequence(kStage, "fail in GetBiosFileInfo");
    }
    ShowNewBiosId(image->identity);
    return EndAfterAction();
}

StageResult RunAction()
{
    if (g_ArgOptions.bShowCurrentBiosId)
        return ShowRunningFirmware();
    if (g_ArgOptions.bShowNewBiosId)
        return ShowImageFile();

    ShowToolBanner();
    const ActionResult result = CheckOtherFunctions();
    if (result == ActionResult::Failed)
        return StopSequence(kStage, "CheckOtherFunctions return < 0");
    return result == ActionResult::Done ? EndAfterAction("CheckOtherFunctions return = 0")
                                        : StageResult::GoOn;
}

} // namespace

StageResult MainFlow2_InitAndFunctionWithKOVRA(RunState& run)
{
    LogEnterFunction(kStage);
    if (!ProcessIni())
        return StageResult::Failed;
    AfterIniHook();
    SleepSeconds(g_IniSettings.UI.BeforeRunToolDelayTime);

    StageResult result =
        DoFuncCMOS(g_ArgOptions.bReadCmos, g_ArgOptions.bWriteCmos, g_IniSettings.FDFile.FileName);
    if (result == StageResult::GoOn)
        result = OpenInterface(run);
    return result == StageResult::GoOn ? RunAction() : result;
}

StageResult DoFuncCMOS(bool read, bool write, const std::string& path)
{
    if (!read && !write)
        return StageResult::GoOn;
    const LogScope log("DoFuncCMOS");
    if (path.empty()) {
        ShowMessage(MESSAGE_FILE_NAME);
        return StageResult::Failed;
    }
    ShowToolBanner();
    return (read ? CMOSRead(path) : CMOSWrite(path)) ? StageResult::Done : StageResult::Failed;
}
