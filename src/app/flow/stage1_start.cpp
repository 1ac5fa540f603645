// Stage 1: all that needs no firmware. Package, command line, settings text and help.
#include "app/flow/stages.h"

#include "app/config/option_parser.h"
#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/flow/main_flow.h"
#include "app/flow/process_ini.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "app/report/refusal.h"
#include "app/report/usage.h"
#include "lib/text.h"
#include "machine/machine.h"
#include "update/actions/package_export.h"
#include "update/flash/private_regions.h"
#include "update/image/package.h"

namespace {

constexpr const char* kStage = "MainFlow1_InitAndFunctionWithoutKOVRA";

void InitRecords(const RunState& run)
{
    RecordArgumentCount(static_cast<int>(run.arguments.size()));
    InitArgumentOptions();
    SetDefaultIniSettings();
    InitEntryTables();
}

} // namespace

StageResult MainFlow1_InitAndFunctionWithoutKOVRA(RunState& run)
{
    if (!InitRomBuffers())
        return StopBeforeFlash(kStage);
    InitRecords(run);
    if (!IsPureDos()) {
        ShowToolBanner();
        ShowMessage(MESSAGE_PURE_DOS);
        return StopStage(kStage, "Not run in pure DOS");
    }

    g_szProgramPath = ToDosPath(ToUpper(MachineProgramPath(run.arguments.front().c_str())));
    const std::string exportFolder = CheckExtrfdCommand(run.arguments);
    std::string packageCommand;
    if (!SinglePackageCheckAndGetIni(run.arguments, packageCommand))
        return StageResult::Failed;
    if (g_ArgOptions.bExtractFd)
        return FuncCommand_extrfd(exportFolder) ? StageResult::Done : StageResult::Failed;

    if (!ProcessArgv(run.arguments, packageCommand, run.optionTokens))
        return StopBeforeFlash(kStage, "Get argument fail");
    if (!ReadIniText())
        return StopBeforeFlash(kStage);
    return DoFuncBeforeKovra(g_ArgOptions.bHelp || g_ArgOptions.bApHelp);
}

StageResult DoFuncBeforeKovra(bool help)
{
    LogEnterFunction("DoFuncBeforeKovra");
    if (!help)
        return StageResult::GoOn;
    DisplayUsage();
    if (g_ArgOptions.bHelpPause)
        WaitAnyKey("Please press any key to continue...\n");
    LogLeaveFunction("DoFuncBeforeKovra");
    return StageResult::Done;
}

bool CheckImageFileArgument(bool useOther, std::string& name, const std::string& other)
{
    if (!useOther && name.empty())
        name = g_IniSettings.FDFile.FileName;
    if (!(useOther ? other : name).empty())
        return true;
    ShowUsageHeader();
    return Refuse(MESSAGE_NO_IMAGE_FILENAME_ERROR);
}
