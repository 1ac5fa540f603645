// The order of block writes that keeps carried data where a second run of the same command finds
// it, whichever write fails.
#include "update/flash/write_order.h"

#include "app/config/settings.h"
#include "update/flash/image_buffers.h"
#include "update/flash/write_plan.h"
#include "update/image/tags.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// What a block holds of the carried data.
struct BlockRoles {
    bool holdsOld = false;
    bool freesOld = false;
    bool holdsNew = false;
    bool holdsImageList = false;
    bool holdsFlashList = false;
    bool startsTable = false;

    bool IsTables() const { return holdsImageList || holdsFlashList || startsTable; }
};

struct Places {
    std::vector<CarryOver> moves;
    RangeSet olds;
    RangeSet freedOlds; // those that this update writes over
    RangeSet news;
    RangeSet unnamedNews; // of regions that only the lists name, with the parts by which they grow
    FlashRange imageList;
    FlashRange flashList;
    // Once the lists are switched, a later run finds a private region's old place only where the
    // firmware names it.
    bool oldPlacesUnnamed = false;
    // The firmware writes each block from the one image that it was handed: no block is written
    // back in its held form, and a later run plans the blocks left afresh.
    bool direct = false;
};

// The lists say where private regions are only while one of them moves or grows, and only if the
// flash will name the new places.
Places PlacesToOrder()
{
    Places places{.moves = MovesToCopy()};
    for (const CarryOver& move : places.moves) {
        AddRange(places.olds, move.from);
        AddRange(places.news, move.to);
    }
    places.freedOlds = Common(places.olds, RangesToWrite());
    places.oldPlacesUnnamed = g_FwPrivateRegions.empty();
    places.direct = g_IniSettings.DirectFlash.Enable;
    // Once the lists are switched, a later run keeps a region whole where they name it: the part
    // by which a region grows, where it stands too, must hold the new image's bytes by then. Its
    // blocks that hold nothing else carried go out with the plain ones, before the lists.
    const RangeSet grown = GrownPartsOfRegions();
    const bool listsMatter =
        !g_bKeepOldPlaces &&
        (!grown.empty() || std::ranges::any_of(g_CarriedData, [](const CarriedData& move) {
            return !move.tagged && move.source == CarrySource::OldPlace;
        }));
    if (!listsMatter)
        return places;
    places.imageList = NewPrivateRegionTable();
    places.flashList = g_FlashPrivateRegionTable;
    if (places.oldPlacesUnnamed) {
        places.unnamedNews = grown;
        for (const CarryOver& move : places.moves) {
            if (move.tag.empty())
                AddRange(places.unnamedNews, move.to);
        }
    }
    return places;
}

// A block of the lists that the firmware must write for the flash to name the regions at all.
// While a region's data moves, or stands at its new place already, that is every such block.
// While a region only grows, a block of theirs that is skipped or locked leaves it as it was, but
// for the block of the image's list alone: the write of the flash's list's own would take the only
// list away.
bool ListBlockCarries(const BlockRoles& roles)
{
    const bool regionMoves =
        std::ranges::any_of(g_CarriedData, [](const CarriedData& move) { return !move.tagged; });
    if (regionMoves)
        return roles.holdsImageList || roles.holdsFlashList;
    return roles.holdsImageList && !roles.holdsFlashList;
}

BlockRoles RolesOf(FlashRange block, const Places& places)
{
    return {.holdsOld = Touches(places.olds, block),
            .freesOld = Touches(places.freedOlds, block),
            .holdsNew = Touches(places.news, block),
            .holdsImageList = Touches(SetOf(places.imageList), block),
            .holdsFlashList = Touches(SetOf(places.flashList), block),
            .startsTable = StartsWithBvdtSig(NewImageAt(block))};
}

bool IsEmpty(FlashRange range)
{
    return range.begin == range.end;
}

// The first byte of the flash's list that the update writes anew. Where the two lists share
// their place and begin alike, the old list is still whole after the write of the block where it
// begins. Bytes that a keep rule holds stay as they are.
uint64_t FirstChangedByte(FlashRange list)
{
    for (const FlashRange& part : Common(SetOf(list), RangesToWrite())) {
        const ByteView flash = CurrentRomAt(part);
        const auto [at, _] = std::ranges::mismatch(flash, NewImageAt(part));
        if (at != flash.end())
            return part.begin + (at - flash.begin());
    }
    return list.begin;
}

bool ChangesFlashList(FlashRange block, const Places& places)
{
    const RangeSet written = Common(Common(SetOf(places.flashList), SetOf(block)), RangesToWrite());
    return std::ranges::any_of(written, [](FlashRange part) {
        return !std::ranges::equal(CurrentRomAt(part), NewImageAt(part));
    });
}

// The write after which the flash names the image's list: that of the image's list when it lies
// in front of the flash's, which is found first from then on, and otherwise the first write that
// changes the flash's list, which takes the old list away.
std::optional<FlashRange> SwitchBlock(const Places& places)
{
    if (IsEmpty(places.imageList))
        return std::nullopt;
    const bool imageFirst =
        IsEmpty(places.flashList) || places.imageList.begin < places.flashList.begin;
    const uint64_t address =
        imageFirst ? places.imageList.begin : FirstChangedByte(places.flashList);
    for (const FlashBlockEntry& block : g_FlashBlockTable) {
        if (Contains(RangeOf(block), RangeAt(address, 1)))
            return RangeOf(block);
    }
    return std::nullopt;
}

bool IsTablesBlock(FlashRange block, const Places& places)
{
    return Touches(SetOf(places.imageList), block) || Touches(SetOf(places.flashList), block) ||
           StartsWithBvdtSig(NewImageAt(block));
}

// The bytes that a held write may leave as the flash has them: old places and the lists.
RangeSet HeldRanges(const Places& places)
{
    RangeSet held = places.olds;
    AddRange(held, places.imageList);
    AddRange(held, places.flashList);
    return held;
}

bool EndsAtItsFirstWrite(FlashRange block, const Places& places, bool beforeSwitch);

// A move with its new place in the block and its old place where another new place lies: that
// block goes out in the first turn, and its old place must have a copy before.
bool NewPlaceWaitedOn(FlashRange block, const Places& places)
{
    return std::ranges::any_of(places.moves, [&](const CarryOver& move) {
        return Touches(SetOf(move.to), block) &&
               std::ranges::any_of(BlocksHolding(move.from), [&](FlashRange other) {
                   return other != block && Touches(places.news, other);
               });
    });
}

// The switch block goes out held first, with both lists as the flash has them, where it holds a
// new place that waits on another, and frees no old place.
bool ListsKeptFirst(FlashRange block, const Places& places)
{
    const BlockRoles roles = RolesOf(block, places);
    return SwitchBlock(places) == block && roles.holdsNew && !roles.freesOld &&
           !roles.startsTable && NewPlaceWaitedOn(block, places);
}

// Bytes of the block that a write of it sets to the new image's own, outside every place and
// list: a later run sees there that it was written, should a fault spoil another of its bytes.
bool HasWitness(FlashRange block, const Places& places)
{
    RangeSet silent = HeldRanges(places);
    for (const FlashRange& range : places.news)
        AddRange(silent, range);
    return !Without(Common(SetOf(block), RangesToWrite()), silent).empty();
}

// Every block of the move's new place but `block` holds its part whole by the time `block` goes
// out, and a later run can tell it written. One that holds no old place goes out once, as it
// ends, in the first part of turn 1, and is told written as any such block is. One that does, or
// the switch block where it keeps the lists first, goes out held in turn 1: its part of the new
// place must then lie clear of old places and lists, and the block must have bytes that show its
// write; and it may hold no new place on an old one, which would make it end early itself. Where
// `block` goes out after turn 1, such a block may also be one that ends early.
bool WholeBefore(const CarryOver& move, FlashRange block, const Places& places, bool beforeSwitch)
{
    const RangeSet held = HeldRanges(places);
    return std::ranges::all_of(g_FlashBlockTable, [&](const FlashBlockEntry& entry) {
        const FlashRange other = RangeOf(entry);
        if (other == block || !Touches(SetOf(move.to), other))
            return true;
        const bool heldShowsIt =
            Common(Common(SetOf(move.to), SetOf(other)), held).empty() && HasWitness(other, places);
        if (IsTablesBlock(other, places))
            return ListsKeptFirst(other, places) && heldShowsIt;
        if (!Touches(places.olds, other))
            return true;
        if (!beforeSwitch && EndsAtItsFirstWrite(other, places, true))
            return true;
        return Common(places.news, Common(places.olds, SetOf(other))).empty() && heldShowsIt;
    });
}

// A block where a new place lies on an old place that the block frees, the move's own or another's,
// cannot carry that data in a held write, which keeps the old place. It goes out once, as it ends,
// where that is safe: every move whose old place it frees has the rest of its new place whole
// before, and its two places meet in this block alone, if they meet. Written before the switch,
// while the flash still names those old places, it must also show each of them freed, by bytes
// outside every new place. The switch block, on the block path, may free the first bytes of an
// old place whose places meet in another block: from its write the lists name the new places,
// and that block must then have ended at the close of the first turn, for the new place to be
// whole. On the direct path nothing writes a failed switch back, and a later run, which plans the
// blocks left anew with the moves that it finds done, may find this one needing a held form.
bool EndsAtItsFirstWrite(FlashRange block, const Places& places, bool beforeSwitch)
{
    const RangeSet freedHere = Common(places.freedOlds, SetOf(block));
    if (Common(places.news, freedHere).empty())
        return false;
    return std::ranges::all_of(places.moves, [&](const CarryOver& move) {
        if (!Touches(Common(freedHere, SetOf(move.from)), block))
            return true;
        const RangeSet overlap = Common(SetOf(move.from), SetOf(move.to));
        const RangeSet shown = Without(Common(SetOf(move.from), SetOf(block)), places.news);
        const bool meetsHereAlone = Without(overlap, SetOf(block)).empty();
        const bool safe =
            beforeSwitch ? meetsHereAlone && !shown.empty() : meetsHereAlone || !places.direct;
        return safe && WholeBefore(move, block, places, beforeSwitch);
    });
}

FlashRange BlockOf(const PlannedWrite& write)
{
    return RangeOf(g_FlashBlockTable[write.block]);
}

// A move's new place goes out before a block that holds its old place. With `unwrittenOnly`, only
// that part of a new place which a held write of `first` left as the flash had it.
bool MustPrecede(const PlannedWrite& first, const PlannedWrite& second, const Places& places,
                 bool unwrittenOnly)
{
    if (first.block == second.block)
        return false;
    return std::ranges::any_of(places.moves, [&](const CarryOver& move) {
        RangeSet newPart = Common(SetOf(move.to), SetOf(BlockOf(first)));
        if (unwrittenOnly)
            newPart = Common(newPart, places.freedOlds);
        return !newPart.empty() && Touches(SetOf(move.from), BlockOf(second));
    });
}

// In the last turn, a private region's old place that the firmware does not name goes before the
// second write of a block that holds its new place, where the held write put all the data there:
// should that write fail, the data's only copy is in that block, rather than at a place that no
// later run can find.
bool MustPrecedeOnceSwitched(const PlannedWrite& first, const PlannedWrite& second,
                             const Places& places)
{
    if (first.block == second.block)
        return false;
    return std::ranges::any_of(places.moves, [&](const CarryOver& move) {
        const auto newPartOf = [&](const PlannedWrite& write) {
            return Common(SetOf(move.to), SetOf(BlockOf(write)));
        };
        const RangeSet newInFirst = newPartOf(first);
        const bool unnamed = move.tag.empty() && places.oldPlacesUnnamed;
        if (!unnamed || !Common(newInFirst, places.freedOlds).empty())
            return !newInFirst.empty() && Touches(SetOf(move.from), BlockOf(second));
        const RangeSet newInSecond = newPartOf(second);
        return Touches(SetOf(move.from), BlockOf(first)) && !newInSecond.empty() &&
               Common(newInSecond, places.freedOlds).empty();
    });
}

// Once the lists are switched, only the new place shows a later run where a region is that the
// firmware does not name. A block whose held write left part of that new place as the flash had
// it, on an old place, goes first in the last turn: as few writes as the order allows then come
// between the switch and the region standing whole there.
bool CompletesUnnamedNewPlace(const PlannedWrite& write, const Places& places)
{
    return !Common(Common(places.unnamedNews, SetOf(BlockOf(write))), places.freedOlds).empty();
}

// Takes the writes in part order, each as soon as no write that `must` put before it is left.
// Where they wait on each other, the first that no write `needs` before it goes next; where there
// is none, nothing.
template <typename Must, typename Needs>
std::optional<std::vector<PlannedWrite>> InDependencyOrder(std::vector<PlannedWrite> writes,
                                                           Must must, Needs needs)
{
    std::vector<PlannedWrite> ordered;
    const auto firstFree = [&](const auto& before) {
        return std::ranges::find_if(writes, [&](const PlannedWrite& candidate) {
            return std::ranges::none_of(
                writes, [&](const PlannedWrite& other) { return before(other, candidate); });
        });
    };
    while (!writes.empty()) {
        auto next = firstFree(must);
        if (next == writes.end())
            next = firstFree(needs);
        if (next == writes.end())
            return std::nullopt;
        ordered.push_back(*next);
        writes.erase(next);
    }
    return ordered;
}

// The last turn: first the blocks that complete a region that only the lists name, then the rest
// in part order, each once no write that it waits for is left.
std::optional<std::vector<PlannedWrite>> LastTurnInOrder(std::vector<PlannedWrite> writes,
                                                         const Places& places)
{
    std::stable_partition(writes.begin(), writes.end(), [&](const PlannedWrite& write) {
        return CompletesUnnamedNewPlace(write, places);
    });
    const auto once = [&](const PlannedWrite& a, const PlannedWrite& b) {
        return MustPrecedeOnceSwitched(a, b, places);
    };
    const auto weak = [&](const PlannedWrite& a, const PlannedWrite& b) {
        return MustPrecede(a, b, places, true);
    };
    return InDependencyOrder(std::move(writes), once, weak);
}

// The writes of one block, and where they go.
struct BlockPlan {
    enum Group { Plain, Early, EndsEarly, BeforeSwitch, Switch, AfterSwitch, OldOnly } group;
    PlannedWrite first;
    bool secondWrite;                        // as it ends, in the last turn
    std::optional<PlannedWrite> switchWrite; // after a first write that keeps the lists
};

BlockPlan PlanOf(size_t n, const Places& places, const std::optional<FlashRange>& switchBlock)
{
    const FlashRange range = RangeOf(g_FlashBlockTable[n]);
    const BlockRoles roles = RolesOf(range, places);
    const bool isSwitch = switchBlock && *switchBlock == range;
    const bool carries = roles.holdsNew || ListBlockCarries(roles);
    // Before the flash names the image's list, its own must stay whole, as must every old place
    // until the last turn. A block where the update leaves the list's bytes as they are keeps it
    // whole by itself.
    const bool keepsList =
        roles.holdsFlashList && switchBlock && !isSwitch && ChangesFlashList(range, places);
    const auto write = [&](WriteTurn turn, bool beforeOlds, bool keepList) {
        const bool held = beforeOlds && (roles.freesOld || keepList);
        return PlannedWrite{n, held ? WriteForm::Held : WriteForm::Final, turn, carries, keepList};
    };
    if (!roles.holdsOld && !roles.IsTables())
        return {BlockPlan::Plain, write(WriteTurn::NewPlaces, false, false), false};
    if (roles.holdsNew && !isSwitch && !keepsList && !roles.startsTable &&
        EndsAtItsFirstWrite(range, places, true)) {
        // No run finds a named new place that holds nothing yet: before the lists the flash names
        // an old place that shows itself freed. It frees an old place, so it goes after every
        // other block of turn 1, and a skipped one stops it.
        PlannedWrite first = write(WriteTurn::OldPlaces, false, false);
        first.endsEarly = true;
        return {BlockPlan::EndsEarly, first, false};
    }
    if (ListsKeptFirst(range, places)) {
        // The data goes there in the first turn, the lists as they were; they switch later.
        PlannedWrite first = write(WriteTurn::NewPlaces, false, false);
        first.form = WriteForm::Held;
        first.keepsLists = true;
        PlannedWrite then = write(WriteTurn::Tables, false, false);
        then.switchesLists = true;
        return {BlockPlan::Early, first, false, then};
    }
    if (isSwitch && EndsAtItsFirstWrite(range, places, false)) {
        // The lists name the new place from the write that puts the data there.
        PlannedWrite first = write(WriteTurn::Tables, false, false);
        first.switchesLists = true;
        return {BlockPlan::Switch, first, false};
    }
    if (roles.holdsNew && !isSwitch) {
        const PlannedWrite first = write(WriteTurn::NewPlaces, true, keepsList);
        return {BlockPlan::Early, first, first.form == WriteForm::Held};
    }
    if (isSwitch) {
        PlannedWrite first = write(WriteTurn::Tables, true, false);
        first.switchesLists = true;
        return {BlockPlan::Switch, first, first.form == WriteForm::Held};
    }
    if (roles.holdsImageList) {
        // Where the flash's list runs into this block too, it must stay whole until the switch.
        const PlannedWrite first = write(WriteTurn::Tables, true, keepsList);
        return {BlockPlan::BeforeSwitch, first, first.form == WriteForm::Held};
    }
    if (roles.IsTables() && !roles.freesOld)
        return {BlockPlan::AfterSwitch, write(WriteTurn::Tables, false, false), false};
    return {BlockPlan::OldOnly, write(WriteTurn::OldPlaces, false, false), false};
}

// A block held for the flash's list alone: it frees no old place and holds no new one, whose
// data a failed rewrite would take from the block.
bool ListOnlyKept(size_t n, const Places& places)
{
    const BlockRoles roles = RolesOf(RangeOf(g_FlashBlockTable[n]), places);
    return !roles.freesOld && !roles.holdsNew;
}

} // namespace

WriteOrder OrderBlockWrites()
{
    const Places places = PlacesToOrder();
    const std::optional<FlashRange> switchBlock = SwitchBlock(places);
    std::array<std::vector<PlannedWrite>, BlockPlan::OldOnly + 1> groups;
    std::vector<PlannedWrite> olds;
    for (size_t n = 0; n < g_FlashBlockTable.size(); ++n) {
        if (g_FlashBlockTable[n].reserved)
            continue;
        const BlockPlan plan = PlanOf(n, places, switchBlock);
        if (plan.group == BlockPlan::OldOnly)
            olds.push_back(plan.first);
        else
            groups[plan.group].push_back(plan.first);
        if (plan.secondWrite && ListOnlyKept(n, places)) {
            // Nothing but the flash's list waits on this write: it goes right after the switch,
            // so that a list which changes in more blocks than one is mixed for one write alone,
            // and before any old place is freed.
            groups[BlockPlan::AfterSwitch].push_back(
                {n, WriteForm::Final, WriteTurn::Tables, plan.first.carries, false});
        } else if (plan.secondWrite) {
            olds.push_back({n, WriteForm::Final, WriteTurn::OldPlaces, plan.first.carries, false});
        }
        if (plan.switchWrite)
            groups[BlockPlan::Switch].push_back(*plan.switchWrite);
    }

    const auto strong = [&](const PlannedWrite& a, const PlannedWrite& b) {
        return MustPrecede(a, b, places, false);
    };
    const auto never = [](const PlannedWrite&, const PlannedWrite&) { return false; };
    // Among the held writes a cycle costs only the block that fails: none of them frees anything.
    groups[BlockPlan::Early] = *InDependencyOrder(groups[BlockPlan::Early], strong, never);

    WriteOrder order;
    for (const std::vector<PlannedWrite>& group : groups)
        order.writes.insert(order.writes.end(), group.begin(), group.end());
    const auto oldsInOrder = LastTurnInOrder(olds, places);
    if (!oldsInOrder)
        order.deadlock = BlockOf(olds.front());
    const std::vector<PlannedWrite>& last = oldsInOrder ? *oldsInOrder : olds;
    order.writes.insert(order.writes.end(), last.begin(), last.end());
    return order;
}

bool HoldsCarriedPlace(FlashRange block)
{
    const Places places = PlacesToOrder();
    return Touches(places.news, block) || ListBlockCarries(RolesOf(block, places));
}

bool SkippedCarriers::Stops(const PlannedWrite& write) const
{
    return first_ && (write.turn != WriteTurn::NewPlaces || Touches(stranded_, BlockOf(write)));
}

void SkippedCarriers::Note(const PlannedWrite& write)
{
    if (!write.carries)
        return;
    const FlashRange block = BlockOf(write);
    if (!first_)
        first_ = g_FlashBlockTable[write.block].address;
    for (const CarryOver& move : MovesToCopy()) {
        if (Touches(SetOf(move.to), block))
            AddRange(stranded_, move.from);
    }
}

RangeSet HeldKeeps(const PlannedWrite& write)
{
    const Places places = PlacesToOrder();
    RangeSet kept = places.freedOlds;
    if (write.keepsFlashList || write.keepsLists)
        AddRange(kept, places.flashList);
    if (write.keepsLists)
        AddRange(kept, places.imageList);
    return Common(kept, SetOf(BlockOf(write)));
}

ByteVector HeldBytesOf(const PlannedWrite& write)
{
    const FlashRange range = BlockOf(write);
    const ByteView image = NewImageAt(range);
    ByteVector bytes(image.begin(), image.end());
    for (const FlashRange& old : HeldKeeps(write))
        WriteBytes(bytes, old.begin - range.begin, CurrentRomAt(old));
    return bytes;
}

RangeSet FreedOldPlaces()
{
    return PlacesToOrder().freedOlds;
}
