// Where carried data stands, and the order of block writes that keeps it where it can be found.
#include "update/flash/carried_data.h"

#include "app/report/log.h"
#include "update/flash/image_buffers.h"
#include "update/flash/write_plan.h"
#include "update/image/tags.h"

#include <algorithm>

std::vector<CarriedData> g_CarriedData;
bool g_bListsWritten;
bool g_bKeepOldPlaces;

namespace {

// What the bytes of a block can tell of an earlier run. Bytes at a place, in a list or in a kept
// range may hold what the flash had before whether or not the block was written; the others
// hold the new image's bytes once it was.
struct Layout {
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

// What an earlier run has left at an old place, block by block.
struct OldPlaceState {
    bool erased = false;     // a block was cut off while being written
    bool freed = false;      // a block was written with the new image's bytes at the old place
    bool mayBeFreed = false; // or the data equals those bytes where the block shows no writing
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
        if (part.empty() || !FlashEqualsImage(part))
            continue;
        (ShowsImage(block, layout) == false ? state.mayBeFreed : state.freed) = true;
    }
    return state;
}

// A block that holds only new places and kept bytes goes out before any block that could show
// that the run got further, so those blocks vouch for it.
bool IsWritten(FlashRange block, const Layout& layout)
{
    if (IsErased(block))
        return false;
    return ShowsImage(block, layout).value_or(!Touches(layout.heldBytes, block));
}

// While the flash still has its own list of the old places, the lists have not been written,
// and no old place has been freed but the one in a block that a power loss erased.
CarrySource Judge(const CarriedData& move, const Layout& layout, bool listedByFlash)
{
    const auto [from, to] = move.places;
    // The copy is made, or makes no difference.
    if (std::ranges::equal(CurrentRomAt(from), CurrentRomAt(to)))
        return CarrySource::OldPlace;
    const OldPlaceState old = StateOf(from, layout);
    const auto written = [&](FlashRange block) { return IsWritten(block, layout); };
    const bool newWritten = std::ranges::all_of(BlocksOf(to), written);
    if (old.erased || (old.freed && !listedByFlash))
        return newWritten ? CarrySource::NewPlace : CarrySource::Neither;
    if (old.mayBeFreed && !listedByFlash && newWritten)
        return CarrySource::NewPlace;
    // Once the lists are written, a new place that no held write waits for holds its data. An
    // untouched old place that differs from it holds something else.
    if (g_bListsWritten && !move.tagged && !Touches(layout.heldBytes, to))
        return CarrySource::Firmware;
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
    for (const auto& [moves, tagged] : {std::pair{&privateMoves, false}, {&taggedMoves, true}}) {
        for (const CarryOver& move : *moves) {
            if (move.from != move.to)
                g_CarriedData.push_back({move, tagged});
        }
    }
    const Layout layout = LayoutOf(kept);
    const bool listedByFlash = g_pOldPrivateRegions == &g_RomPrivateRegions;
    for (CarriedData& move : g_CarriedData) {
        move.source = Judge(move, layout, listedByFlash && !move.tagged);
        LogToFile("Carried data at %08X, size %X, for %08X: from the %s\n",
                  static_cast<uint32_t>(move.places.from.begin), SizeOf(move.places.from),
                  static_cast<uint32_t>(move.places.to.begin),
                  kSourceNames[static_cast<int>(move.source)]);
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
    bool NeedsHeldWrite() const { return freesOld && (holdsNew || IsTables()); }
};

struct Places {
    std::vector<CarryOver> moves;
    RangeSet olds;
    RangeSet freedOlds; // those that this update writes over
    RangeSet news;
};

Places PlacesToOrder()
{
    Places places{.moves = MovesToCopy()};
    for (const CarryOver& move : places.moves) {
        AddRange(places.olds, move.from);
        AddRange(places.news, move.to);
    }
    places.freedOlds = Common(places.olds, RangesToWrite());
    return places;
}

BlockRoles RolesOf(FlashRange block, const Places& places, FlashRange imageList,
                   FlashRange flashList)
{
    return {.holdsOld = Touches(places.olds, block),
            .freesOld = Touches(places.freedOlds, block),
            .holdsNew = Touches(places.news, block),
            .holdsImageList = Touches(SetOf(imageList), block),
            .holdsFlashList = Touches(SetOf(flashList), block),
            .startsTable = StartsWithBvdtSig(NewImageAt(block))};
}

// Whether `first` must go out before `second`: it holds a move's new place, of which it leaves
// part unwritten until `wholly` is set, and `second` frees that move's old place.
bool MustPrecede(FlashRange first, FlashRange second, const Places& places, bool wholly)
{
    if (first == second)
        return false;
    return std::ranges::any_of(places.moves, [&](const CarryOver& move) {
        const RangeSet newPart = Common(SetOf(move.to), SetOf(first));
        const bool waits =
            wholly ? Touches(places.freedOlds, first) && !Common(newPart, places.freedOlds).empty()
                   : !newPart.empty();
        return waits && Touches(SetOf(move.from), second);
    });
}

// Takes the writes in part order, each as soon as no write that must precede it is left.
// Nothing when they wait on each other.
std::optional<std::vector<PlannedWrite>> InDependencyOrder(std::vector<PlannedWrite> writes,
                                                           const Places& places, bool wholly)
{
    std::vector<PlannedWrite> ordered;
    const auto blockOf = [](const PlannedWrite& write) {
        return RangeOf(g_FlashBlockTable[write.block]);
    };
    while (!writes.empty()) {
        const auto ready = std::ranges::find_if(writes, [&](const PlannedWrite& candidate) {
            return std::ranges::none_of(writes, [&](const PlannedWrite& other) {
                return MustPrecede(blockOf(other), blockOf(candidate), places, wholly);
            });
        });
        if (ready == writes.end())
            return std::nullopt;
        ordered.push_back(*ready);
        writes.erase(ready);
    }
    return ordered;
}

int TablesRank(const BlockRoles& roles)
{
    return roles.holdsImageList ? 0 : roles.holdsFlashList ? 1 : 2;
}

} // namespace

WriteOrder OrderBlockWrites()
{
    const Places places = PlacesToOrder();
    // The lists say where private regions are only while one of them moves.
    const bool listsMatter = std::ranges::any_of(g_CarriedData, [](const CarriedData& move) {
        return !move.tagged && move.source == CarrySource::OldPlace;
    });
    const FlashRange imageList = listsMatter ? NewPrivateRegionTable() : FlashRange{};
    const FlashRange flashList = listsMatter ? g_FlashPrivateRegionTable : FlashRange{};
    std::vector<PlannedWrite> plain;
    std::vector<PlannedWrite> shared;
    std::vector<std::pair<int, PlannedWrite>> tables;
    std::vector<PlannedWrite> olds;
    for (size_t n = 0; n < g_FlashBlockTable.size(); ++n) {
        if (g_FlashBlockTable[n].reserved)
            continue;
        const BlockRoles roles =
            RolesOf(RangeOf(g_FlashBlockTable[n]), places, imageList, flashList);
        const bool carries = roles.holdsNew || roles.holdsImageList || roles.holdsFlashList;
        const WriteForm first = roles.NeedsHeldWrite() ? WriteForm::Held : WriteForm::Final;
        if (roles.IsTables())
            tables.push_back({TablesRank(roles), {n, first, WriteTurn::Tables, carries}});
        else if (!roles.holdsOld)
            plain.push_back({n, first, WriteTurn::NewPlaces, carries});
        else if (roles.holdsNew)
            shared.push_back({n, first, WriteTurn::NewPlaces, carries});
        if (roles.NeedsHeldWrite() || (roles.holdsOld && !roles.holdsNew && !roles.IsTables()))
            olds.push_back({n, WriteForm::Final, WriteTurn::OldPlaces, carries});
    }

    WriteOrder order;
    order.writes = std::move(plain);
    // Among blocks that share new and old places, a cycle costs only the block that fails.
    const auto sharedInOrder = InDependencyOrder(shared, places, false);
    order.writes.insert(order.writes.end(), sharedInOrder ? sharedInOrder->begin() : shared.begin(),
                        sharedInOrder ? sharedInOrder->end() : shared.end());
    std::ranges::stable_sort(tables, {}, &std::pair<int, PlannedWrite>::first);
    for (const auto& [rank, write] : tables)
        order.writes.push_back(write);
    // A block that holds a move's new place is best freed of its old places while that move's old
    // place still holds the data; where blocks wait on each other for that, only a new place that
    // a held write left unwritten must come first.
    auto oldsInOrder = InDependencyOrder(olds, places, false);
    if (!oldsInOrder)
        oldsInOrder = InDependencyOrder(olds, places, true);
    if (!oldsInOrder)
        order.deadlock = RangeOf(g_FlashBlockTable[olds.front().block]);
    const std::vector<PlannedWrite>& last = oldsInOrder ? *oldsInOrder : olds;
    order.writes.insert(order.writes.end(), last.begin(), last.end());
    return order;
}

ByteVector HeldBytesOf(const FlashBlockEntry& block)
{
    const FlashRange range = RangeOf(block);
    const ByteView image = NewImageAt(range);
    ByteVector bytes(image.begin(), image.end());
    for (const FlashRange& old : Common(PlacesToOrder().freedOlds, SetOf(range)))
        WriteBytes(bytes, old.begin - range.begin, CurrentRomAt(old));
    return bytes;
}
