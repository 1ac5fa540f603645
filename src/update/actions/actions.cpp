// The choice of a one-shot action.
#include "update/actions/actions.h"

#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "app/report/messages.h"
#include "smi_KVT/completion.h"
#include "smi_KVT/flash_part.h"
#include "smi_KVT/hdcp_key.h"
#include "smi_KVT/oem_data.h"
#include "smi_KVT/protect_map.h"
#include "smi_KVT/region_maps.h"
#include "update/actions/customize.h"
#include "update/actions/listings.h"
#include "update/actions/save_rom.h"
#include "update/actions/variable_actions.h"
#include "update/flash/block_table.h"
#include "update/write/ec_write.h"

namespace {

// The first argument names the action's file or variable.
const std::string& Subject()
{
    return g_IniSettings.FDFile.FileName;
}

bool Fail(LogScope& log, MessageId message, const char* reason = "")
{
    ShowMessage(message);
    return log.Fail(reason);
}

bool ListRegionMap(LogScope& log)
{
    return DumpExternalRomMap() ||
           Fail(log, MESSAGE_REGION_MAP_NOT_FOUND, "(DumpExternalRomMap failed)");
}

bool EndFailedSave(LogScope& log, const char* reason)
{
    FlashComplete_KVT(RunEnd::Failed);
    return log.Fail(reason);
}

bool SaveRom(LogScope& log)
{
    if (GetFlashBlockCount() == 0) {
        ShowMessage(MESSAGE_CANNOT_GET_FLASH_PART_INFO);
        return EndFailedSave(log, " (SMI_GetFlashPartInfo failed)");
    }
    log.Leave(" (Save rom)");
    if (g_IniSettings.Region.BIOS == 1)
        return SaveBiosRegionToFile(Subject()) ||
               Fail(log, MESSAGE_READ_ROM_FAILED, " (Save bios rom to file failed)");
    return SaveRomToFile(Subject()) || EndFailedSave(log, " (Save rom to file failed)");
}

bool UpdateEcOnly(LogScope& log)
{
    if (g_IniSettings.UpdateEC.Progress_Bar)
        return EcForceFlashWithPercentage() || log.Fail(" (EcForceFlashWithPercentage failed)");
    return EcForceFlash() || log.Fail(" (EcForceFlash_new failed)");
}

bool SaveEc(LogScope& log)
{
    if (!EcReadFeature(Subject()))
        return Fail(log, MESSAGE_READ_EC_FAIL, " (Read EC failed)");
    Print("Read EC success!\n");
    return true;
}

bool ReadProtectMap(LogScope& log, ProtectMapAreas& areas)
{
    return SMI_GetPlatformProtectMap1(areas) == ProtectMapResult::Found ||
           Fail(log, MESSAGE_PLATFORM_MAP_NOT_FOUND, " (SMI_GetPlatformProtectMap1 failed)");
}

bool ListProtectMap(LogScope& log)
{
    ProtectMapAreas areas;
    return ReadProtectMap(log, areas);
}

bool ListWholeRomMap(LogScope& log)
{
    if (SMI_GetWholeRomMap())
        return true;
    // Its notice ends in a carriage return, and the message would overwrite it.
    Print("\n");
    return Fail(log, MESSAGE_PLATFORM_MAP_NOT_FOUND, " (Get whole ROM map from KOVRA failed)");
}

bool ListTableProtectMap(LogScope& log)
{
    return DumpBvdtProtectMap(Subject()) ||
           Fail(log, MESSAGE_REGION_MAP_NOT_FOUND, " (Dump bvdt protect map failed)");
}

bool SendCustomizeData(LogScope& log)
{
    if (!UpdateAllCustomizeData(g_ArgOptions.CustomizeDataList))
        return Fail(log, MESSAGE_UPDATE_DATA_FAILED, " (Update all customize data failed)");
    Print("\n                        Update complete!\n");
    return true;
}

bool ReadVariable(LogScope& log)
{
    return ReadVariable_KVT(Subject()) || log.Fail(" (ReadVariable_KVT failed)");
}

bool WriteVariable(LogScope& log)
{
    if (g_ArgOptions.bWriteBinaryVariable &&
        !ReadExternalBinaryFile(g_ArgOptions.szFilePath, g_ArgOptions.szVariableData))
        return log.Fail(" (ReadExternalBinaryFile failed)");
    return WriteVariable_KVT(Subject()) || log.Fail(" (WriteVariable_KVT failed)");
}

bool WriteHdcpKey(LogScope& log)
{
    return Subject().empty() ? Fail(log, MESSAGE_HDCP_FILE_NAME) : SMI_WriteHdcpKey(Subject());
}

bool ReadHdcpKey(LogScope& log)
{
    return Subject().empty() ? Fail(log, MESSAGE_HDCP_FILE_NAME) : SMI_ReadHdcpKeyToFile(Subject());
}

bool CompareIdentity(LogScope& log)
{
    ProtectMapAreas areas;
    return ReadProtectMap(log, areas) && CompareOemData(areas.oemBinary);
}

struct Action {
    bool wanted;
    bool (*run)(LogScope& log);
    bool endsRun = true;
};

// In the order of their precedence.
std::vector<Action> Actions()
{
    const ArgOptions& o = g_ArgOptions;
    const auto& ec = g_IniSettings.UpdateEC;
    return {
        {o.bQueryRegionMap, ListRegionMap},
        {o.bSaveCurrentRom, SaveRom},
        {o.bClearCmos && !o.bClearCmosAfter, [](LogScope&) { return ClearCmos(); }},
        {ec.Flag != 0 && ec.EC_Only != 0, UpdateEcOnly},
        {o.bEcReadNonShared, SaveEc},
        {o.bQueryProtectMap || o.bQueryPrivateMap, ListProtectMap},
        {o.bDumpWholeRomMap, ListWholeRomMap},
        {o.bDumpBvdtProtectMap, ListTableProtectMap},
        {!o.CustomizeDataList.empty(), SendCustomizeData},
        {o.bReadVariable || o.bReadBinaryVariable, ReadVariable},
        {o.bWriteVariable || o.bWriteUnicodeVariable || o.bWriteBinaryVariable, WriteVariable},
        {o.bEraseVariable || o.bEraseVariableByGuid,
         [](LogScope&) { return EraseVariable(Subject()); }},
        {o.bEraseVariableFile,
         [](LogScope&) { return EraseVariablesFromFile(g_szEraseVariableFile); }, false},
        {o.bWriteHdcpKey && !o.bEraseVariableFile, WriteHdcpKey},
        {o.bReadHdcpKey && !o.bEraseVariableFile, ReadHdcpKey},
        {o.bCompareUuid || o.bCompareSerial || o.bCompareGuid, CompareIdentity},
    };
}

} // namespace

ActionResult CheckOtherFunctions()
{
    LogScope log("CheckOtherFunctions");
    if (g_ArgOptions.bShowInterfaceVersion) {
        ShowKOVRAVersion(std::nullopt);
        log.Leave(" (Show KOVRA version success)");
        return ActionResult::Done;
    }
    // An action that needs the block table will find it empty after a failure.
    SMI_GetFlashPartInfo();

    for (const Action& action : Actions()) {
        if (!action.wanted)
            continue;
        if (!action.run(log))
            return ActionResult::Failed;
        if (action.endsRun)
            return ActionResult::Done;
    }
    return ActionResult::None;
}
