// Data of this machine that goes from the current flash into the new image.
#include "update/check/carry_over.h"

#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "app/report/refusal.h"
#include "smi_KVT/whole_rom.h"
#include "update/flash/block_table.h"
#include "update/flash/carried_data.h"
#include "update/flash/image_buffers.h"
#include "update/flash/write_order.h"
#include "update/flash/write_plan.h"
#include "update/image/image_file.h"
#include "update/image/tags.h"

#include <algorithm>
#include <cstdio>

namespace {

bool IsUpdateBlockMode()
{
    return g_IniSettings.UpdateBlock.PatchFv == 1 && !g_ArgOptions.bProtectRegionFlash;
}

// The places of data that goes elsewhere must lie in the part and be readable, and no two new
// places may share a byte. A place that stays as it is needs nothing.
bool CanCarry(const CarryOver& move, RangeSet& taken)
{
    if (move.from == move.to)
        return true;
    if (!Contains(WholePart(), move.to))
        return RefuseCarry(move.to, "it leaves the part");
    for (const FlashRange place : {move.from, move.to}) {
        if (IsRangeLocked(place))
            return RefuseCarry(place, "it lies in a locked block");
    }
    if (Touches(taken, move.to))
        return RefuseCarry(move.to, "another move's new place overlaps it");
    AddRange(taken, move.to);
    return true;
}

RangeSet PlacesThatStay(const std::vector<CarryOver>& moves)
{
    RangeSet places;
    for (const CarryOver& move : moves) {
        if (move.from == move.to)
            AddRange(places, move.to);
    }
    return places;
}

bool CanCarryPrivateRegions()
{
    for (const RegionMapEntry& region : *g_pNewPrivateRegions) {
        if (!Contains(WholePart(), RangeAt(region.address, region.size)))
            return RefuseCarry(RangeAt(region.address, region.size), "it leaves the part");
    }
    const std::vector<CarryOver> moves = PrivateRegionMoves();
    RangeSet taken = PlacesThatStay(moves);
    return std::ranges::all_of(moves, [&](const CarryOver& move) { return CanCarry(move, taken); });
}

RangeSet PlacesOf(const RegionList& list)
{
    RangeSet places;
    for (const RegionMapEntry& region : list)
        AddRange(places, RangeAt(region.address, region.size));
    return places;
}

// Every place that the firmware names lies in one that the list names, in whatever order.
bool ListCovers(const RegionList& list, const RegionList& firmware)
{
    const RangeSet listed = PlacesOf(list);
    return std::ranges::all_of(firmware, [&](const RegionMapEntry& region) {
        return Covers(listed, RangeAt(region.address, region.size));
    });
}

// A list that names a place where the firmware names nothing has been damaged, when the firmware
// names any: the firmware may name more, or name a region in part or in another order.
bool IsDamaged(const RegionList& list, const RegionList& firmware)
{
    const RangeSet named = PlacesOf(firmware);
    return !named.empty() && std::ranges::any_of(list, [&](const RegionMapEntry& region) {
        return !Touches(named, RangeAt(region.address, region.size));
    });
}

bool SamePlace(const RegionMapEntry& a, const RegionMapEntry& b)
{
    return a.address == b.address && a.size == b.size;
}

// The bytes at the firmware's place of a region equal those at the image's place, over the
// region's old size: the copy is made and the old place still holds the data.
bool CopiedAndKept(const RegionMapEntry& firmware, const RegionMapEntry& image)
{
    const ByteView old = CurrentRomAt(RangeAt(firmware.address, firmware.size));
    const ByteView copy = CurrentRomAt(RangeAt(image.address, firmware.size));
    return !old.empty() && std::ranges::equal(old, copy);
}

// Where the flash's and the image's lists differ in more than one block, an earlier run that
// stopped between the write that took the old list away and the last write of the list's other
// blocks left a list that is partly the old one and partly the image's: each entry names the
// firmware's place or the image's, in their order, and some of each. The firmware still names
// the old places. An update that ended without a restart leaves the same list where it moved
// some regions and the image keeps those where they are; then their old places are freed, and a
// region that the list names at the firmware's place may not have been copied. So the list counts
// as half switched only where each region that moves holds the same bytes at the firmware's place
// as at the image's: whichever the flash had, copying one over the other then changes nothing.
bool HalfSwitched(const RegionList& list, const RegionList& firmware, const RegionList& image)
{
    if (list.size() != image.size() || firmware.size() != image.size() ||
        ComparePrivateRegionMaps(firmware, image) != PrivateMapChange::Moved)
        return false;
    bool old = false;
    bool now = false;
    for (size_t k = 0; k < list.size(); ++k) {
        const bool isOld = SamePlace(list[k], firmware[k]);
        const bool isNew = SamePlace(list[k], image[k]);
        if ((!isOld && !isNew) ||
            (!SamePlace(firmware[k], image[k]) && !CopiedAndKept(firmware[k], image[k])))
            return false;
        old = old || !isNew;
        now = now || !isOld;
    }
    return old && now;
}

// Set where neither the flash nor the firmware names a region, but the image does.
bool g_bListUnseen;

// Where the new image holds its list of regions; empty where it holds none.
FlashRange ImageListRange()
{
    const auto table = FindPrivateRegionTable(NewImageAt(WholePart()));
    return table ? RangeAt(g_dwRomBase + table->begin, SizeOf(*table)) : FlashRange{};
}

// The bytes in front of the address are the start of a list's tag, which goes on no further.
bool EndsInListTag(uint64_t address)
{
    constexpr uint64_t kMostBytes = 5;
    const uint64_t length = std::min(address - g_dwRomBase, kMostBytes);
    return EndsInPartOfKovraSig(CurrentRomAt(RangeAt(address - length, length)));
}

// Bytes of a block that may hold the flash's own whether or not the block was written: the
// image's regions, protected areas and the Secure Boot storage. Old places are not known here.
RangeSet KnownToHoldTheFlashs()
{
    RangeSet kept = g_ReservedRanges.protectedAreas;
    AddRange(kept, g_SecureBootRanges.nvStorage);
    if (g_pNewPrivateRegions != nullptr) {
        for (const RegionMapEntry& region : *g_pNewPrivateRegions)
            AddRange(kept, RangeAt(region.address, region.size));
    }
    return kept;
}

// A block that a write of the flash's list went wrong in, which this run writes: where the image
// has its list, erased, as a power loss leaves it, or written, whole or spoilt, while the flash
// shows no list; or erased right behind the start of a list's tag. An old build holds its own
// bytes there.
std::optional<FlashRange> ListBlockCutOff(FlashRange imageList)
{
    const RangeSet kept = KnownToHoldTheFlashs();
    const RangeSet requested = Without(RequestedRanges(), g_ReservedRanges.protectedAreas);
    for (const FlashBlockEntry& entry : g_FlashBlockTable) {
        const FlashRange block = RangeOf(entry);
        if (!CurrentRomHolds(block) || !Touches(requested, block))
            continue;
        const bool erased = AllErased(CurrentRomAt(block)) && !AllErased(NewImageAt(block));
        if (erased && EndsInListTag(block.begin))
            return block;
        if (!Touches(SetOf(block), imageList))
            continue;
        // Outside what may hold the flash's own, a block that went out, whole or spoilt, holds the
        // image's bytes. The image's list counts too: an old build without one holds other bytes
        // there, in more places than a spoilt write leaves.
        if (erased || FlashHoldsImageButForAFew(Without(SetOf(block), kept)))
            return block;
    }
    return std::nullopt;
}

// A flash that shows its version table but no list of regions may hold an old build that had
// none; but a write of the block of its list that went wrong leaves it so as well. Where that
// block is the image's list's, which is where the flash's most likely stands, it shows the failed
// write; a lock over it hides it. Refuses where the list may be lost.
bool CheckListNotLost()
{
    const FlashRange imageList = ImageListRange();
    if (!g_bListUnseen || imageList.begin == imageList.end)
        return true;
    if (const std::optional<FlashRange> block = ListBlockCutOff(imageList))
        return RefuseCarry(*block, "a write of the block of the flash's list went wrong");
    if (!CurrentRomHolds(imageList))
        return RefuseCarry(imageList, "a lock may hide the flash's list");
    return true;
}

// Without a list of its own the flash has its regions where the firmware names them. That can be
// relied on only while the flash shows its version table, in which the list would stand, and
// only for a firmware whose list pairs with the image's. Where the firmware names none, the flash
// may hold an old build that had no list, which `CheckListNotLost` judges once the image is loaded.
bool UseFirmwareList()
{
    g_pOldPrivateRegions = &g_FwPrivateRegions;
    const RegionList& image = *g_pNewPrivateRegions;
    if (&image == &g_FwPrivateRegions || image.empty())
        return true;
    if (!FindBvdtSig(CurrentRomAt(WholePart()))) {
        if (!CurrentRomHolds(WholePart()))
            return RefuseCarry(std::nullopt, "a lock hides the version table");
        if (g_FwPrivateRegions.empty())
            return RefuseCarry(std::nullopt, "the flash names no list");
    }
    g_bListUnseen = g_FwPrivateRegions.empty();
    switch (ComparePrivateRegionMaps(g_FwPrivateRegions, image)) {
    case PrivateMapChange::CountDiffers:
        return g_FwPrivateRegions.empty() ||
               RefuseCarry(std::nullopt, "the firmware's list does not pair with the image's");
    case PrivateMapChange::Shrunk:
        return RefuseCarry(std::nullopt, "a region would shrink");
    default:
        return true;
    }
}

// A power loss on a block of the flash's list leaves the list cut short where that block begins:
// the erased bytes read as its end mark. Where the block begins between two entries, what is
// left names too few places; where it begins inside one, that entry ends in FFh bytes, which no
// whole entry does. A list whose own end mark lies in front of the erased block is whole. The new
// image is not loaded yet, so its list stands for it: an old build whose list, as long as the
// image's, ends where a block that holds nothing begins is no cut list.
bool ListCutShort()
{
    const FlashRange list = g_FlashPrivateRegionTable;
    if (SizeOf(list) <= kRegionEntrySize)
        return false;
    const uint64_t endMark = list.end - kRegionEntrySize;
    const bool tooFew = ComparePrivateRegionMaps(g_RomPrivateRegions, *g_pNewPrivateRegions) ==
                        PrivateMapChange::CountDiffers;
    return std::ranges::any_of(g_FlashBlockTable, [&](const FlashBlockEntry& entry) {
        const FlashRange block = RangeOf(entry);
        return Contains(block, RangeAt(endMark, 1)) && AllErased(CurrentRomAt(block)) &&
               (tooFew || endMark != block.begin);
    });
}

// The flash's own list says where its regions are. Once an earlier run has written the image's
// list there, the firmware, which learns of new places only when it starts again, still names the
// places that the data may not have left yet. A list that names neither the firmware's places nor
// the image's has been damaged, and would carry the wrong bytes.
bool ChooseOldPrivateRegions(bool flashListed)
{
    g_bListsWritten = false;
    g_bListUnseen = false;
    if (flashListed && ListCutShort()) {
        if (g_FwPrivateRegions.empty())
            return RefuseCarry(g_FlashPrivateRegionTable, "a block of the flash's list is erased");
        return UseFirmwareList();
    }
    if (!flashListed)
        return UseFirmwareList();
    const RegionList& image = *g_pNewPrivateRegions;
    const bool asImage =
        ComparePrivateRegionMaps(g_RomPrivateRegions, image) == PrivateMapChange::None;
    const bool damaged = !asImage && IsDamaged(g_RomPrivateRegions, g_FwPrivateRegions);
    const bool halfSwitched =
        damaged && HalfSwitched(g_RomPrivateRegions, g_FwPrivateRegions, image);
    if (damaged && !halfSwitched)
        return RefuseCarry(g_FlashPrivateRegionTable,
                           "the flash's list names places that the firmware does not");
    // The firmware names places that the list, the image's by now, does not.
    g_bListsWritten = halfSwitched || (asImage && !ListCovers(image, g_FwPrivateRegions) &&
                                       ComparePrivateRegionMaps(g_FwPrivateRegions, image) ==
                                           PrivateMapChange::Moved);
    g_pOldPrivateRegions = g_bListsWritten ? &g_FwPrivateRegions : &g_RomPrivateRegions;
    return true;
}

// The flash goes on naming the old places when the image's list does not reach it whole, or when
// its own list stays in front of the image's and is found first.
bool FlashStillNamesOldPlaces()
{
    const auto isPrivate = [](const CarriedData& move) {
        return !move.tagged && move.source == CarrySource::OldPlace;
    };
    const FlashRange imageList = NewPrivateRegionTable();
    if (std::ranges::none_of(g_CarriedData, isPrivate) || imageList.begin == imageList.end)
        return false;
    if (!Covers(RangesToWrite(), imageList) || !CurrentRomHolds(imageList))
        return true;
    const FlashRange flashList = g_FlashPrivateRegionTable;
    return flashList.begin != flashList.end && !Covers(RangesToWrite(), flashList) &&
           flashList.begin < imageList.begin;
}

void CopyTaggedAreas()
{
    CopyPlacesThatStay(true);
    for (const CarriedData& move : g_CarriedData) {
        if (!move.tagged || move.source != CarrySource::OldPlace)
            continue;
        WriteBytes(NewImageAt(move.places.to), 0, CurrentRomAt(move.places.from));
        if (IsLoggingToFile()) {
            Print("From:%08X to %08X size:%X\n",
                  static_cast<uint32_t>(move.places.from.begin - g_dwRomBase),
                  static_cast<uint32_t>(move.places.to.begin - g_dwRomBase),
                  SizeOf(move.places.from));
        }
    }
}

// The area goes to where the new image first shows its tag.
std::optional<CarryOver> FindNewPlace(const RegionMoveDescriptor& move)
{
    const ByteView image = NewImageAt(WholePart());
    const TagSearch tag = SearchDataForward(image, AsBytes(move.tag));
    if (IsLoggingToFile())
        Print(tag ? "%s found in new bios\n" : "%s not found in new bios\n", move.tag.c_str());
    if (!tag)
        return std::nullopt;
    return CarryOver{move.range, RangeAt(g_dwRomBase + tag->offset, SizeOf(move.range)), move.tag};
}

// Restored records and other carried data in one place would overwrite each other.
bool SharesCarriedPlace(FlashRange place)
{
    const auto overlaps = [&](const CarryOver& move) { return Touches(SetOf(move.to), place); };
    return std::ranges::any_of(MovesToCopy(), overlaps) ||
           std::ranges::any_of(PrivateRegionMoves(), overlaps) ||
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

// Whether the flash will go on naming the old places depends on what the plan writes, so the plan
// that decides it keeps none of them.
void SettleOldPlacesKept()
{
    g_bKeepOldPlaces = false;
    PlanBlockWrites();
    g_bKeepOldPlaces = FlashStillNamesOldPlaces();
}

// The writes that a first run of this update makes, in its order, rebuilt with every move's data
// at its old place: a run that a write spoilt for good stopped at that write, so the order tells
// a later run which of two blocks went out last. It leaves the plan of such a run behind. Once
// the image's list stands on the flash, the flash no longer shows the lists that the first run
// ordered by, nor, where the firmware names no regions, which regions moved: there is no order.
std::vector<FirstRunWrite> PlanFirstRunWrites()
{
    if (g_bListsWritten)
        return {};
    const FlashRange list = ImageListRange();
    if (list.begin != list.end && std::ranges::equal(CurrentRomAt(list), NewImageAt(list)))
        return {};
    SettleOldPlacesKept();
    PlanBlockWrites();
    const RangeSet freedOlds = FreedOldPlaces();
    std::vector<FirstRunWrite> writes;
    std::vector<RangeSet> heldKept(g_FlashBlockTable.size());
    for (const PlannedWrite& write : OrderBlockWrites().writes) {
        if (write.form == WriteForm::Held) {
            heldKept[write.block] = HeldKeeps(write);
            writes.push_back({write.block, {}});
            continue;
        }
        // The write that switches the lists is written back in its held form where it fails, and
        // one that ends early where a later block of the lists is skipped: either may leave those
        // bytes as they were although it went out.
        RangeSet freed;
        if (!write.switchesLists && !write.endsEarly) {
            freed = Common(freedOlds, SetOf(RangeOf(g_FlashBlockTable[write.block])));
            for (const FlashRange& range : heldKept[write.block])
                AddRange(freed, range);
        }
        writes.push_back({write.block, freed});
    }
    g_bKeepOldPlaces = false;
    return writes;
}

} // namespace

bool FindPrivateRegionMoves()
{
    if (!g_IniSettings.Others.EnablePrivateRegionMovement || IsUpdateBlockMode())
        return true;
    if (!ReadCurrentRomImage())
        return Refuse(MESSAGE_CANNOT_GET_FLASH_PART_INFO);
    const bool flashListed = GetPrivateRegionMapFromRom(g_RomPrivateRegions);
    g_pNewPrivateRegions =
        GetPrivateRegionMapFromFile(g_IniSettings.FDFile.FileName, g_FilePrivateRegions)
            ? &g_FilePrivateRegions
            : &g_FwPrivateRegions;
    if (!ChooseOldPrivateRegions(flashListed))
        return false;
    g_PrivateMapChange = ComparePrivateRegionMaps(*g_pOldPrivateRegions, *g_pNewPrivateRegions);
    g_bPrivateRegionMoved = g_PrivateMapChange == PrivateMapChange::Moved;
    return !g_bPrivateRegionMoved || CanCarryPrivateRegions();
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
        return RefuseCarry(std::nullopt, "the flash cannot be read");
    RangeSet taken = PlacesThatStay(PrivateRegionMoves());
    for (const CarryOver& move : PrivateRegionMoves())
        AddRange(taken, move.to);
    for (const RegionMoveDescriptor& descriptor : moves) {
        const auto move = FindNewPlace(descriptor);
        if (!move)
            return RefuseCarry(descriptor.range, "its tag is not in the new image");
        if (!CanCarry(*move, taken))
            return false;
        g_LoadedImage.regionMoves.push_back(*move);
    }
    return true;
}

bool SettleCarriedData()
{
    if (!CheckListNotLost())
        return false;
    // Bytes that may hold the flash's own in a block that an earlier run wrote.
    RangeSet kept = Without(SetOf(WholePart()), RequestedRanges());
    for (const RangeSet* set :
         {&g_ReservedRanges.protectedAreas, &g_ReservedRanges.privateRegions}) {
        for (const FlashRange& range : *set)
            AddRange(kept, range);
    }
    AddRange(kept, g_SecureBootRanges.nvStorage);
    // The image's regions hold carried or kept data whether or not their blocks were written.
    if (g_pNewPrivateRegions != nullptr) {
        for (const RegionMapEntry& region : *g_pNewPrivateRegions) {
            if (Contains(WholePart(), RangeAt(region.address, region.size)))
                AddRange(kept, RangeAt(region.address, region.size));
        }
    }
    for (const FlashBlockEntry& block : g_FlashBlockTable) {
        if (!CurrentRomHolds(RangeOf(block)))
            AddRange(kept, RangeOf(block));
    }
    for (const FlashRange& place : ListCarriedData(PrivateRegionMoves(), g_LoadedImage.regionMoves))
        AddRange(kept, place);
    // The first run's plan goes before the judgement, which it needs; the plan of this run follows.
    const std::vector<FirstRunWrite> firstRun = PlanFirstRunWrites();
    JudgeCarriedData(kept, firstRun);
    for (const CarriedData& move : g_CarriedData) {
        if (move.source == CarrySource::Neither)
            return RefuseCarry(move.places.from, "an earlier run left the data at neither place");
    }
    CopyTaggedAreas();
    SettleOldPlacesKept();
    return true;
}

bool CheckCarriedDataPlan()
{
    const RangeSet& written = RangesToWrite();
    RangeSet newPlaces;
    for (const CarryOver& move : MovesToCopy())
        AddRange(newPlaces, move.to);
    for (const CarriedData& move : g_CarriedData) {
        const FlashRange from = move.places.from;
        const FlashRange to = move.places.to;
        if (move.source != CarrySource::OldPlace)
            continue;
        if (Touches(written, from) && !Covers(written, to))
            return RefuseCarry(to, "a keep rule covers the new place");
        // Kept, the old place goes on being named, and is not written: no new place may lie on it,
        // which would either get other data written over it or, kept, not get its own.
        if (g_bKeepOldPlaces && !move.tagged && Touches(newPlaces, from))
            return RefuseCarry(from, "the flash would still name it once other data is there");
    }
    // A locked block that the move needs, one of the lists among them, is refused before any
    // write where the read of the part found it: found by its write, it would stop the move with
    // other blocks written already.
    for (const FlashBlockEntry& entry : g_FlashBlockTable) {
        const FlashRange block = RangeOf(entry);
        if (ReadFoundLocked(block) && HoldsCarriedPlace(block))
            return RefuseCarry(block, "it lies in a locked block");
    }
    const WriteOrder order = OrderBlockWrites();
    if (order.deadlock)
        return RefuseCarry(*order.deadlock, "the places of two moves wait on each other here");
    const auto held = std::ranges::find(order.writes, WriteForm::Held, &PlannedWrite::form);
    if (g_IniSettings.DirectFlash.Enable && held != order.writes.end())
        return RefuseCarry(RangeOf(g_FlashBlockTable[held->block]),
                           "the direct path cannot write this block twice");
    return true;
}

bool RefuseCarry(std::optional<FlashRange> place, const char* reason)
{
    char detail[160];
    if (place) {
        std::snprintf(detail, sizeof detail, " (%08Xh+%Xh: %s)",
                      static_cast<uint32_t>(place->begin), SizeOf(*place), reason);
    } else {
        std::snprintf(detail, sizeof detail, " (%s)", reason);
    }
    ShowMessage(MESSAGE_REGION_MOVE_FAILED, "%s", detail);
    LogToFile("Region move failed %s\n", detail);
    return FailWith(ERROR_BEFORE_FLASH);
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
