// Functions 17h and 1Eh: the region maps.
#include "smi_KVT/region_maps.h"

#include "app/config/options.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "smi_KVT/frame.h"
#include "update/flash/block_table.h"

#include <algorithm>

namespace {

constexpr uint32_t kImageTableSize = 4096;
constexpr uint32_t kAnswerTableSize = 256;
constexpr uint32_t kMaxWholeRomRegions = 256;
constexpr size_t kRuleWidth = 70;
constexpr size_t kLinesPerPage = 21;

RegionList g_LastPlatformRegions;

void ListWholeRomMap(const WholeRomMap& map)
{
    const std::string rule(kRuleWidth, '=');
    Print("Whole Rom Map\r%s\n", rule.c_str());
    size_t lines = 0;
    for (const WholeRomMapEntry& region : map) {
        Print(" Type: %02X, Size: %08X, StartAddr: 0x%08X, Attribute: %08X\n", region.type,
              region.size, region.start, region.attribute);
        if (++lines % kLinesPerPage == 0)
            WaitAnyKey("Press Any Key to Continue....");
    }
    Print("%s\n", rule.c_str());
}

} // namespace

std::optional<ExternalRomMap> SMI_GetExternalRomMap(ByteView image)
{
    const LogScope log("SMI_GetExternalRomMap");
    ByteVector request(kImageTableSize);
    WriteBytes(request, 0, Clip(image, 0, kImageTableSize));
    std::array<uint8_t, 2 * kAnswerTableSize> answer{};
    const int status = CallWithRetry(
        0x17, [&] { return KovraCall17h(request, answer); }, {KOVRA_SUCCESS}, 1);
    if (!IsSmiSuccess(status))
        return std::nullopt;

    ExternalRomMap map{SummarizeRomMapTable(Clip(answer, 0, kAnswerTableSize)),
                       SummarizeRomMapTable(Clip(answer, kAnswerTableSize))};
    g_LastPlatformRegions = map.platform.regions;
    return map;
}

RomMapSummary SummarizeRomMapTable(ByteView table)
{
    RomMapSummary summary{{}, ParseRegionList(table), HasRegionListEnd(table)};
    std::array<bool, kDescriptorRegionCount> refused{};
    for (const RegionMapEntry& region : summary.regions) {
        if (region.type >= kDescriptorRegionCount)
            continue;
        refused[region.type] = refused[region.type] || region.attribute == 0;
        summary.totals[region.type].size += region.size;
        summary.totals[region.type].accessible = !refused[region.type];
    }
    return summary;
}

bool IsRomMapInPart(const ExternalRomMap& map, uint32_t partSize)
{
    const auto inPart = [&](const RegionMapEntry& region) {
        return uint64_t{region.address} + region.size <= partSize;
    };
    return map.platform.ended && map.image.ended &&
           std::ranges::all_of(map.platform.regions, inPart) &&
           std::ranges::all_of(map.image.regions, inPart);
}

bool IsPartKnownToBeAllBios()
{
    if (g_LastPlatformRegions.size() != 1)
        return false;
    const RegionMapEntry& region = g_LastPlatformRegions.front();
    return region.type == REGION_BIOS && region.address == 0 && region.size == g_dwFlashPartSize &&
           region.attribute != 0;
}

std::optional<WholeRomMap> SMI_GetWholeRomMap(int* statusOut)
{
    const LogScope log("SMI_GetWholeRomMap");
    ByteVector answer(kMaxWholeRomRegions * kWholeRomRegionSize);
    const int status = CallWithRetry(0x1E, [&] { return KovraCall1Eh(answer); });
    if (statusOut != nullptr)
        *statusOut = status;
    if (!IsSmiSuccess(status)) {
        LogToFile("PopError1E: edi:%p, al:%X\n", static_cast<void*>(answer.data()), status);
        if (g_ArgOptions.bDumpWholeRomMap)
            Print("    SMI_GetWholeRomMap Not Support\r");
        return std::nullopt;
    }

    const WholeRomMap map = ParseWholeRomRegions(answer);
    for (const WholeRomMapEntry& region : map) {
        LogToFile("[KESH] Type: %X, Size: %X, StartAddr: 0x%X, EndAddr: 0x%X, Offset: %X, "
                  "Attribute: %X\n",
                  region.type, region.size, region.start, region.start + region.size - 1,
                  region.start - g_dwRomBase, region.attribute);
    }
    if (g_ArgOptions.bDumpWholeRomMap)
        ListWholeRomMap(map);
    WriteLog("1Eh OK\n");
    return map;
}

std::optional<WholeRomMap> GetUsedWholeRomMap(int* status)
{
    auto map = SMI_GetWholeRomMap(status);
    if (map) {
        const auto unused = [](const WholeRomMapEntry& r) { return r.start == 0 && r.size == 0; };
        map->erase(std::ranges::find_if(*map, unused), map->end());
    }
    return map;
}
