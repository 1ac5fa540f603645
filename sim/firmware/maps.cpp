// Functions 12h, 13h, 17h and 1Eh: the flash part and the maps of what lies in it.
#include "sim/firmware/call.h"

namespace sim {
namespace {

namespace PartInfo {
constexpr size_t kSizeCode = 0, kExplicitSize = 0x44, kSize = 72;
constexpr uint8_t kHighestSizeCode = 0x0B;
constexpr uint32_t kBlockUnit = 256;
} // namespace PartInfo

constexpr size_t kMoveNameSize = 4;
constexpr size_t kLongestEntry = 14;
constexpr size_t kRegionTableSize = 256;
constexpr size_t kWholeMapSize = 3328;

// The end entry is cut short, or left out, when the list leaves no room for it.
bool PutList(Buffer buffer, const Bytes& entries, const Bytes& endEntry)
{
    if (buffer.empty() || entries.size() > buffer.size())
        return false;
    PutBytes(buffer, 0, entries);
    const size_t room = std::min(endEntry.size(), buffer.size() - entries.size());
    PutBytes(buffer, entries.size(), View(endEntry).first(room));
    return true;
}

bool PutEntries(Buffer buffer, const Bytes& entries)
{
    return PutList(buffer, entries, Bytes(kLongestEntry, kEndMark));
}

void AppendRange(Bytes& list, uint32_t base, Range range)
{
    Append<uint32_t>(list, base + range.offset);
    Append<uint32_t>(list, range.size);
}

template <typename Attribute>
Bytes AttributedEntries(const std::vector<Area>& areas, uint32_t base)
{
    Bytes list;
    for (const Area& area : areas) {
        list.push_back(area.type);
        AppendRange(list, base, area.range);
        Append<Attribute>(list, area.attribute);
    }
    return list;
}

// On a board where any area moves, every entry has a name and a move flag.
Bytes ProtectedAreas(const std::vector<Area>& areas, uint32_t base)
{
    const auto moves = [](const Area& area) { return !area.moveName.empty(); };
    const bool withNames = std::any_of(areas.begin(), areas.end(), moves);
    Bytes list;
    for (const Area& area : areas) {
        list.push_back(area.type);
        AppendRange(list, base, area.range);
        if (withNames) {
            list.resize(list.size() + kMoveNameSize);
            PutText(list, list.size() - kMoveNameSize, area.moveName);
            list.push_back(moves(area));
        }
    }
    return list;
}

} // namespace

Status ReportProtection(Call& call)
{
    const uint32_t base = call.pc.flash.Base();
    Bytes privateList;
    for (const Range& range : call.board.privateRanges)
        AppendRange(privateList, base, range);
    const bool fits = PutEntries(call.Slot(call.regs.esi), privateList) &&
                      PutEntries(call.Slot(call.regs.edi), ProtectedAreas(call.board.areas, base));
    return fits ? Status::Success : Status::BufferTooSmall;
}

Status ReportFlashPart(Call& call)
{
    const FlashPart& flash = call.pc.flash;
    if (!flash.IsPresent())
        return Status::UnknownPart;
    Bytes blockMap;
    for (const BlockRun& run : flash.Blocks()) {
        Append<uint16_t>(blockMap, run.size / PartInfo::kBlockUnit);
        Append<uint16_t>(blockMap, run.count);
    }
    const Buffer info = call.Record(call.regs.edi, PartInfo::kSize);
    if (info.empty() || !PutList(call.Slot(call.regs.esi), blockMap, {kEndMark, kEndMark, 0, 0}))
        return Status::BufferTooSmall;

    // Here the codes start at 1: a part of 64 KB has none.
    const uint8_t code = SizeCode(flash.Size(), PartInfo::kHighestSizeCode);
    Fill(info, 0);
    info[PartInfo::kSizeCode] = call.board.sizeCode.value_or(code == 0 ? kNoSizeCode : code);
    if (info[PartInfo::kSizeCode] == kNoSizeCode)
        Put<uint32_t>(info, PartInfo::kExplicitSize, flash.Size());
    return Status::Success;
}

Status ReportRegions(Call& call)
{
    const Board& board = call.board;
    if (board.regions.empty())
        return Status::NotSupported;
    if (call.Slot(call.regs.esi).size() < call.regs.ecx)
        return Status::BadFormat;
    const Buffer answer = call.Record(call.regs.edi, 2 * kRegionTableSize);
    const auto& imageRegions = board.imageRegions.empty() ? board.regions : board.imageRegions;
    const bool fits =
        !answer.empty() &&
        PutEntries(answer.first(kRegionTableSize), AttributedEntries<uint8_t>(board.regions, 0)) &&
        PutEntries(answer.last(kRegionTableSize), AttributedEntries<uint8_t>(imageRegions, 0));
    return fits ? Status::Success : Status::BufferTooSmall;
}

Status ReportWholeMap(Call& call)
{
    if (call.board.map.empty())
        return Status::NotSupported;
    const bool fits = PutEntries(call.Record(call.regs.edi, kWholeMapSize),
                                 AttributedEntries<uint32_t>(call.board.map, call.pc.flash.Base()));
    return fits ? Status::Success : Status::BufferTooSmall;
}

} // namespace sim
