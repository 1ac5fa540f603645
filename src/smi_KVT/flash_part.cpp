// Function 13h: flash part information.
#include "smi_KVT/flash_part.h"

#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/report/log.h"
#include "app/report/refusal.h"
#include "lib/text.h"
#include "smi_KVT/frame.h"
#include "update/flash/block_table.h"
#include "update/flash/image_buffers.h"
#include "update/flash/write_plan.h"

namespace {

constexpr uint32_t kAnswerSize = 256;
constexpr uint8_t kLargestSizeCode = 0x0B;
constexpr uint32_t kUsualEraseSize = 64 * kKilobyte;
constexpr uint32_t kLoggedMapBytes = 11;

uint32_t PartSizeOf(ByteView partInfo)
{
    const uint8_t code = ReadU8(partInfo, FlashPartInfo::kSizeCode);
    LogToFile("KOVRA 13h FLASH: %X\n", code);
    if (code == FlashPartInfo::kExplicitSizeCode)
        return ReadU32(partInfo, FlashPartInfo::kExplicitSize);
    return code >= 1 && code <= kLargestSizeCode ? (64 * kKilobyte) << code : kMegabyte;
}

void ForgetPart()
{
    g_dwFlashPartSize = g_dwRomBase = g_dwEraseSize = g_dwNewImgIndex = 0;
    SetFlashBlockCount(0);
}

bool CanWriteChosenArea(FlashRange area)
{
    if (SizeOf(area) == 0)
        return true;
    WriteLog("Protect Addr1: 0x%X, End Addr1: 0x%X, Protect Addr2: 0x%X, End Addr2: 0x%X\n",
             g_dwRomBase, static_cast<uint32_t>(area.begin - 1), static_cast<uint32_t>(area.end),
             UINT32_MAX);
    return (Contains(WholePart(), area) && !Touches(g_ReservedRanges.privateRegions, area)) ||
           Refuse(MESSAGE_AREA_CANNOT_UPDATE);
}

bool IsUpdateBlockInPart()
{
    const auto& block = g_IniSettings.UpdateBlock;
    if (block.PatchFv != 1 || block.PhysicalAddress >= g_dwRomBase)
        return true;
    ShowMessageWithValues(MESSAGE_UPDATE_BIOS_ADDR_ERR, {block.PhysicalAddress, g_dwRomBase});
    return false;
}

// Blocks that do not cover the part exactly would turn an update into a partial one.
bool BuildBlockTable(ByteView blockMap)
{
    std::string logged;
    for (const uint8_t byte : blockMap.first(kLoggedMapBytes))
        logged += Format(" %X", byte);
    WriteLog("KOVRA 13h MAP:%s\n", logged.c_str());

    uint64_t address = g_dwRomBase;
    for (const FlashBlockRun& run : ParseBlockMap(blockMap)) {
        WriteLog("Start Address: 0x%08X, Block Size: 0x%08X, Write Times: 0x%08X\n",
                 static_cast<uint32_t>(address), run.blockSize, run.count);
        if (run.count > kMaxFlashBlocks - GetFlashBlockCount())
            return Refuse(MESSAGE_FLASH_TABLE_SIZE);
        if (run.blockSize == kUsualEraseSize || g_dwEraseSize == 0)
            g_dwEraseSize = run.blockSize;
        for (uint32_t i = 0; i < run.count; ++i, address += run.blockSize)
            g_FlashBlockTable.push_back({static_cast<uint32_t>(address), run.blockSize, false});
    }
    return g_dwFlashPartSize != 0 && address == WholePart().end;
}

bool TakePartInfo(FlashRange chosenArea, LogScope& log)
{
    std::array<uint8_t, kAnswerSize> partInfo{};
    std::array<uint8_t, kAnswerSize> blockMap{};
    const uint8_t kind = g_ArgOptions.byFlashPartKind;
    const int status =
        CallWithRetry(0x13, [&] { return KovraCall13hRaw(partInfo, blockMap, kind); });
    if (!IsSmiSuccess(status)) {
        LogToFile("PopError13:edi:%p, esi:%p, cl:%X, al:%X\n", static_cast<void*>(partInfo.data()),
                  static_cast<void*>(blockMap.data()), kind, status);
        ReportKovraFailure(0x13, status);
        return log.Fail(" (Call 13h fail)");
    }

    g_dwFlashPartSize = PartSizeOf(partInfo);
    g_dwRomBase = 0 - g_dwFlashPartSize; // the part ends at 4 GB
    if (!CanWriteChosenArea(chosenArea))
        return log.Fail(" (Can't update this protect area)");
    if (!IsUpdateBlockInPart())
        return log.Fail(" (Update block address failed)");
    if (!BuildBlockTable(blockMap))
        return log.Fail(" (Block map does not match the part)");
    return GrowImageBuffers(g_dwFlashPartSize);
}

} // namespace

bool SMI_GetFlashPartInfo(FlashRange chosenArea)
{
    LogScope log("SMI_GetFlashPartInfo");
    ForgetPart();
    if (!TakePartInfo(chosenArea, log)) {
        ForgetPart();
        return false;
    }
    WriteLog("KOVRA 13h, Total Write Times: 0x%X\n", GetFlashBlockCount());
    WriteLog("KOVRA 13h, Part Size: 0x%X, RomBaseAddr: 0x%X\n", g_dwFlashPartSize, g_dwRomBase);
    return true;
}
