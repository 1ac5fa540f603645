// Stage 5: the update, what follows it, and the completion call.
#include "app/flow/stages.h"

#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/config/vendor.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "app/report/messages.h"
#include "smi_KVT/completion.h"
#include "update/write/after_flash.h"
#include "update/write/flash_rom.h"

namespace {

constexpr const char* kStage = "MainFlow5_FlashRomRun";

bool FlashWithoutCursor()
{
    const HiddenCursor cursor;
    return FlashROM();
}

} // namespace

StageResult MainFlow5_FlashRomRun(RunState&)
{
    LogEnterFunction(kStage);
    if (!FlashWithoutCursor())
        return StopSequence(kStage, "flash rom fail");
    if (!FunctionsAfterFlash())
        return StopSequence(kStage, "FunctionsAfterFlash fail");
    if (g_IniSettings.FlashComplete.Pause)
        WaitAnyKey(GetMessageText(MESSAGE_PAUSE_WARNING));

    const bool stayInDos =
        IsVendorId(kVendorKesh) && g_ArgOptions.bBoardServer && g_ArgOptions.bRet2Dos;
    if (!FlashComplete_KVT(stayInDos ? RunEnd::UpdatedStayInDos : RunEnd::Updated))
        return StopStage(kStage);
    LogLeaveFunction(kStage);
    return StageResult::GoOn;
}
