// Where carried data stands when an update begins, judged from what the flash holds.
#include "update/flash/carried_data.h"

#include "app/config/options.h"
#include "app/report/log.h"
#include "update/flash/image_buffers.h"
#include "update/flash/write_plan.h"
#include "update/image/smbios_area.h"
#include "update/image/tags.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

std::vector<CarriedData> g_CarriedData;
bool g_bListsWritten;
bool g_bKeepOldPlaces;

namespace {

// The old places are taken from the flash's own list, found whole, while it is not the image's.
// Where the list is lost, or the image's while the firmware names other places, they are the
// firmware's. Where the flash holds the image's list and the firmware names none, no region moves.
bool FlashShowsItsOwnList()
{
    return g_pOldPrivateRegions != &g_FwPrivateRegions;
}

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

// Whether the last turn, which frees private regions' old places, may have begun. Not while the
// flash shows its own list, where each list lies in a block of its own: a list that runs into a
// second block may be half the image's and still read as the flash's own, while the last turn
// writes that block.
bool LastTurnMayHaveBegun(const Layout& layout)
{
    return g_bListsWritten || !FlashShowsItsOwnList() ||
           std::ranges::any_of(layout.lists,
                               [](FlashRange list) { return BlocksHolding(list).size() > 1; });
}

bool FlashEqualsImage(const RangeSet& ranges)
{
    return std::ranges::all_of(ranges, [](FlashRange range) {
        return std::ranges::equal(CurrentRomAt(range), NewImageAt(range));
    });
}

// A write that fails its read-back for good leaves the block as written but for a few bytes. Only
// where many bytes are compared can a few that differ show such a write: in a short place, data
// may well differ from the image in as few.
constexpr size_t kMostSpoiltBytes = 4;
constexpr size_t kFewestBytesToTellSpoilt = 64;

// Bytes of a place outside the part read as none, and then nothing is compared.
struct Difference {
    size_t compared = 0;
    size_t differing = 0;
    bool unreadable = false;

    void Add(ByteView a, ByteView b)
    {
        unreadable |= a.size() != b.size() || a.empty();
        if (unreadable)
            return;
        compared += a.size();
        for (size_t i = 0; i < a.size(); ++i)
            differing += a[i] != b[i];
    }
    bool LooksSpoilt() const { return LooksWritten() && differing > 0; }
    // Written whole, or spoilt by a write that failed its read-back for good.
    bool LooksWritten() const
    {
        return !unreadable && compared >= kFewestBytesToTellSpoilt && differing <= kMostSpoiltBytes;
    }
};

// The bytes hold the new image but for a few, as such a write leaves them.
bool FlashSpoiltImage(const RangeSet& ranges)
{
    Difference difference;
    for (const FlashRange& range : ranges)
        difference.Add(CurrentRomAt(range), NewImageAt(range));
    return difference.LooksSpoilt();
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

// The bytes at the same offset of the move's other place: a copy stands at the offset that its
// data had at the old place.
FlashRange AtNewPlace(FlashRange range, const CarryOver& places)
{
    return RangeAt(range.begin - places.from.begin + places.to.begin, SizeOf(range));
}

FlashRange AtOldPlace(FlashRange range, const CarryOver& places)
{
    return RangeAt(range.begin - places.to.begin + places.from.begin, SizeOf(range));
}

// Where a new place lies on bytes that a held write keeps, only the block's final write puts the
// data there. The data's copy at its old place, outside every new place, stays until its own
// block is freed, so where the two agree at each such byte of the block, the block went out as it
// ends. Bytes that cannot be compared prove nothing either way. The two agree as well where the
// data equals what the held form keeps, as the bytes of an empty store or of data that repeats at
// the distance of the move do: only an area's tag, gone from the old place, makes it a sign.
bool HeldBytesShowTheCopy(FlashRange block, const CarriedData& move, const Layout& layout)
{
    const CarryOver& places = move.places;
    RangeSet sources;
    for (const FlashRange& part : Common(Common(layout.heldBytes, SetOf(block)), SetOf(places.to)))
        AddRange(sources, AtOldPlace(part, places));
    sources = Without(Without(sources, layout.newPlaces), layout.kept);
    return !sources.empty() && std::ranges::all_of(sources, [&](FlashRange source) {
        return std::ranges::equal(CurrentRomAt(source), CurrentRomAt(AtNewPlace(source, places)));
    });
}

// The bytes of a place that hold data: an old place's whole, or the start of a new place that is
// larger than the old one.
FlashRange DataPartOf(const CarryOver& places, FlashRange place)
{
    return RangeAt(place.begin, std::min(SizeOf(places.from), SizeOf(places.to)));
}

// The new place holds the old place's data but for a few bytes: the copy was made, and a write
// that went wrong spoilt it. Bytes of the old place in `overwritten` no longer hold the data, and
// are not compared.
bool SpoiltCopy(const CarryOver& places, const RangeSet& overwritten = {})
{
    Difference difference;
    for (const FlashRange& part : Without(SetOf(DataPartOf(places, places.from)), overwritten)) {
        difference.Add(CurrentRomAt(part), CurrentRomAt(AtNewPlace(part, places)));
    }
    return difference.LooksSpoilt();
}

// Where another move's new place lies on this old place, a held write keeps this old place and
// only the block's final write, which frees it, puts the other data there. So where, in a block,
// those bytes hold the other move's data, as its old place still has it, and no longer this move's,
// as the copy at its new place has it, the old place was freed there. Bytes of one value prove
// nothing: empty stores agree with each other.
bool OverwrittenInBlock(const CarriedData& move, FlashRange block)
{
    const CarryOver& places = move.places;
    const RangeSet data = Common(SetOf(DataPartOf(places, places.from)), SetOf(block));
    bool differs = false;
    bool evidence = false;
    for (const CarriedData& other : g_CarriedData) {
        if (&other == &move)
            continue;
        const CarryOver& over = other.places;
        const RangeSet parts =
            Without(Common(data, SetOf(DataPartOf(over, over.to))), SetOf(over.from));
        for (const FlashRange& part : parts) {
            const ByteView here = CurrentRomAt(part);
            const ByteView theirs = CurrentRomAt(AtOldPlace(part, over));
            const ByteView ours = CurrentRomAt(AtNewPlace(part, places));
            if (!std::ranges::equal(here, theirs))
                return false;
            differs |= !std::ranges::equal(here, ours);
            evidence |= std::ranges::any_of(here, [&](uint8_t b) { return b != here.front(); });
        }
    }
    return differs && evidence;
}

bool OverwrittenByAnother(const CarriedData& move)
{
    return std::ranges::any_of(BlocksHolding(move.places.from),
                               [&](FlashRange block) { return OverwrittenInBlock(move, block); });
}

// The copy at the new place is spoilt, and the old place still holds the data: every byte where
// the two differ lies in a block of the old place that no write has reached. Such a block holds
// nothing that is ever written held, and is not erased: its final write would have freed the old
// place, and the byte would be the new image's. Where the two agree only on the image's bytes, a
// spoilt write that freed the old place leaves the same bytes, and nothing tells them apart.
bool CopySpoiltOverWholeData(const CarriedData& move, const Layout& layout)
{
    const CarryOver& places = move.places;
    if (Touches(SetOf(places.from), places.to) || !SpoiltCopy(places))
        return false;
    const FlashRange data = DataPartOf(places, places.from);
    const ByteView old = CurrentRomAt(data);
    const ByteView image = NewImageAt(data);
    const ByteView copy = CurrentRomAt(DataPartOf(places, places.to));
    bool asImage = true;
    for (size_t i = 0; i < old.size(); ++i) {
        if (old[i] == copy[i]) {
            asImage &= old[i] == image[i];
            continue;
        }
        const std::vector<FlashRange> blocks = BlocksHolding(RangeAt(data.begin + i, 1));
        if (blocks.empty() || old[i] == image[i] || IsErased(blocks.front()) ||
            MayBeHeld(blocks.front(), layout))
            return false;
    }
    return !asImage;
}

// What an earlier run has left at an old place, block by block.
struct OldPlaceState {
    bool erased = false;     // a block is erased, as a write cut off by a power loss leaves it
    bool asImage = false;    // a block holds the new image's bytes at the old place
    bool shownFinal = false; // a block that is never held shows the new image
    bool shownImage = false; // a block shows the new image
    bool spoilt = false;     // a block holds the new image at the old place but for a few bytes
};

// Whether an earlier run got as far as a turn: every block of it that can show it does.
struct Progress {
    bool plainWritten;  // the blocks that hold nothing carried
    bool tablesWritten; // the lists, or the start of the version table
    bool mayHaveFreed;  // a write that frees an old place may have gone out
};

// The bytes that a write may leave other than the image file has them, though it went out: the
// flash's SMBIOS records, which are put back into the image after the judgement.
RangeSet PutBackLater()
{
    RangeSet ranges;
    if (!g_ArgOptions.bPreserveSmbios)
        return ranges;
    if (const auto area = FindSmbiosArea(CurrentRomAt(WholePart()))) {
        AddRange(ranges, RangeAt(g_dwRomBase + area->start - kSmbiosTagSize,
                                 kSmbiosTagSize + area->records.size() + 1));
    }
    return ranges;
}

// A block of a new place that holds no old place and no list goes out once, in the first turn,
// before every write that frees an old place, whatever the flash holds. Where its part of the new
// place does not hold the data, while part of the old place still does, it did not go out. That
// part lies outside every new place and kept range, and does not show the new image, but for as
// few bytes as a spoilt write leaves wrong, so no write has freed it. Its block is not erased, as
// a power loss on the write that frees it leaves it, and holds no list: a held write of such a
// block, which may spoil the old place, may come after the first freeing.
bool CopyMissing(FlashRange block, const Layout& layout)
{
    return std::ranges::any_of(g_CarriedData, [&](const CarriedData& move) {
        const CarryOver& places = move.places;
        RangeSet sources;
        for (const FlashRange& part : Common(SetOf(block), SetOf(DataPartOf(places, places.to))))
            AddRange(sources, AtOldPlace(part, places));
        sources = Without(Without(sources, layout.newPlaces), layout.kept);
        return std::ranges::any_of(BlocksHolding(places.from), [&](FlashRange oldBlock) {
            if (IsErased(oldBlock) || Touches(layout.lists, oldBlock))
                return false;
            Difference copied;
            Difference freed;
            for (const FlashRange& piece : Common(sources, SetOf(oldBlock))) {
                copied.Add(CurrentRomAt(AtNewPlace(piece, places)), CurrentRomAt(piece));
                freed.Add(CurrentRomAt(piece), NewImageAt(piece));
            }
            return !copied.unreadable && copied.differing > 0 && !freed.unreadable &&
                   freed.differing > kMostSpoiltBytes;
        });
    });
}

// A run stops at the first write that fails, and should the firmware skip a block that holds a new
// place, no write after the first turn follows, but for the held rewrites of blocks that ended
// early. So where such a block, one that goes out before every write that frees an old place,
// shows by its own bytes or by its copy that it did not go out, or went out spoilt, no old place
// has been freed: what looks freed at one is what the old build holds there, as an erased store
// that the new image leaves erased does. Which blocks hold a list or a place is known only while
// the order of a first run can be rebuilt (`orderKnown`) and the flash shows its own list: once
// the lists are switched, a block that held the flash's list, or a region's old place that no
// list names any more, went out held and may read as one that holds neither, and a switch block
// that a power loss erased takes the flash's list with it. A list half switched that still reads
// as the flash's own stands where it stood.
bool MayHaveFreed(const Layout& layout, bool orderKnown)
{
    if (!orderKnown || g_bListsWritten || !FlashShowsItsOwnList())
        return true;
    const RangeSet later = PutBackLater();
    return std::ranges::none_of(g_FlashBlockTable, [&](const FlashBlockEntry& entry) {
        const FlashRange block = RangeOf(entry);
        return !entry.reserved && Touches(layout.newPlaces, block) &&
               !Touches(layout.heldBytes, block) && !Touches(later, block) &&
               (ShowsImage(block, layout) == false || CopyMissing(block, layout));
    });
}

Progress ProgressOf(const Layout& layout, bool orderKnown)
{
    Progress progress{true, g_bListsWritten, MayHaveFreed(layout, orderKnown)};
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

// Only the old place's own bytes can tell a freed block from one not yet written: the rest of a
// block may be the same in both builds. A block that holds old places and nothing that turn 1 or
// 2 writes goes out only after the lists; while they are not written, a private region's block
// that is empty is what the old build had there, as a store that holds nothing is, and bytes
// that equal the new image's may be an old build's that has the same bytes there. So may a block
// that shows the image. A held write that a power loss cuts off erases the old place in its block;
// nothing else touches an old place before the first write that frees one.
OldPlaceState StateOf(FlashRange oldPlace, const Layout& layout, bool lastTurnBegun,
                      const Progress& progress)
{
    OldPlaceState state;
    for (const FlashRange block : BlocksHolding(oldPlace)) {
        if (IsErased(block) &&
            ((lastTurnBegun && progress.mayHaveFreed) || MayBeHeld(block, layout))) {
            state.erased = true;
            continue;
        }
        const RangeSet part =
            Without(Without(Common(SetOf(block), SetOf(oldPlace)), layout.newPlaces), layout.kept);
        const bool mayBeFreed =
            progress.mayHaveFreed &&
            (lastTurnBegun || LastTurnMayHaveBegun(layout) || MayBeHeld(block, layout));
        state.asImage |= mayBeFreed && !part.empty() && FlashEqualsImage(part);
        state.spoilt |= mayBeFreed && FlashSpoiltImage(part);
        const bool shown = ShowsImage(block, layout) == true;
        state.shownImage |= shown;
        state.shownFinal |= shown && !MayBeHeld(block, layout) && progress.mayHaveFreed &&
                            (lastTurnBegun || LastTurnMayHaveBegun(layout));
    }
    return state;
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
// vouch for it. Carried data may be FFh throughout, as an empty store is, and then such a block
// looks erased once written. The lists vouch for it, as they go out after every block of the
// first turn, and a power loss would have ended the run before them.
bool IsWritten(FlashRange block, const Layout& layout, const Progress& progress)
{
    const std::optional<bool> shown = ShowsImage(block, layout);
    if (IsErased(block))
        return g_bListsWritten && !Touches(layout.heldBytes, block) && shown != false;
    if (shown)
        return *shown;
    return (progress.mayHaveFreed && OldPlacesShowImage(block, layout)) ||
           (!Touches(layout.heldBytes, block) && progress.plainWritten);
}

// The bytes of the old place that the new place does not cover and that the new place's final
// write leaves as they were: those in a block of the old place alone, which is freed later, and
// those in a protected area or the Secure Boot storage. Those include bytes that a held write of
// the new place would leave as they were. In a block of the new place the final write frees the
// others.
RangeSet OldBytesBesideTheCopy(const CarriedData& move, const Layout& layout)
{
    RangeSet rest = Without(SetOf(move.places.from), SetOf(move.places.to));
    for (const FlashRange block : BlocksHolding(move.places.to))
        rest = Without(rest, Without(SetOf(block), layout.kept));
    return rest;
}

// Those bytes agree with their copy at the new place. Until the new place's final write they
// hold the data there, and data that repeats at the distance of the move agrees with its copy as
// well.
bool CopyAgrees(const CarriedData& move, const RangeSet& rest)
{
    return std::ranges::all_of(rest, [&](FlashRange part) {
        return std::ranges::equal(CurrentRomAt(part), CurrentRomAt(AtNewPlace(part, move.places)));
    });
}

// Before the lists are switched, the only blocks of an old place that are written are those that
// may be written held, and a write of one that went wrong may have spoilt or erased the old place
// there. In the other blocks of the old place its bytes are still the data, and a copy of them
// that differs at any byte was not made.
bool CopyDisagrees(const CarriedData& move, const RangeSet& rest, const Layout& layout)
{
    for (const FlashRange& part : rest) {
        for (const FlashRange block : BlocksHolding(part)) {
            if (MayBeHeld(block, layout))
                continue;
            for (const FlashRange& piece : Common(SetOf(part), SetOf(block))) {
                const ByteView old = CurrentRomAt(piece);
                const ByteView copy = CurrentRomAt(AtNewPlace(piece, move.places));
                if (old.size() == copy.size() && !std::ranges::equal(old, copy))
                    return true;
            }
        }
    }
    return false;
}

bool PartCopied(const CarriedData& move, const Layout& layout)
{
    const RangeSet rest = OldBytesBesideTheCopy(move, layout);
    return !rest.empty() && CopyAgrees(move, rest);
}

// Where each block's writes stand in the order that a first run of the update takes.
struct WriteTimes {
    std::vector<std::optional<size_t>> first; // by index in g_FlashBlockTable
    std::vector<std::optional<size_t>> last;
    std::span<const FirstRunWrite> writes;
};

WriteTimes TimesOf(const std::vector<FirstRunWrite>& firstRun)
{
    WriteTimes times{std::vector<std::optional<size_t>>(g_FlashBlockTable.size()),
                     std::vector<std::optional<size_t>>(g_FlashBlockTable.size()), firstRun};
    for (size_t at = 0; at < firstRun.size(); ++at) {
        const size_t block = firstRun[at].block;
        if (!times.first[block])
            times.first[block] = at;
        times.last[block] = at;
    }
    return times;
}

std::optional<size_t> BlockIndexAt(uint64_t address)
{
    for (size_t n = 0; n < g_FlashBlockTable.size(); ++n) {
        if (Contains(RangeOf(g_FlashBlockTable[n]), RangeAt(address, 1)))
            return n;
    }
    return std::nullopt;
}

// A run stops at the first write that fails, so a block that a first run writes may have gone out
// only where no block that it writes before shows that it has not: where its witness bytes differ
// from the new image's, outside the flash's SMBIOS records, which go back into the image only
// after the judgement. Where that order is not known, nothing says how far a run got.
bool ReachedInOrder(FlashRange block, const Layout& layout, const WriteTimes& times)
{
    const std::optional<size_t> n = BlockIndexAt(block.begin);
    if (!n || !times.first[*n])
        return false;
    const RangeSet later = PutBackLater();
    return std::ranges::none_of(times.writes.first(*times.first[*n]), [&](const FirstRunWrite& w) {
        const FlashRange earlier = RangeOf(g_FlashBlockTable[w.block]);
        return !Touches(later, earlier) && ShowsImage(earlier, layout) == false;
    });
}

// The block where the move's two places meet shows that it has freed its part of the old place:
// outside every new place and kept range that part holds the new image's bytes, over enough of
// them to tell, and not erased ones, which an empty store at the old place has as well. Only that
// block frees part of an old place before the lists; an old build may hold the image's bytes by
// chance in a block of the old place alone, as one the same in both builds does.
bool ShowsItsPartFreed(FlashRange block, const CarriedData& move, const Layout& layout)
{
    const FlashRange from = move.places.from;
    if (!Touches(Common(SetOf(from), SetOf(move.places.to)), block))
        return false;
    const RangeSet part =
        Without(Without(Common(SetOf(block), SetOf(from)), layout.newPlaces), layout.kept);
    Difference freed;
    for (const FlashRange& range : part)
        freed.Add(CurrentRomAt(range), NewImageAt(range));
    return freed.LooksWritten() && freed.differing == 0 &&
           std::ranges::any_of(part,
                               [](FlashRange range) { return !AllErased(NewImageAt(range)); });
}

// A block of the new place whose bytes there are all data holds its part of the data where they
// equal those at the old place: a block of the old place is freed only after every block of the
// new place that takes its data, so until this one is written they equal the data, and once it
// is, they are its copy. That tells where nothing else can, as where the data is FFh throughout, as
// an empty store's is, and the written block looks erased. Its other bytes, if any, must show the
// image. Not where the new place grows in this block: the bytes beyond the data are the image's
// once written; nor in a block that a held write keeps bytes of, where an old place that meets
// the new one may agree with it only because the data repeats. Once a write that frees an old
// place may have gone out, the block where the two places meet, where it shows its part of the
// old place freed (it goes out once, before the lists, or last), holds the data no longer: its
// bytes are not compared, and it vouches for this block, which went out before it.
bool HoldsItsCopy(FlashRange block, const CarriedData& move, const Layout& layout,
                  const Progress& progress)
{
    const CarryOver& places = move.places;
    const RangeSet here = Common(SetOf(block), SetOf(places.to));
    const RangeSet data = Common(here, SetOf(DataPartOf(places, places.to)));
    if (data.empty() || data != here || Touches(layout.heldBytes, block) ||
        ShowsImage(block, layout) == false)
        return false;
    RangeSet sources;
    for (const FlashRange& part : data) {
        const FlashRange source = AtOldPlace(part, places);
        if (!Contains(WholePart(), source))
            return false;
        AddRange(sources, source);
    }
    bool compared = false;
    bool freed = false;
    for (const FlashRange oldBlock : BlocksHolding(places.from)) {
        const RangeSet pieces = Common(sources, SetOf(oldBlock));
        if (!pieces.empty() && progress.mayHaveFreed && ShowsItsPartFreed(oldBlock, move, layout)) {
            freed = true;
            continue;
        }
        for (const FlashRange& piece : pieces) {
            const ByteView copy = CurrentRomAt(AtNewPlace(piece, places));
            if (copy.empty() || !std::ranges::equal(copy, CurrentRomAt(piece)))
                return false;
            compared = true;
        }
    }
    return compared || freed;
}

// A block where the new place lies on the old one goes out once, as it ends: its part of the old
// place shows that it was written when nothing else in it can, and the rest must agree.
bool EndedWhereThePlacesMeet(FlashRange block, const CarryOver& places, const Layout& layout,
                             const Progress& progress)
{
    const RangeSet part =
        Without(Without(Common(SetOf(block), SetOf(places.from)), layout.newPlaces), layout.kept);
    return progress.mayHaveFreed && Touches(SetOf(places.from), places.to) &&
           Touches(SetOf(places.from), block) && !part.empty() && FlashEqualsImage(part) &&
           ShowsImage(block, layout) != false;
}

// A block that only its copy shows proves nothing where the copy is spoilt elsewhere: the rules
// for a spoilt copy judge that, from blocks that show their writes. An empty store's copy differs
// in its header alone from an old place that a power loss erased where it shares a block with the
// lists, as a spoilt copy does; and only a write takes the flash's list away. An old build may
// hold an erased block at an old place of its own, so no other erased block tells. A block where
// the places meet that shows it went out as it ends, and that the run may have reached, has put
// the copy's bytes and the new image's over its part of the old place: an empty store's header
// lands where the old place had erased bytes, as a spoilt byte would, so that part is not
// compared. Where the run stopped before that block, an old build that only looks freed there, as
// one alike in both builds does, still holds the data.
bool CopyLooksSpoilt(const CarryOver& places, const Layout& layout, const Progress& progress,
                     const WriteTimes& times)
{
    const bool listCutOff = !FlashShowsItsOwnList() &&
                            std::ranges::any_of(BlocksHolding(places.from), [&](FlashRange block) {
                                return IsErased(block) && Touches(layout.lists, block);
                            });
    RangeSet overwritten;
    for (const FlashRange block : BlocksHolding(places.from)) {
        if (EndedWhereThePlacesMeet(block, places, layout, progress) &&
            ReachedInOrder(block, layout, times))
            AddRange(overwritten, block);
    }
    return SpoiltCopy(places, overwritten) && !listCutOff;
}

// Every block of the move's new place holds its part of the data.
bool NewPlaceWritten(const CarriedData& move, const Layout& layout, const Progress& progress,
                     const WriteTimes& times)
{
    const FlashRange from = move.places.from;
    const FlashRange to = move.places.to;
    // Where the new place lies on the old one, the part of the old place in their blocks may hold
    // the new image's bytes in the old build already, as an empty store does, and look freed.
    // Until the last turn, a private region's bytes beyond those blocks still hold the data, and
    // the copy must agree with them.
    if (Touches(SetOf(from), to) && !move.tagged && !LastTurnMayHaveBegun(layout) &&
        CopyDisagrees(move, OldBytesBesideTheCopy(move, layout), layout))
        return false;
    // An area's tag gone from its old place, and its data where a held write keeps other bytes.
    const auto shownFinal = [&](FlashRange block) {
        return progress.mayHaveFreed && TagHasMoved(move) && !IsErased(block) &&
               ShowsImage(block, layout) != false && HeldBytesShowTheCopy(block, move, layout);
    };
    const bool spoilt = CopyLooksSpoilt(move.places, layout, progress, times);
    const auto written = [&](FlashRange block) {
        return IsWritten(block, layout, progress) ||
               EndedWhereThePlacesMeet(block, move.places, layout, progress) || shownFinal(block) ||
               (!spoilt && HoldsItsCopy(block, move, layout, progress));
    };
    return std::ranges::all_of(BlocksHolding(to), written) && !TagMissingAtNewPlace(move);
}

// Whether the bytes that a write frees show that it has not gone out: it leaves them as the new
// image has them, but for a few if spoilt. Bytes that a keep rule holds stay as the flash had them.
bool FreedShowUnwritten(const FirstRunWrite& write, const Layout& layout)
{
    Difference freed;
    for (const FlashRange& part : Without(Without(write.freed, layout.newPlaces), layout.kept))
        freed.Add(CurrentRomAt(part), NewImageAt(part));
    return !freed.unreadable && freed.differing > kMostSpoiltBytes;
}

// Where the old place and the copy differ at a byte, the write that went wrong for good and
// stopped the run left it: a write of the copy's block, which puts the copy's byte there, or the
// first write of the old place's block, which keeps the old byte. The old byte is whole where that
// first write cannot have been the last of the run: where it comes before the write that puts the
// copy's byte there (each write of the block, but only its last where that byte lies on an old
// place or a list), as a spoilt old place would have stopped the run before the copy was made;
// and where the old places that the write frees show that it has not gone out. The block's other
// bytes may differ from the image file although the write went out, where records that the flash
// kept were put back into the image before it. Nothing tells the other way round without bytes
// that an old build may hold as well: then nothing.
bool OldByteWhole(uint64_t oldByte, uint64_t newByte, const Layout& layout, const WriteTimes& times)
{
    const std::optional<size_t> oldBlock = BlockIndexAt(oldByte);
    const std::optional<size_t> newBlock = BlockIndexAt(newByte);
    if (!oldBlock || !newBlock || *oldBlock == *newBlock)
        return false;
    // A power loss leaves its block erased rather than spoilt: the other rules judge that.
    const FlashRange oldRange = RangeOf(g_FlashBlockTable[*oldBlock]);
    if (IsErased(oldRange) || IsErased(RangeOf(g_FlashBlockTable[*newBlock])))
        return false;
    // An old byte that holds the new image's may have been freed rather than spoilt.
    if (std::ranges::equal(CurrentRomAt(RangeAt(oldByte, 1)), NewImageAt(RangeAt(oldByte, 1))))
        return false;
    const bool waits = Touches(layout.heldBytes, RangeAt(newByte, 1));
    const std::optional<size_t> copied = waits ? times.last[*newBlock] : times.first[*newBlock];
    const std::optional<size_t> oldWritten = times.first[*oldBlock];
    if (!copied || !oldWritten)
        return false;
    return *oldWritten < *copied || FreedShowUnwritten(times.writes[*oldWritten], layout);
}

// The new place holds the old place's data but for a few bytes: a write spoilt one of the two.
// Where at each byte where they differ the old place's byte is whole, the copy is spoilt, and the
// data is carried from the old place. Not where the places meet.
bool CopySpoiltByOrder(const CarriedData& move, const Layout& layout, const WriteTimes& times)
{
    const CarryOver& places = move.places;
    if (Touches(SetOf(places.from), places.to) || !SpoiltCopy(places))
        return false;
    const FlashRange data = DataPartOf(places, places.from);
    const ByteView old = CurrentRomAt(data);
    const ByteView copy = CurrentRomAt(DataPartOf(places, places.to));
    for (size_t i = 0; i < old.size(); ++i) {
        if (old[i] != copy[i] && !OldByteWhole(data.begin + i, places.to.begin + i, layout, times))
            return false;
    }
    return true;
}

CarrySource Judge(const CarriedData& move, const Layout& layout, const Progress& progress,
                  const WriteTimes& times)
{
    const FlashRange from = move.places.from;
    const FlashRange to = move.places.to;
    // The copy is made, or makes no difference; or it was made and then spoilt.
    if (std::ranges::equal(CurrentRomAt(from), CurrentRomAt(to)) ||
        CopySpoiltOverWholeData(move, layout))
        return CarrySource::OldPlace;
    const OldPlaceState old = StateOf(from, layout, move.tagged || g_bListsWritten, progress);
    const bool newWritten = NewPlaceWritten(move, layout, progress, times);
    if (newWritten && CopySpoiltByOrder(move, layout, times))
        return CarrySource::OldPlace;
    // A held write keeps the bytes that such a new place lies on, so it is whole only after its
    // block's final write, which nothing in the block need show.
    const bool waits = Touches(layout.heldBytes, to);
    // Where the new place lies on the old one, the old place may show nothing of its own. A held
    // write keeps the old place and its tag, so only the final write of its first block, which
    // comes after every write that the new place waits for, takes the tag away.
    if (TagHasMoved(move) && std::ranges::none_of(BlocksHolding(to), IsErased) &&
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
    if (Touches(SetOf(from), to) && newWritten && PartCopied(move, layout))
        return CarrySource::NewPlace;
    // Once the lists are written, a new place that no held write waits for holds the data: every
    // block of it went out before them. An old place that a write spoilt for good, or that holds
    // another move's data, was then freed. Before the lists, bytes that the old build already had
    // at the new place look the same as a copy, and would lose the data.
    const bool copied = g_bListsWritten && !move.tagged && !waits && newWritten;
    if (copied && (old.spoilt || OverwrittenByAnother(move)))
        return CarrySource::NewPlace;
    // Once the lists are written, an old place that differs from the new place, and whose blocks
    // show no write, holds something else, unless the new place holds a spoilt copy of it, while
    // the old place still holds the data.
    if (copied && !old.shownImage && !SpoiltCopy(move.places))
        return CarrySource::Firmware;
    // A held write that went wrong has spoilt the old place after the new one was written.
    if (old.shownImage && newWritten && progress.plainWritten && !waits)
        return CarrySource::NewPlace;
    return CarrySource::OldPlace;
}

constexpr const char* kSourceNames[] = {"old place", "new place", "neither place", "firmware's"};

// The old places are the firmware's private regions, which it keeps, but what stands there is
// what the judgement is about. A protected area or the Secure Boot storage keeps its bytes in
// every write, an old place's among them.
Layout LayoutOf(const RangeSet& kept)
{
    Layout layout{.kept = kept};
    for (const CarriedData& move : g_CarriedData)
        RemoveRange(layout.kept, move.places.from);
    for (const FlashRange& area : g_ReservedRanges.protectedAreas)
        AddRange(layout.kept, area);
    AddRange(layout.kept, g_SecureBootRanges.nvStorage);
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

bool FlashHoldsImageButForAFew(const RangeSet& ranges)
{
    Difference difference;
    for (const FlashRange& range : ranges)
        difference.Add(CurrentRomAt(range), NewImageAt(range));
    return difference.LooksWritten();
}

RangeSet ListCarriedData(const std::vector<CarryOver>& privateMoves,
                         const std::vector<CarryOver>& taggedMoves)
{
    g_CarriedData.clear();
    RangeSet stay;
    for (const auto& [moves, tagged] : {std::pair{&privateMoves, false}, {&taggedMoves, true}}) {
        for (const CarryOver& move : *moves) {
            if (move.from != move.to)
                g_CarriedData.push_back({move, tagged});
            else
                AddRange(stay, move.from);
        }
    }
    return stay;
}

void JudgeCarriedData(const RangeSet& kept, const std::vector<FirstRunWrite>& firstRun)
{
    const Layout layout = LayoutOf(kept);
    const Progress progress = ProgressOf(layout, !firstRun.empty());
    const WriteTimes times = TimesOf(firstRun);
    for (CarriedData& move : g_CarriedData) {
        move.source = Judge(move, layout, progress, times);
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
