// The actions that print a version or a map.
#include "update/actions/listings.h"

#include "app/report/console.h"
#include "app/report/log.h"
#include "smi_KVT/region_maps.h"
#include "smi_KVT/whole_rom.h"
#include "update/flash/block_table.h"
#include "update/flash/image_buffers.h"
#include "update/image/bvdt.h"
#include "update/image/image_file.h"

namespace {

constexpr const char* kToolInterfaceVersion = "2.0.9";

void ListProtectedAreas(const char* whose, const RegionList& areas)
{
    Print("%s BIOS Protect area:\n", whose);
    Print("Type  Address    Size       Action\n");
    for (const RegionMapEntry& area : areas)
        Print(" %02X   %08X   %08X     %02X\n", area.type, area.address, area.size, area.attribute);
}

} // namespace

void ShowKOVRAVersion(std::optional<uint32_t> firmwareVersion)
{
    if (!firmwareVersion) {
        Print("Tool KOVRA version: %s\r\n", kToolInterfaceVersion);
        return;
    }
    const auto digit = [version = *firmwareVersion](int place) {
        return version >> (4 * place) & 0xF;
    };
    Print("Tool KOVRA version: %s\nBIOS KOVRA version: %X.%X.%X\n", kToolInterfaceVersion, digit(3),
          digit(2), digit(0));
}

bool DumpExternalRomMap()
{
    const auto map = SMI_GetExternalRomMap();
    if (!map)
        return false;
    Print("        Current region MAP\n");
    for (const RegionMapEntry& region : map->platform.regions) {
        Print("TYPE: %2d  DESP: %14s Offset: %8x Size: %8x  Access: %x\n", region.type,
              RegionName(region.type), region.address, region.size, region.attribute);
    }
    return true;
}

bool DumpBvdtProtectMap(const std::string& path)
{
    LogScope log("DumpBvdtProtectMap");
    const auto file = ReadImageFile(path);
    if (!file)
        return log.Fail(" (File open fail)");
    const auto newTable = GetBvdtInfoFromBuffer(*file);
    if (!newTable || !newTable->hasProtect)
        return log.Fail(" (new file signature not found)");
    ListProtectedAreas("New", newTable->protect);

    if (!ReadCurrentRomImage())
        return false;
    const auto currentTable = GetBvdtInfoFromBuffer(CurrentRomAt(WholePart()));
    if (currentTable && !currentTable->protect.empty()) {
        ListProtectedAreas("Current", currentTable->protect);
    } else {
        Print("Current BIOS didn't find protect area\n");
        log.Leave(" (current bios signature not found)");
    }
    return true;
}
