// Function 12h: the protection map.
#include "smi_KVT/protect_map.h"

#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/config/vendor.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "app/report/messages.h"
#include "lib/text.h"
#include "smi_KVT/frame.h"
#include "smi_KVT/whole_rom.h"
#include "update/flash/area_types.h"
#include "update/flash/block_table.h"
#include "update/flash/image_buffers.h"
#include "update/flash/write_plan.h"
#include "update/image/bvdt.h"

#include <algorithm>

namespace {

constexpr uint8_t kEndMark = 0xFF; // in the first byte of an entry of either list
constexpr uint32_t kListSize = 2304;
constexpr uint32_t kLargeListSize = 4096;

namespace PrivateProtectEntry {
constexpr uint32_t kAddress = 0;
constexpr uint32_t kSize = 4;
constexpr uint32_t kLength = 8;
} // namespace PrivateProtectEntry

namespace ProtectMapEntry {
constexpr uint32_t kType = 0;
constexpr uint32_t kAddress = 1;
constexpr uint32_t kSize = 5;
constexpr uint32_t kLength = 9;
// The longer form, which -RM selects.
constexpr uint32_t kName = 9;
constexpr uint32_t kNameSize = 4;
constexpr uint32_t kMoveFlag = 13;
constexpr uint32_t kLengthWithMove = 14;
} // namespace ProtectMapEntry

struct ProtectedArea {
    uint8_t type;
    uint32_t address;
    uint32_t size;
    std::optional<std::string> moveTag;
};

struct ProtectLists {
    std::vector<ProtectedArea> privateEntries;
    std::vector<ProtectedArea> areas;
    std::optional<std::vector<MapEntry>> otherLayout;
};

struct AreaName {
    uint8_t type;
    const char* name;
};

constexpr AreaName kAreaNames[] = {
    {AREA_PEI, "PEI"},
    {AREA_CPU_MICROCODE, "CPU Microcode"},
    {AREA_VARIABLE, "Variable"},
    {AREA_DXE, "DXE"},
    {AREA_EC, "EC"},
    {AREA_LOGO, "LOGO"},
    {AREA_OEM_BINARY, "OEM Binary"},
    {AREA_PASSWORD, "Password"},
    {AREA_OEM_NVS, "OEM NVS"},
};

const char* NameOfArea(uint8_t type)
{
    const auto* known = std::ranges::find(kAreaNames, type, &AreaName::type);
    return known != std::end(kAreaNames) ? known->name : "";
}

FlashRange RangeOf(const ProtectedArea& area)
{
    return RangeAt(area.address, area.size);
}

// Nothing when the list has no end mark inside the answer: it was read in another layout than
// the firmware wrote, or damaged.
std::optional<std::vector<ByteView>> EntriesOf(ByteView list, uint32_t length)
{
    std::vector<ByteView> entries;
    for (; list.size() >= length && list[0] != kEndMark; list = list.subspan(length))
        entries.push_back(list.first(length));
    if (list.empty() || list[0] != kEndMark)
        return std::nullopt;
    return entries;
}

uint32_t MapEntryLength(bool withMove)
{
    return withMove ? ProtectMapEntry::kLengthWithMove : ProtectMapEntry::kLength;
}

ProtectedArea ParseMapEntry(ByteView entry)
{
    using namespace ProtectMapEntry;
    ProtectedArea area{ReadU8(entry, kType), ReadU32(entry, kAddress), ReadU32(entry, kSize), {}};
    if (ReadU8(entry, kMoveFlag) == 1)
        area.moveTag = AsText(Clip(entry, kName, kNameSize));
    return area;
}

MapEntry EntryOf(const ProtectedArea& entry, bool isPrivate)
{
    return {isPrivate, entry.type, entry.address, entry.size};
}

// A map in the layout with moves has a move flag of 0 or 1 in each entry; other bytes there are
// those of a map in the short layout.
std::optional<std::vector<MapEntry>> AreasInLayout(ByteView map, bool withMove)
{
    const auto entries = EntriesOf(map, MapEntryLength(withMove));
    if (!entries)
        return std::nullopt;
    std::vector<MapEntry> areas;
    for (const ByteView entry : *entries) {
        if (withMove && ReadU8(entry, ProtectMapEntry::kMoveFlag) > 1)
            return std::nullopt;
        const ProtectedArea area = ParseMapEntry(entry);
        areas.push_back(EntryOf(area, false));
    }
    return areas;
}

ProtectMapResult ListsOfFirmware(uint32_t listSize, ProtectLists& lists)
{
    ByteVector privateList(listSize);
    ByteVector map(listSize);
    const int status = CallWithRetry(0x12, [&] { return KovraCall12h(privateList, map); });
    if (!IsSmiSuccess(status)) {
        LogToFile("PopError12:edi:%p, esi:%p, al:%X\n", static_cast<void*>(map.data()),
                  static_cast<void*>(privateList.data()), status);
        ReportKovraFailure(0x12, status);
        return ProtectMapResult::NoMap;
    }

    const auto privateEntries = EntriesOf(privateList, PrivateProtectEntry::kLength);
    const auto mapEntries = EntriesOf(map, MapEntryLength(g_ArgOptions.bRm));
    if (!privateEntries || !mapEntries) {
        LogToFile("KOVRA 12h: a list without its end mark\n");
        return ProtectMapResult::Malformed;
    }
    for (const ByteView entry : *privateEntries) {
        lists.privateEntries.push_back({REGION_PRIVATE,
                                        ReadU32(entry, PrivateProtectEntry::kAddress),
                                        ReadU32(entry, PrivateProtectEntry::kSize),
                                        {}});
    }
    for (const ByteView entry : *mapEntries)
        lists.areas.push_back(ParseMapEntry(entry));
    lists.otherLayout = AreasInLayout(map, !g_ArgOptions.bRm);
    return ProtectMapResult::Found;
}

ProtectMapResult ListsOfVersionTable(ProtectLists& lists)
{
    if (!ReadCurrentRomImage())
        return ProtectMapResult::NoMap;
    const auto table = GetBvdtInfoFromBuffer(CurrentRomAt(WholePart()));
    if (!table || table->protect.empty())
        return ProtectMapResult::NoMap;
    for (const RegionMapEntry& entry : table->protect) {
        auto& list = entry.type == REGION_PRIVATE ? lists.privateEntries : lists.areas;
        list.push_back({entry.type, entry.address, entry.size, {}});
    }
    return ProtectMapResult::Found;
}

// The firmware leaves a slot empty with an address of 0, where no part lies.
bool IsEmptySlot(const ProtectedArea& entry)
{
    return entry.address == 0;
}

void ReservePrivateEntries(const std::vector<ProtectedArea>& entries, ProtectMapAreas& areas)
{
    if (g_ArgOptions.bQueryPrivateMap)
        Print("        Private Protection\n");
    for (const ProtectedArea& entry : entries) {
        if (entry.size == 0)
            continue;
        if (g_ArgOptions.bQueryPrivateMap)
            Print("  Addrss: %X    Size: %X\n", entry.address, entry.size);
        if (IsEmptySlot(entry))
            continue;
        areas.entries.push_back(EntryOf(entry, true));
        AddRange(g_ReservedRanges.privateRegions, RangeOf(entry));
        if (g_FwPrivateRegions.size() < kMaxPrivateRegions)
            g_FwPrivateRegions.push_back({REGION_PRIVATE, entry.address, entry.size, 1});
    }
}

bool IsForced(const ProtectedArea& area)
{
    const auto& forced = g_IniSettings.ForceFlash.Type;
    return area.type < forced.size() && forced[area.type] != 0;
}

bool IsKept(const ProtectedArea& area)
{
    return g_IniSettings.ForceFlash.ALL != 1 ||
           (area.type == AREA_VARIABLE && g_ArgOptions.bPreserveVariables);
}

void ListArea(const ProtectedArea& area)
{
    if (g_ArgOptions.bQueryProtectMap) {
        Print("  TYPE: %2X  DESP: %13s  Addrss: %X  Size: %8X\n", area.type, NameOfArea(area.type),
              area.address, area.size);
    }
    LogToFile("KOVRA 12h MAP  TYPE: %X, Addr:%X, %X, %X\n", area.type, area.address,
              area.address + area.size - 1, area.size);
}

void TakeArea(const ProtectedArea& area, ProtectMapAreas& areas)
{
    // An empty slot too: it may be made of the bytes of a map in the other layout.
    if (area.moveTag || IsKept(area) || area.type == AREA_OEM_BINARY)
        areas.entries.push_back(EntryOf(area, false));
    if (area.moveTag) {
        if (!IsEmptySlot(area))
            areas.moves.push_back({RangeOf(area), *area.moveTag});
        return;
    }
    ListArea(area);
    if (IsEmptySlot(area))
        return;
    if (IsKept(area))
        AddRange(g_ReservedRanges.protectedAreas, RangeOf(area));
    if (area.type == AREA_OEM_BINARY)
        areas.oemBinary = RangeOf(area);
}

ProtectMapResult ChooseArea(const std::vector<ProtectedArea>& map, FlashRange& chosen)
{
    const uint32_t type = g_ArgOptions.dwProtectRegionType;
    const auto area = std::ranges::find_if(
        map, [&](const ProtectedArea& entry) { return entry.type == type && !IsEmptySlot(entry); });
    if (area != map.end()) {
        chosen = RangeOf(*area);
        WriteLog("Flash Area Type: %X, Flash Area address: 0x%X, Size: 0x%X\r\n", type,
                 area->address, area->size);
        return ProtectMapResult::Found;
    }
    if (IsVendorId(kVendorArvo) && type == AREA_OEM_BINARY)
        ShowMessage(MESSAGE_UNSPPORTED_ABCT_BIOS);
    else
        ShowMessage(MESSAGE_PROTECTED_REGION_NOT_FOUND, " (0x%X)", type);
    return ProtectMapResult::TypeNotFound;
}

enum class Placement { Empty, InPart, Outside, Across };

// In the order of the placements.
constexpr const char* kPlacementTexts[] = {"lies at address 0", "lies in the part",
                                           "lies outside the part", "lies partly outside the part"};

Placement PlacementOf(const MapEntry& entry)
{
    const FlashRange part = WholePart();
    const FlashRange range = RangeAt(entry.address, entry.size);
    if (entry.address == 0)
        return Placement::Empty;
    if (Contains(part, range))
        return Placement::InPart;
    return range.end <= part.begin || range.begin >= part.end ? Placement::Outside
                                                              : Placement::Across;
}

bool IsInPart(const MapEntry& entry)
{
    return PlacementOf(entry) == Placement::InPart;
}

bool CrossesEdge(const MapEntry& entry)
{
    return PlacementOf(entry) == Placement::Across;
}

// Read in the layout that the firmware wrote, a map names places in the part and none that cross
// its edge. Read in the other one, it names places that are not there and misses those that are.
bool ReadsInOtherLayout(const ProtectMapAreas& areas)
{
    return areas.otherLayout && std::ranges::any_of(*areas.otherLayout, IsInPart) &&
           std::ranges::none_of(*areas.otherLayout, CrossesEdge);
}

std::string Describe(const MapEntry& entry)
{
    const std::string name = entry.isPrivate ? "private entry" : Format("area %02Xh", entry.type);
    return Format("12h %s at %08Xh+%Xh %s", name.c_str(), entry.address, entry.size,
                  kPlacementTexts[static_cast<int>(PlacementOf(entry))]);
}

void ForgetAreasOutsidePart(ProtectMapAreas& areas)
{
    const FlashRange part = WholePart();
    g_ReservedRanges.protectedAreas = Common(g_ReservedRanges.protectedAreas, SetOf(part));
    g_ReservedRanges.privateRegions = Common(g_ReservedRanges.privateRegions, SetOf(part));
    std::erase_if(g_FwPrivateRegions, [&](const RegionMapEntry& region) {
        return !Contains(part, RangeAt(region.address, region.size));
    });
    if (!Contains(part, areas.oemBinary))
        areas.oemBinary = {};
    std::erase_if(areas.moves,
                  [&](const RegionMoveDescriptor& move) { return !Contains(part, move.range); });
}

} // namespace

ProtectMapResult SMI_GetPlatformProtectMap1(ProtectMapAreas& areas)
{
    const LogScope log("SMI_GetPlatformProtectMap1");
    const ArgOptions& options = g_ArgOptions;
    areas = {};
    g_ReservedRanges = {};
    g_FwPrivateRegions.clear();
    if (options.bAllowAlp)
        return ProtectMapResult::Found;

    const bool listing = options.bQueryProtectMap || options.bQueryPrivateMap;
    ProtectLists lists;
    const ProtectMapResult answer = g_IniSettings.ForceFlash.UseBvdtRomMap && !listing
                                        ? ListsOfVersionTable(lists)
                                        : ListsOfFirmware(kListSize, lists);
    if (answer != ProtectMapResult::Found)
        return answer;
    ReservePrivateEntries(lists.privateEntries, areas);
    areas.otherLayout = std::move(lists.otherLayout);

    if (options.bQueryProtectMap)
        Print("        ROM MAP Protection\n");
    else if (options.bCompareUuid || options.bCompareSerial || options.bCompareGuid)
        Print("                        Reading ROM information\n");

    std::erase_if(lists.areas, IsForced);
    if (options.bProtectRegionFlash)
        return ChooseArea(lists.areas, areas.chosen);
    for (const ProtectedArea& area : lists.areas) {
        if (area.size != 0)
            TakeArea(area, areas);
    }
    WriteLog("12h OK\n");
    return ProtectMapResult::Found;
}

std::optional<std::array<bool, 256>> SMI_GetPlatformProtectMap2()
{
    ProtectLists lists;
    if (ListsOfFirmware(kLargeListSize, lists) != ProtectMapResult::Found)
        return std::nullopt;
    std::array<bool, 256> present{};
    for (const ProtectedArea& area : lists.areas) {
        if (area.size != 0 || area.type == AREA_LOGO)
            present[area.type] = true;
    }
    return present;
}

// An area or a private entry that lies wholly outside the part is harmless in itself: no block is
// kept for it. One that crosses the part's edge is a damaged answer; and any area outside, where
// the same answer reads soundly in the other layout, is most likely a map read in the wrong one,
// whose kept places could be anywhere.
std::optional<std::string> SettleProtectMapInPart(ProtectMapAreas& areas)
{
    const bool otherLayout = ReadsInOtherLayout(areas);
    const char* hint = !otherLayout       ? ""
                       : g_ArgOptions.bRm ? ": is this a firmware that needs no -RM?"
                                          : ": is this a firmware that needs -RM?";
    for (const MapEntry& entry : areas.entries) {
        const Placement placement = PlacementOf(entry);
        if (placement == Placement::InPart)
            continue;
        // The private list has one layout only: an entry outside the part was not misread.
        if (placement == Placement::Across || (otherLayout && !entry.isPrivate))
            return Describe(entry) + (entry.isPrivate ? "" : hint);
    }
    ForgetAreasOutsidePart(areas);
    return std::nullopt;
}
