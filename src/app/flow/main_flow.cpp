// A run of the tool.
#include "app/flow/main_flow.h"

#include "app/config/ini_text.h"
#include "app/config/option_parser.h"
#include "app/config/options.h"
#include "app/config/platform_names.h"
#include "app/config/return_code.h"
#include "app/flow/out_of_memory.h"
#include "app/flow/stages.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "platform/power.h"
#include "smi_KVT/completion.h"
#include "update/flash/image_buffers.h"
#include "update/image/companion_images.h"
#include "update/image/image_file.h"
#include "update/image/package.h"

namespace {

constexpr StageResult (*kStages[])(RunState&) = {
    MainFlow1_InitAndFunctionWithoutKOVRA,
    MainFlow2_InitAndFunctionWithKOVRA,
    MainFlow3_CheckBeforeFlash,
    MainFlow4_FlashRomInit,
    MainFlow5_FlashRomRun,
};

void RunStages(RunState& run)
{
    StageResult result = StageResult::GoOn;
    for (const auto stage : kStages) {
        if (result == StageResult::GoOn)
            result = stage(run);
    }
    if (result == StageResult::GoOn)
        LogLeaveFunction("MainFlow");

    // A failure that has set no code of its own leaves it unset, which is a failing status too.
    if (result != StageResult::Failed)
        SetReturnCodeByError(OUTCOME_SUCCESSFUL);
    else
        WaitAfterFailure();
}

} // namespace

int MainFlow(int argc, char* argv[])
{
    const OutOfMemoryEnd outOfMemory;
    LogEnterFunction("MainFlow");
    InitReturnCode();
    RunState run;
    run.arguments.assign(argv, argv + argc);
    if (run.arguments.empty())
        run.arguments.emplace_back();

    if (InitPlatformLib() == 0)
        RunStages(run);
    else
        SetReturnCodeByError(ERROR_LOAD_DRIVER);
    const int code = GetReturnCode();
    EndProgram();
    return code;
}

bool InitRomBuffers()
{
    g_pbyIniText.clear();
    return AllocateImageBuffers();
}

void WaitAfterFailure()
{
    if (g_ArgOptions.bPauseOnError)
        WaitAnyKey("Error occurred, press any key to exit.\r");
}

void EndProgram()
{
    WriteLog("    Error code : %d(0x%08X)\r\n", GetReturnCode(), GetReturnCode());
    BeforeExitHook();
    FreeExtraDataBufferMemory();
    FreeImageBuffers();
    FreeArgAliasList();
    FreePlatformNameList();
    CloseDebugLogFile();
    ExitPlatformLib();
}

void FreeImageBuffers()
{
    FreeRomBuffers();
    g_pbyIniText.clear();
    g_pbyMsgText.clear();
    g_SpecialImage.Free();
    g_EcImage.clear();
    g_ArgOptions.CustomizeDataList.clear();
    FreeImageFile();
    ClearPackageSearches();
}

StageResult StopStage(const char* stage, const char* reason)
{
    LogLeaveFunction(stage, reason);
    return StageResult::Failed;
}

StageResult StopBeforeFlash(const char* stage, const char* reason)
{
    SetReturnCodeByError(ERROR_BEFORE_FLASH);
    return StopStage(stage, reason);
}

StageResult StopSequence(const char* stage, const char* reason)
{
    FlashComplete_KVT(RunEnd::Failed);
    return StopStage(stage, reason);
}
