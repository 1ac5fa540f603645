// Where carried data stands, and the order of block writes that keeps it where it can be found.
#include "update/flash/carried_data.h"

#include "app/report/log.h"
#include "update/flash/image_buffers.h"
#include "update/flash/write_plan.h"
#include "update/image/tags.h"

#include <algorithm>
#include <array>

std::vector<CarriedData> g_CarriedData;
bool g_bListsWritten;
bool g_bKeepOldPlaces;

namespace {

// What the bytes of a block can tell of an earlier run. Bytes at a place, in a list or in a kept
// range may hold what the flash had before whether or not the block was written; the others
// hold the new image's bytes once it was.
struct Layout {
    RangeSet oldPlaces;
    RangeSet newPlaces;
    RangeSet lists;
    RangeSet kept;
    RangeSet heldBytes; // old places and lists: a held write leaves them as they were
    RangeSet silent;    // all of these
};

bool AllErased(ByteView bytes)
{
    return std::ranges::all_of(bytes, [](uint8_t b) { return b == kErasedFlashByte; });
}

bool FlashEqualsImage(const RangeSet& ranges)
{
    return std::ranges::all_of(ranges, [](FlashRange range) {
        return std::ranges::equal(CurrentRomAt(range), NewImageAt(range));
    });
}

std::vector<FlashRange> BlocksOf(FlashRange place)
{
    std::vector<FlashRange> blocks;
    for (const FlashBlockEntry& block : g_FlashBlockTable) {
        if (Touches(SetOf(place), RangeOf(block)))
            blocks.push_back(RangeOf(block));
    }
    return blocks;
}

// A power loss leaves the block that was being written erased.
bool IsErased(FlashRange block)
{
    return AllErased(CurrentRomAt(block)) && !AllErased(NewImageAt(block));
}

// Nothing when every byte of the block lies where the flash may keep what it had.
std::optional<bool> ShowsImage(FlashRange block, const Layout& layout)
{
    const RangeSet witness = Without(SetOf(block), layout.silent);
    if (witness.empty())
        return std::nullopt;
    return FlashEqualsImage(witness);
}

// A block that may go out in the held form: it holds a new place or a list, or starts the
// version table.
bool MayBeHeld(FlashRange block, const Layout& layout)
{
    return Touches(layout.newPlaces, block) || Touches(layout.lists, block) ||
           StartsWithBvdtSig(NewImageAt(block));
}

// Where a new place lies on bytes that a held write keeps, only the block's final write puts the
// data there. The data's copy at its old place, outside every new place, stays until its own
// block is freed, so where the two agree at each such byte of the block, the block went out as it
// ends. Bytes that cannot be compared prove nothing either way.
bool HeldBytesShowTheCopy(FlashRange block, const CarriedData& move, const Layout& layout)
{
    const FlashRange from = move.places.from;
    const FlashRange to = move.places.to;
    const auto shifted = [](FlashRange range, uint64_t oldBase, uint64_t newBase) {
        return RangeAt(range.begin - oldBase + newBase, SizeOf(range));
    };
    RangeSet sources;
    for (const FlashRange& held : Common(Common(layout.heldBytes, SetOf(block)), SetOf(to)))
        AddRange(sources, shifted(held, to.begin, from.begin));
    sources = Without(Without(sources, layout.newPlaces), layout.kept);
    return !sources.empty() && std::ranges::all_of(sources, [&](FlashRange source) {
        return std::ranges::equal(CurrentRomAt(source),
                                  CurrentRomAt(shifted(source, from.begin, to.begin)));
    });
}

// The block went out as it ends: some move's data stands where its held form would keep other
// bytes.
bool ShowsACopy(FlashRange block, const Layout& layout)
{
    return !IsErased(block) && std::ranges::any_of(g_CarriedData, [&](const CarriedData& move) {
        return HeldBytesShowTheCopy(block, move, layout);
    });
}

// What an earlier run has left at an old place, block by block.
struct OldPlaceState {
    bool erased = false;     // a block is erased, as a write cut off by a power loss leaves it
    bool asImage = false;    // a block holds the new image's bytes at the old place
    bool shownFinal = false; // a block that is never held shows the new image
    bool shownImage = false; // a block shows its write: the new image, or another move's copy
};

// Only the old place's own bytes can tell a freed block from one not yet written: the rest of a
// block may be the same in both builds.
OldPlaceState StateOf(FlashRange oldPlace, const Layout& layout)
{
    OldPlaceState state;
    for (const FlashRange block : BlocksOf(oldPlace)) {
        if (IsErased(block)) {
            state.erased = true;
            continue;
        }
        const RangeSet part =
            Without(Without(Common(SetOf(block), SetOf(oldPlace)), layout.newPlaces), layout.kept);
        state.asImage |= !part.empty() && FlashEqualsImage(part);
        const bool shown = ShowsImage(block, layout) == true;
        state.shownImage |= shown || ShowsACopy(block, layout);
        state.shownFinal |= shown && !MayBeHeld(block, layout);
    }
    return state;
}

// Whether an earlier run got as far as a turn: every block of it that can show it does.
struct Progress {
    bool plainWritten;  // the blocks that hold nothing carried
    bool tablesWritten; // the lists, or the start of the version table
};

Progress ProgressOf(const Layout& layout)
{
    Progress progress{true, g_bListsWritten};
    bool tablesShown = true;
    for (const FlashBlockEntry& entry : g_FlashBlockTable) {
        const FlashRange block = RangeOf(entry);
        const bool startsTable = StartsWithBvdtSig(NewImageAt(block));
        const bool plain = !Touches(layout.heldBytes, block) && !startsTable;
        const std::optional<bool> shown = ShowsImage(block, layout);
        if (plain && shown == false)
            progress.plainWritten = false;
        if (startsTable && shown == false)
            tablesShown = false;
    }
    progress.tablesWritten = progress.tablesWritten || tablesShown;
    return progress;
}

// A held write leaves old places as they were, so where they show the new image, the block went
// out as it ends. Its new places then hold carried data rather than the image's bytes; where they
// hold the image's, the old places may simply equal it in both builds.
bool OldPlacesShowImage(FlashRange block, const Layout& layout)
{
    const RangeSet part =
        Without(Without(Common(layout.oldPlaces, SetOf(block)), layout.newPlaces), layout.kept);
    const RangeSet news = Common(layout.newPlaces, SetOf(block));
    return !part.empty() && FlashEqualsImage(part) && (news.empty() || !FlashEqualsImage(news));
}

// A block without witness bytes counts when its old places show the new image, or when it holds
// only new places and kept bytes: it goes out with the blocks that hold nothing carried, so those
// vouch for it.
bool IsWritten(FlashRange block, const Layout& layout, const Progress& progress)
{
    if (IsErased(block))
        return false;
    if (const std::optional<bool> shown = ShowsImage(block, layout))
        return *shown;
    return OldPlacesShowImage(block, layout) ||
           (!Touches(layout.heldBytes, block) && progress.plainWritten);
}

// An area that begins with its tag takes it along: a new place without it holds no copy yet.
bool TagMissingAtNewPlace(const CarriedData& move)
{
    const ByteView from = CurrentRomAt(move.places.from);
    const ByteView to = CurrentRomAt(move.places.to);
    const std::string& tag = move.places.tag;
    return move.tagged && !tag.empty() && HasTag(from, 0, tag) && !HasTag(to, 0, tag);
}

// The area's tag has gone from its old place to its new one: the data went with it.
bool TagHasMoved(const CarriedData& move)
{
    const std::string& tag = move.places.tag;
    return move.tagged && !tag.empty() && HasTag(CurrentRomAt(move.places.to), 0, tag) &&
           !HasTag(CurrentRomAt(move.places.from), 0, tag);
}

// The old place agrees with the new one at every byte that the new place does not cover. Those
// include bytes that a held write of the new place would leave as they were.
bool PartCopied(const CarriedData& move)
{
    const FlashRange from = move.places.from;
    const FlashRange to = move.places.to;
    const RangeSet rest = Without(SetOf(from), SetOf(to));
    return !rest.empty() && std::ranges::all_of(rest, [&](FlashRange part) {
        const FlashRange copy = RangeAt(part.begin - from.begin + to.begin, SizeOf(part));
        return std::ranges::equal(CurrentRomAt(part), CurrentRomAt(copy));
    });
}

// Some block's part of the old place agrees with the new place, so the copy was made, and every
// block's part that does not lies under other moves' new places, whose data may have been written
// over it since.
bool SomeBlockCopied(const CarriedData& move)
{
    const FlashRange from = move.places.from;
    const FlashRange to = move.places.to;
    RangeSet others;
    for (const CarriedData& other : g_CarriedData) {
        if (&other != &move)
            AddRange(others, other.places.to);
    }
    bool copied = false;
    for (const FlashRange block : BlocksOf(from)) {
        const FlashRange part{std::max(block.begin, from.begin), std::min(block.end, from.end)};
        const FlashRange copy = RangeAt(part.begin - from.begin + to.begin, SizeOf(part));
        if (std::ranges::equal(CurrentRomAt(part), CurrentRomAt(copy)))
            copied = true;
        else if (!Covers(others, part))
            return false;
    }
    return copied;
}

CarrySource Judge(const CarriedData& move, const Layout& layout, const Progress& progress)
{
    const FlashRange from = move.places.from;
    const FlashRange to = move.places.to;
    // The copy is made, or makes no difference.
    if (std::ranges::equal(CurrentRomAt(from), CurrentRomAt(to)))
        return CarrySource::OldPlace;
    const OldPlaceState old = StateOf(from, layout);
    // A block where the new place lies on the old one goes out once, as it ends: its part of the
    // old place shows that it was written when nothing else in it can, and the rest must agree.
    const auto freedHere = [&](FlashRange block) {
        const RangeSet part =
            Without(Without(Common(SetOf(block), SetOf(from)), layout.newPlaces), layout.kept);
        return Touches(SetOf(from), to) && Touches(SetOf(from), block) && !part.empty() &&
               FlashEqualsImage(part) && ShowsImage(block, layout) != false;
    };
    const auto shownFinal = [&](FlashRange block) {
        return !IsErased(block) && HeldBytesShowTheCopy(block, move, layout);
    };
    const auto written = [&](FlashRange block) {
        return IsWritten(block, layout, progress) || freedHere(block) || shownFinal(block);
    };
    const bool newWritten =
        std::ranges::all_of(BlocksOf(to), written) && !TagMissingAtNewPlace(move);
    // A held write goes out before its block's final one: a new place that lies on held bytes
    // may be whole only in a block whose copy shows, and the copy may be the one that is spoilt.
    const bool waits = Touches(layout.heldBytes, to);
    // Where the new place lies on the old one, the old place may show nothing of its own. A held
    // write keeps the old place and its tag, so only the final write of its first block, which
    // comes after every write that the new place waits for, takes the tag away.
    if (TagHasMoved(move) && std::ranges::none_of(BlocksOf(to), IsErased) &&
        (newWritten || old.erased || old.asImage || old.shownImage))
        return CarrySource::NewPlace;
    // Old places are freed only once the new places and the tables are written, so without a
    // new place written, what looks freed is the data itself.
    if (old.erased || old.asImage || (progress.tablesWritten && old.shownFinal)) {
        if (newWritten)
            return CarrySource::NewPlace;
        // A block of the old place was cut off once the new place should hold the data.
        return old.erased && progress.tablesWritten ? CarrySource::Neither : CarrySource::OldPlace;
    }
    // Where the new place lies on the old one, the final write of their block overwrites part of
    // the old place; the rest still holds the data, and so does the new place, once written.
    if (Touches(SetOf(from), to) && newWritten && PartCopied(move))
        return CarrySource::NewPlace;
    // A new place that no held write can stand on is whole once written. Where part of the old
    // place still agrees with it, it holds the data, and the rest of the old place, under other
    // moves' new places, was written over by a write that the fault spoilt before it could show.
    if (!Touches(SetOf(from), to) && newWritten && !waits && SomeBlockCopied(move))
        return CarrySource::NewPlace;
    // Once the lists are written, a new place that no held write waits for holds its data. An
    // old place that differs from it, and whose blocks show no write, holds something else.
    if (g_bListsWritten && !move.tagged && !waits && newWritten && !old.shownImage)
        return CarrySource::Firmware;
    // A held write that went wrong has spoilt the old place after the new one was written.
    if (old.shownImage && newWritten && progress.plainWritten && !waits)
        return CarrySource::NewPlace;
    return CarrySource::OldPlace;
}

constexpr const char* kSourceNames[] = {"old place", "new place", "neither place", "firmware's"};

// The old places are the firmware's private regions, which it keeps, but what stands there is
// what the judgement is about.
Layout LayoutOf(const RangeSet& kept)
{
    Layout layout{.kept = kept};
    for (const CarriedData& move : g_CarriedData)
        RemoveRange(layout.kept, move.places.from);
    for (const CarriedData& move : g_CarriedData) {
        AddRange(layout.newPlaces, move.places.to);
        AddRange(layout.oldPlaces, move.places.from);
        AddRange(layout.heldBytes, move.places.from);
    }
    AddRange(layout.lists, g_FlashPrivateRegionTable);
    if (const auto table = FindPrivateRegionTable(NewImageAt(WholePart())))
        AddRange(layout.lists, RangeAt(g_dwRomBase + table->begin, SizeOf(*table)));
    for (const FlashRange& list : layout.lists)
        AddRange(layout.heldBytes, list);
    layout.silent = layout.heldBytes;
    for (const RangeSet* set : {&layout.newPlaces, &layout.kept}) {
        for (const FlashRange& range : *set)
            AddRange(layout.silent, range);
    }
    return layout;
}

} // namespace

void JudgeCarriedData(const std::vector<CarryOver>& privateMoves,
                      const std::vector<CarryOver>& taggedMoves, const RangeSet& kept)
{
    g_CarriedData.clear();
    // A place that stays holds the flash's own bytes whether or not its block was written.
    RangeSet silent = kept;
    for (const auto& [moves, tagged] : {std::pair{&privateMoves, false}, {&taggedMoves, true}}) {
        for (const CarryOver& move : *moves) {
            if (move.from != move.to)
                g_CarriedData.push_back({move, tagged});
            else
                AddRange(silent, move.from);
        }
    }
    const Layout layout = LayoutOf(silent);
    const Progress progress = ProgressOf(layout);
    for (CarriedData& move : g_CarriedData) {
        move.source = Judge(move, layout, progress);
        LogToFile("Carried data at %08X, size %X, for %08X: from the %s\n",
                  static_cast<uint32_t>(move.places.from.begin), SizeOf(move.places.from),
                  static_cast<uint32_t>(move.places.to.begin),
                  kSourceNames[static_cast<int>(move.source)]);
    }
}

void CopyPlacesThatStay(bool tagged)
{
    const auto stay = [](FlashRange place) {
        WriteBytes(NewImageAt(place), 0, CurrentRomAt(place));
    };
    const std::vector<CarryOver> layout = tagged ? g_LoadedImage.regionMoves : PrivateRegionMoves();
    for (const CarryOver& move : layout) {
        if (move.from == move.to)
            stay(move.from);
    }
    for (const CarriedData& move : g_CarriedData) {
        if (move.tagged != tagged)
            continue;
        if (move.source == CarrySource::NewPlace || move.source == CarrySource::Firmware)
            stay(move.places.to);
        if (move.source == CarrySource::Firmware ||
            (move.source == CarrySource::OldPlace && !tagged && g_bKeepOldPlaces))
            stay(move.places.from);
    }
}

std::vector<CarryOver> MovesToCopy()
{
    std::vector<CarryOver> moves;
    for (const CarriedData& move : g_CarriedData) {
        if (move.source == CarrySource::OldPlace)
            moves.push_back(move.places);
    }
    return moves;
}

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
    FlashRange imageList;
    FlashRange flashList;
    // Once the lists are switched, a later run finds a private region's old place only where the
    // firmware names it.
    bool oldPlacesUnnamed = false;
};

// The lists say where private regions are only while one of them moves, and only if the flash
// will name the new places.
Places PlacesToOrder()
{
    Places places{.moves = MovesToCopy()};
    for (const CarryOver& move : places.moves) {
        AddRange(places.olds, move.from);
        AddRange(places.news, move.to);
    }
    places.freedOlds = Common(places.olds, RangesToWrite());
    places.oldPlacesUnnamed = g_FwPrivateRegions.empty();
    const bool listsMatter =
        !g_bKeepOldPlaces && std::ranges::any_of(g_CarriedData, [](const CarriedData& move) {
            return !move.tagged && move.source == CarrySource::OldPlace;
        });
    if (listsMatter) {
        places.imageList = NewPrivateRegionTable();
        places.flashList = g_FlashPrivateRegionTable;
    }
    return places;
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

// The write after which the flash names the image's list: that of the image's list when it lies
// in front of the flash's, which is found first from then on, and that of the flash's otherwise,
// which takes the old list away.
std::optional<FlashRange> SwitchBlock(const Places& places)
{
    if (IsEmpty(places.imageList))
        return std::nullopt;
    const bool imageFirst =
        IsEmpty(places.flashList) || places.imageList.begin < places.flashList.begin;
    const uint64_t address = imageFirst ? places.imageList.begin : places.flashList.begin;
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

// Every block of the move's new place but `block` holds its part whole after turn 1, and a later
// run can tell it written: none of them is a tables block. One that holds no old place goes out
// once, as it ends, and is told written as any such block is. One that does goes out held first,
// in the first part of turn 1; it must have no new place on an old one, which would make it end
// early itself, its part of the new place must lie clear of old places, and the block must have
// bytes that show its write.
bool WholeBefore(const CarryOver& move, FlashRange block, const Places& places)
{
    RangeSet silent = HeldRanges(places);
    for (const FlashRange& range : places.news)
        AddRange(silent, range);
    return std::ranges::all_of(g_FlashBlockTable, [&](const FlashBlockEntry& entry) {
        const FlashRange other = RangeOf(entry);
        if (other == block || !Touches(SetOf(move.to), other))
            return true;
        if (IsTablesBlock(other, places))
            return false;
        if (!Touches(places.olds, other))
            return true;
        const RangeSet witness = Without(Common(SetOf(other), RangesToWrite()), silent);
        const RangeSet part = Common(SetOf(move.to), SetOf(other));
        return Common(places.news, Common(places.olds, SetOf(other))).empty() &&
               Common(part, places.olds).empty() && !witness.empty();
    });
}

// A later run can tell this block written as it ends where a new place lies on an old place here:
// the data's copy at its own old place, outside every new place and in a block freed only in the
// last turn, stands where a held write would keep other bytes.
bool ShowsItsCopy(FlashRange block, const Places& places)
{
    const RangeSet held = HeldRanges(places);
    return std::ranges::any_of(places.moves, [&](const CarryOver& move) {
        RangeSet sources;
        for (const FlashRange& part : Common(Common(held, SetOf(block)), SetOf(move.to)))
            AddRange(sources, RangeAt(part.begin - move.to.begin + move.from.begin, SizeOf(part)));
        sources = Without(sources, places.news);
        return std::ranges::any_of(sources, [&](FlashRange source) {
            return std::ranges::none_of(
                BlocksOf(source), [&](FlashRange other) { return Touches(places.news, other); });
        });
    });
}

// A block where a new place lies on an old place that the block frees, the move's own or another's,
// cannot carry that data in a held write, which keeps the old place. It goes out once, as it ends,
// where that is safe: every move whose old place it frees has its two places meet in this block
// alone, if they meet, and the rest of its new place whole before. Written before the switch, it
// must also show each of those old places freed, for the flash still names them: by bytes outside
// every new place, or by a copy.
bool EndsAtItsFirstWrite(FlashRange block, const Places& places, bool beforeSwitch)
{
    const RangeSet freedHere = Common(places.freedOlds, SetOf(block));
    if (Common(places.news, freedHere).empty())
        return false;
    const bool copyShown = beforeSwitch && ShowsItsCopy(block, places);
    const RangeSet held = HeldRanges(places);
    return std::ranges::all_of(places.moves, [&](const CarryOver& move) {
        if (!Touches(Common(freedHere, SetOf(move.from)), block))
            return true;
        const RangeSet overlap = Common(SetOf(move.from), SetOf(move.to));
        const RangeSet shown = Without(Common(SetOf(move.from), SetOf(block)), places.news);
        // A copy shows the old place freed, and the new place is told whole where no held write
        // can stand on it, or where it lies on its own old place, whose rest then agrees with it.
        const bool overlaps = Touches(SetOf(move.from), move.to);
        const bool copyTells = copyShown && (overlaps || !Touches(held, move.to));
        return Without(overlap, SetOf(block)).empty() &&
               (!beforeSwitch || !shown.empty() || copyTells) && WholeBefore(move, block, places);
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

// The writes of one block, and where they go.
struct BlockPlan {
    enum Group { Plain, Early, EndsEarly, BeforeSwitch, Switch, AfterSwitch, OldOnly } group;
    PlannedWrite first;
    bool secondWrite;                        // as it ends, in the last turn
    std::optional<PlannedWrite> switchWrite; // after a first write that keeps the lists
};

// A move with its new place in the block and its old place where another new place lies: that
// block goes out in the first turn, and its old place must have a copy before.
bool NewPlaceWaitedOn(FlashRange block, const Places& places)
{
    return std::ranges::any_of(places.moves, [&](const CarryOver& move) {
        return Touches(SetOf(move.to), block) &&
               std::ranges::any_of(BlocksOf(move.from), [&](FlashRange other) {
                   return other != block && Touches(places.news, other);
               });
    });
}

BlockPlan PlanOf(size_t n, const Places& places, const std::optional<FlashRange>& switchBlock)
{
    const FlashRange range = RangeOf(g_FlashBlockTable[n]);
    const BlockRoles roles = RolesOf(range, places);
    const bool isSwitch = switchBlock && *switchBlock == range;
    const bool carries = roles.holdsNew || roles.holdsImageList || roles.holdsFlashList;
    // Before the flash names the image's list, its own must stay whole, as must every old place
    // until the last turn.
    const bool keepsList = roles.holdsFlashList && switchBlock && !isSwitch;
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
    if (isSwitch && roles.holdsNew && !roles.freesOld && NewPlaceWaitedOn(range, places)) {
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
        const PlannedWrite first = write(WriteTurn::Tables, true, false);
        return {BlockPlan::BeforeSwitch, first, first.form == WriteForm::Held};
    }
    if (roles.IsTables() && !roles.freesOld)
        return {BlockPlan::AfterSwitch, write(WriteTurn::Tables, false, false), false};
    return {BlockPlan::OldOnly, write(WriteTurn::OldPlaces, false, false), false};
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
        if (plan.secondWrite) {
            olds.push_back({n, WriteForm::Final, WriteTurn::OldPlaces, plan.first.carries, false});
        }
        if (plan.switchWrite)
            groups[BlockPlan::Switch].push_back(*plan.switchWrite);
    }

    const auto strong = [&](const PlannedWrite& a, const PlannedWrite& b) {
        return MustPrecede(a, b, places, false);
    };
    const auto weak = [&](const PlannedWrite& a, const PlannedWrite& b) {
        return MustPrecede(a, b, places, true);
    };
    const auto never = [](const PlannedWrite&, const PlannedWrite&) { return false; };
    // Among the held writes a cycle costs only the block that fails: none of them frees anything.
    groups[BlockPlan::Early] = *InDependencyOrder(groups[BlockPlan::Early], strong, never);

    WriteOrder order;
    for (const std::vector<PlannedWrite>& group : groups)
        order.writes.insert(order.writes.end(), group.begin(), group.end());
    const auto once = [&](const PlannedWrite& a, const PlannedWrite& b) {
        return MustPrecedeOnceSwitched(a, b, places);
    };
    const auto oldsInOrder = InDependencyOrder(olds, once, weak);
    if (!oldsInOrder)
        order.deadlock = BlockOf(olds.front());
    const std::vector<PlannedWrite>& last = oldsInOrder ? *oldsInOrder : olds;
    order.writes.insert(order.writes.end(), last.begin(), last.end());
    return order;
}

bool HoldsCarriedPlace(FlashRange block)
{
    const Places places = PlacesToOrder();
    return Touches(places.news, block) || Touches(SetOf(places.imageList), block) ||
           Touches(SetOf(places.flashList), block);
}

ByteVector HeldBytesOf(const PlannedWrite& write)
{
    const FlashBlockEntry& block = g_FlashBlockTable[write.block];
    const FlashRange range = RangeOf(block);
    const ByteView image = NewImageAt(range);
    ByteVector bytes(image.begin(), image.end());
    const Places places = PlacesToOrder();
    RangeSet kept = places.freedOlds;
    if (write.keepsFlashList || write.keepsLists)
        AddRange(kept, places.flashList);
    if (write.keepsLists)
        AddRange(kept, places.imageList);
    for (const FlashRange& old : Common(kept, SetOf(range)))
        WriteBytes(bytes, old.begin - range.begin, CurrentRomAt(old));
    return bytes;
}
