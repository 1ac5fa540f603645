// Data of this machine that goes from the current flash into the new image.
#include "update/check/carry_over.h"

#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "app/report/refusal.h"
#include "smi_KVT/whole_rom.h"
#include "update/flash/block_table.h"
#include "update/flash/image_buffers.h"
#include "update/flash/write_plan.h"
#include "update/image/image_file.h"
#include "update/image/tags.h"

#include <algorithm>

namespace {

bool IsUpdateBlockMode()
{
    return g_IniSettings.UpdateBlock.PatchFv == 1 && !g_ArgOptions.bProtectRegionFlash;
}

// Both places must lie in the part and be unlocked, and the new one must be nobody else's.
bool CanCarry(const CarryOver& move, RangeSet& taken)
{
    if (!CurrentRomHolds(move.from) || !CurrentRomHolds(move.to) || Touches(taken, move.to))
        return false;
    AddRange(taken, move.to);
    return true;
}

bool CanCarryPrivateRegions()
{
    const auto inPart = [](const RegionMapEntry& region) {
        return Contains(WholePart(), RangeAt(region.address, region.size));
    };
    const std::vector<CarryOver> moves = PrivateRegionMoves();
    RangeSet taken;
    for (const CarryOver& move : moves) {
        if (move.from == move.to)
            AddRange(taken, move.to);
    }
    return std::ranges::all_of(*g_pNewPrivateRegions, inPart) &&
           std::ranges::all_of(moves, [&](const CarryOver& move) {
               return move.from == move.to ? CurrentRomHolds(move.from) : CanCarry(move, taken);
           });
}

// Without a list of its own, the flash's regions are where the firmware names them; the tool can
// rely on that only while no part of the flash is hidden from it, and only for a list that
// describes the regions that the image lists.
bool IsFirmwareListUsable()
{
    const RegionList& image = *g_pNewPrivateRegions;
    if (&image == &g_FwPrivateRegions || image.empty())
        return true;
    if (!CurrentRomHolds(WholePart()))
        return false;
    return g_PrivateMapChange == PrivateMapChange::None ||
           g_PrivateMapChange == PrivateMapChange::Moved;
}

bool TagStandsAt(ByteView bytes, const RegionMoveDescriptor& move, uint64_t address)
{
    return HasTag(bytes, address - g_dwRomBase, move.tag);
}

// The area begins with its tag. A run that stopped after writing the new place but before the old
// one has moved the area already; the tag then stands at the new place only.
// The flash's list names the places that the firmware names, or, once a run has written it, those
// of the image. One that names neither has been damaged, and would carry the wrong bytes.
bool IsFlashListUsable()
{
    return g_PrivateMapChange == PrivateMapChange::None ||
           ComparePrivateRegionMaps(g_FwPrivateRegions, g_RomPrivateRegions) !=
               PrivateMapChange::Moved;
}

std::optional<CarryOver> FindNewPlace(const RegionMoveDescriptor& move)
{
    const ByteView image = NewImageAt(WholePart());
    const TagSearch tag = SearchDataForward(image, AsBytes(move.tag));
    if (IsLoggingToFile())
        Print(tag ? "%s found in new bios\n" : "%s not found in new bios\n", move.tag.c_str());
    if (!tag)
        return std::nullopt;
    const FlashRange to = RangeAt(g_dwRomBase + tag->offset, SizeOf(move.range));
    const ByteView flash = CurrentRomAt(WholePart());
    if (to == move.range || TagStandsAt(flash, move, move.range.begin)) {
        // Once written, an old place that showed the tag again would be taken for the area.
        if (to != move.range && TagStandsAt(image, move, move.range.begin))
            return std::nullopt;
        return CarryOver{move.range, to};
    }
    if (TagStandsAt(flash, move, to.begin))
        return CarryOver{to, to};
    return std::nullopt;
}

// Restored records and other carried data in one place would overwrite each other.
bool SharesCarriedPlace(FlashRange place)
{
    const auto overlaps = [&](const CarryOver& move) { return Touches(SetOf(move.to), place); };
    return std::ranges::any_of(PrivateRegionMoves(), overlaps) ||
           std::ranges::any_of(g_LoadedImage.regionMoves, overlaps);
}

// A byte that the plan keeps stays as the flash has it, which must then be what was restored.
bool ReachesFlashWhole(FlashRange restored)
{
    const ByteView flash = g_pbyPackageWork.Bytes().first(g_dwFlashPartSize);
    for (const FlashRange& kept : Without(SetOf(restored), RangesToWrite())) {
        const uint64_t offset = kept.begin - g_dwRomBase;
        if (!std::ranges::equal(NewImageAt(kept), Clip(flash, offset, SizeOf(kept))))
            return false;
    }
    return true;
}

bool RefuseSmbios(MessageId message)
{
    ShowMessage(message, " ($DMI)");
    return false;
}

} // namespace

bool FindPrivateRegionMoves()
{
    if (!g_IniSettings.Others.EnablePrivateRegionMovement || IsUpdateBlockMode())
        return true;
    if (!ReadCurrentRomImage())
        return Refuse(MESSAGE_CANNOT_GET_FLASH_PART_INFO);
    const bool flashListed = GetPrivateRegionMapFromRom(g_RomPrivateRegions);
    g_pOldPrivateRegions = flashListed ? &g_RomPrivateRegions : &g_FwPrivateRegions;
    g_pNewPrivateRegions =
        GetPrivateRegionMapFromFile(g_IniSettings.FDFile.FileName, g_FilePrivateRegions)
            ? &g_FilePrivateRegions
            : &g_FwPrivateRegions;
    g_PrivateMapChange = ComparePrivateRegionMaps(*g_pOldPrivateRegions, *g_pNewPrivateRegions);
    g_bPrivateRegionMoved = g_PrivateMapChange == PrivateMapChange::Moved;
    if (flashListed ? !IsFlashListUsable() : !IsFirmwareListUsable())
        return RefuseBeforeFlash(MESSAGE_REGION_MOVE_FAILED);
    return !g_bPrivateRegionMoved || CanCarryPrivateRegions() ||
           RefuseBeforeFlash(MESSAGE_REGION_MOVE_FAILED);
}

bool GetPrivateRegionMapFromRom(RegionList& list)
{
    const ByteView flash = CurrentRomAt(WholePart());
    if (const auto table = FindPrivateRegionTable(flash))
        g_FlashPrivateRegionTable = RangeAt(g_dwRomBase + table->begin, SizeOf(*table));
    return ParsePrivateRegionMap(flash, list, true);
}

bool GetPrivateRegionMapFromFile(const std::string& path, RegionList& list)
{
    const auto image = ReadImageFile(path);
    return image && ParsePrivateRegionMap(*image, list, true);
}

bool RegionMove(const std::vector<RegionMoveDescriptor>& moves)
{
    if (!ReadCurrentRomImage())
        return false;
    RangeSet taken;
    for (const CarryOver& move : PrivateRegionMoves())
        AddRange(taken, move.to);
    // All places are found first: a copy could bring another area's tag along.
    for (const RegionMoveDescriptor& descriptor : moves) {
        const auto move = FindNewPlace(descriptor);
        if (!move || !CanCarry(*move, taken))
            return false;
        g_LoadedImage.regionMoves.push_back(*move);
    }
    for (const CarryOver& move : g_LoadedImage.regionMoves) {
        WriteBytes(NewImageAt(move.to), 0, CurrentRomAt(move.from));
        if (IsLoggingToFile()) {
            Print("From:%08X to %08X size:%X\n",
                  static_cast<uint32_t>(move.from.begin - g_dwRomBase),
                  static_cast<uint32_t>(move.to.begin - g_dwRomBase), SizeOf(move.from));
        }
    }
    return true;
}

bool PreserveSmbiosStructures()
{
    if (!g_ArgOptions.bPreserveSmbios || IsUpdateBlockMode())
        return true;
    std::optional<SmbiosArea> area;
    const bool preserved = SaveSmbiosStructures(area) && (!area || RestoreSmbiosStructures(*area));
    return preserved || FailWith(ERROR_BEFORE_FLASH);
}

bool SaveSmbiosStructures(std::optional<SmbiosArea>& area)
{
    Print("                        Save SMBIOS Structures\n");
    const ByteSpan flash = g_pbyPackageWork.Bytes().first(g_dwFlashPartSize);
    if (!ReadCurrentRom(flash))
        return false;
    area = FindSmbiosArea(flash);
    return !area || area->complete || RefuseSmbios(MESSAGE_SIZE_DOES_NOT_MATCH);
}

bool RestoreSmbiosStructures(const SmbiosArea& area)
{
    const ByteVector records = SelectSmbiosRecords(area.records, g_ArgOptions.abSmbiosType);
    // From the tag to the end mark: while no byte of it is written, the flash keeps its records.
    const FlashRange saved = RangeAt(g_dwRomBase + area.start - kSmbiosTagSize,
                                     kSmbiosTagSize + area.records.size() + 1);
    PlanBlockWrites();
    if (records.empty() || !Touches(RangesToWrite(), saved))
        return true;
    const ByteSpan image = NewImageAt(WholePart());
    const SmbiosPlace place = CheckSmbiosPlace(image, area.start, SizeOf(records));
    if (place == SmbiosPlace::Taken)
        return RefuseSmbios(MESSAGE_SIG_NOT_FOUND);
    const ByteVector bytes = place == SmbiosPlace::Erased ? WithSmbiosTag(records) : records;
    const uint32_t offset = place == SmbiosPlace::Erased ? area.start - kSmbiosTagSize : area.start;
    const FlashRange restored = RangeAt(g_dwRomBase + offset, bytes.size());
    if (SharesCarriedPlace(restored))
        return RefuseSmbios(MESSAGE_AREA_CANNOT_UPDATE);
    WriteBytes(image, offset, bytes);
    // In an erased place the erased byte behind the records is their end mark.
    const FlashRange ended =
        place == SmbiosPlace::Erased ? FlashRange{restored.begin, restored.end + 1} : restored;
    return ReachesFlashWhole(ended) || RefuseSmbios(MESSAGE_AREA_CANNOT_UPDATE);
}
