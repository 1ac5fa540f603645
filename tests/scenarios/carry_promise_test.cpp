// The promise for carried data, held on random layouts against a model of the layout and the trace.
//
// A private region (-PRM) or a tagged area (-RM) that moves stands at its new place after a run
// that ends with status 0, and is still at its old place after one that fails. After one fault the
// same command again leaves the flash exactly as a clean run would, but for the bytes whose only
// copy was inside the block whose write failed. Each seed draws a layout and runs it cleanly, then
// with each fault at each of that run's writes, and again without the fault wherever the fault
// left its mark. What may be lost the model works out from the layout and the faulted run's trace:
// which blocks had been written, in which of their two forms, and which write failed. It never
// asks the tool. K4R_CARRY_RUNS sets the number of seeds; K4R_CARRY_TOOL may name an optimised
// build of the tool, for long runs by hand.
#include "scenarios/update_board.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>

namespace support {
namespace {

constexpr int kDefaultRuns = 8;
constexpr int kShards = 8;

constexpr uint8_t kWriteRom = 0x15;
constexpr uint8_t kDirectWrite = 0x51;
// No function gives this status a meaning of its own.
constexpr uint8_t kFailure = 0x24;
constexpr int kPowerLossStatus = 137;
constexpr uint8_t kErased = 0xFF;
constexpr uint8_t kKeptAreaType = 2; // variables, which every run keeps
constexpr uint8_t kTaggedAreaType = 0x30;
constexpr const char* kTags[] = {"$MVA", "$MVB", "$MVC"};
constexpr const char* kMoveFailed = "Region move failed";
constexpr uint32_t kMostBytes = 512_KB;
constexpr uint32_t kFewestBytes = 64_KB;
constexpr uint32_t kMostOtherWrites = 3; // of blocks that hold nothing carried

struct Move {
    Span from;
    Span to; // of the same size but for a private region that grows
};

// What the generator draws. The bytes come from a seed of their own.
struct Layout {
    std::vector<std::pair<uint32_t, uint32_t>> runs; // block size, count
    std::vector<Move> regions; // private regions in list order; one that stays has from == to
    std::vector<Move> areas;   // tagged areas, with kTags in order
    uint32_t flashList = 0;    // where the flash's and the image's "$KOVRA" lists start
    uint32_t imageList = 0;
    bool named = false;     // the firmware names the regions' old places (12h private entries)
    std::vector<Span> kept; // protected areas
    std::optional<Span> locked;
    std::optional<Span> skipped;
    bool direct = false;
    std::vector<uint32_t> unchanged; // blocks that the new image leaves as they are
    // Where the firmware names other places than the flash's list, in its order: in part, or
    // those of a build that it ran before the last update.
    std::optional<std::vector<Span>> firmware = std::nullopt;
    // The start of a block that holds the version table, in both builds, of two versions.
    std::optional<uint32_t> versionTable = std::nullopt;
};

std::string Hex(uint32_t value)
{
    std::ostringstream text;
    text << "0x" << std::hex << std::uppercase << value;
    return text.str();
}

bool Holds(Span span, uint32_t offset)
{
    return offset >= span.offset && offset - span.offset < span.size;
}

bool Overlap(Span a, Span b)
{
    return a.size != 0 && b.size != 0 && (Holds(a, b.offset) || Holds(b, a.offset));
}

uint64_t End(Span span)
{
    return uint64_t{span.offset} + span.size;
}

bool Stays(const Move& move)
{
    return move.from.offset == move.to.offset && move.from.size == move.to.size;
}

std::vector<Span> BlocksOf(const Layout& layout)
{
    std::vector<Span> blocks;
    uint32_t offset = 0;
    for (const auto& [size, count] : layout.runs) {
        for (uint32_t n = 0; n < count; ++n, offset += size)
            blocks.push_back({offset, size});
    }
    return blocks;
}

uint32_t PartSize(const Layout& layout)
{
    const std::vector<Span> blocks = BlocksOf(layout);
    return blocks.back().offset + blocks.back().size;
}

// "$KOVRA", an entry of ten bytes for each region, and the end entry.
Span ListAt(uint32_t offset, size_t regions)
{
    return {offset, static_cast<uint32_t>(6 + 10 * regions + 10)};
}

Bytes ListOf(uint32_t partSize, const std::vector<Span>& places)
{
    std::vector<AreaSpec> entries;
    for (const Span& span : places)
        entries.push_back({kMovableAreaType, FlashAddress(partSize, span.offset), span.size});
    return MakeAreaTable(entries);
}

// The layout as bytes: the flash, and the image of the update.
struct Case {
    Layout layout;
    std::vector<Span> blocks;
    uint32_t size = 0;
    Bytes flash;
    Bytes image;

    bool Moves() const { return !layout.regions.empty(); }
    bool Tags() const { return !layout.areas.empty(); }
};

Case MakeCase(const Layout& layout, uint32_t seed)
{
    Case c{layout, BlocksOf(layout), PartSize(layout)};
    c.flash = RandomBytes(c.size, seed);
    c.image = RandomBytes(c.size, ~seed);
    for (const uint32_t offset : layout.unchanged) {
        const Span block = *std::ranges::find(c.blocks, offset, &Span::offset);
        Patch(c.image, offset, Cut(c.flash, offset, block.size));
    }
    // A place that leaves the part gets no tag; the update is refused before it looks.
    for (size_t k = 0; k < layout.areas.size(); ++k) {
        const Move& area = layout.areas[k];
        if (End(area.from) <= c.size)
            Patch(c.flash, area.from.offset, TextBytes(kTags[k]));
        if (End(area.to) <= c.size)
            Patch(c.image, area.to.offset, TextBytes(kTags[k]));
    }
    if (layout.versionTable) {
        Patch(c.flash, *layout.versionTable, MakeVersionTable("SAMPLE", "1"));
        Patch(c.image, *layout.versionTable, MakeVersionTable("SAMPLE", "2"));
    }
    if (c.Moves()) {
        std::vector<Span> from;
        std::vector<Span> to;
        for (const Move& region : layout.regions) {
            from.push_back(region.from);
            to.push_back(region.to);
        }
        Patch(c.flash, layout.flashList, ListOf(c.size, from));
        Patch(c.image, layout.imageList, ListOf(c.size, to));
    }
    return c;
}

enum class Verdict { Updates, MayRefuse, Refuses };

// What a layout must become: the clean result, each block's forms, and whether the tool must
// refuse it. All of it from the layout, the bytes and the promise.
class Model {
public:
    explicit Model(const Case& bytes) : c(bytes)
    {
        for (const Move& region : c.layout.regions) {
            if (!Stays(region))
                moves.push_back(region);
            // One that grows where it stands keeps its data as one that stays does.
            if (region.from.offset == region.to.offset)
                kept.push_back(region.from);
        }
        for (const Move& area : c.layout.areas)
            moves.push_back(area);
        for (const Span& span : c.layout.kept)
            kept.push_back(span);
        // The firmware keeps what it names, but for the old places of data that moves.
        for (const Span& span : c.layout.firmware.value_or(std::vector<Span>{})) {
            if (std::ranges::none_of(moves, [&](const Move& m) { return Overlap(m.from, span); }))
                kept.push_back(span);
        }
        if (c.Moves())
            lists = {ListAt(c.layout.flashList, c.layout.regions.size()),
                     ListAt(c.layout.imageList, c.layout.regions.size())};
        verdict = Judge();
        if (verdict == Verdict::Refuses && LeavesThePart())
            return;
        MakeForms();
        // The firmware writes from the one image it was handed, so a block that may need a held
        // form may be refused; if it is not, the promise must hold all the same. A block whose
        // held form is its final one needs none.
        for (size_t b = 0; b < c.blocks.size() && c.layout.direct; ++b) {
            if (NeedsHeldForm(b) && verdict == Verdict::Updates)
                verdict = Verdict::MayRefuse;
        }
        stopsAtSkip =
            c.layout.skipped && (HoldsData(*c.layout.skipped) || ListsAtStake(*c.layout.skipped));
    }

    const Case& c;
    std::vector<Move> moves; // the regions that move, then the tagged areas
    std::vector<Span> kept;  // protected areas and the regions that stay
    std::vector<Span> lists; // with -PRM: the flash's list, then the image's
    Verdict verdict = Verdict::Updates;
    bool stopsAtSkip = false; // the skipped block holds a new place or a list
    Bytes final;              // what the tool is to write
    Bytes held;               // the same, with every old place as the flash has it
    Bytes heldWithList;       // and with the flash's list as well
    Bytes heldWithLists;      // and with both lists: the block of the switch put back
    Bytes clean;              // what a clean run leaves: the final bytes but where blocks resist

    // The number of the block that holds the offset; the count of blocks for none.
    size_t BlockAt(uint32_t offset) const
    {
        if (offset >= c.size)
            return c.blocks.size();
        const auto after = std::ranges::upper_bound(c.blocks, offset, {}, &Span::offset);
        return static_cast<size_t>(after - c.blocks.begin()) - 1;
    }

    bool HoldsOld(Span block) const
    {
        return std::ranges::any_of(moves, [&](const Move& m) { return Overlap(block, m.from); });
    }
    bool HoldsNew(Span block) const
    {
        return std::ranges::any_of(moves, [&](const Move& m) { return Overlap(block, m.to); });
    }
    // Where the data goes: the bytes by which a region grows are the new image's, and a region
    // that grows where it stands keeps its data there.
    static std::optional<Span> DataPlace(const Move& m)
    {
        if (m.from.offset == m.to.offset)
            return std::nullopt;
        return Span{m.to.offset, m.from.size};
    }
    bool HoldsData(Span block) const
    {
        return std::ranges::any_of(moves, [&](const Move& m) {
            const std::optional<Span> data = DataPlace(m);
            return data && Overlap(block, *data);
        });
    }
    // The lists name the data's places only while a region's data moves.
    bool DataMoves() const
    {
        return std::ranges::any_of(c.layout.regions,
                                   [](const Move& m) { return DataPlace(m).has_value(); });
    }
    // A block of the lists that must be written for the flash to name the regions: while a
    // region's data moves, any; while one only grows, that of the image's list, unless the flash's
    // is in it too, which the block then keeps.
    bool ListsAtStake(Span block) const
    {
        if (lists.empty() || std::ranges::all_of(c.layout.regions, Stays))
            return false;
        if (DataMoves())
            return IsTables(block);
        return Overlap(block, lists[1]) && !Overlap(block, lists[0]);
    }
    bool IsTables(Span block) const
    {
        return std::ranges::any_of(lists, [&](Span list) { return Overlap(block, list); });
    }
    bool IsOld(uint32_t offset) const
    {
        return std::ranges::any_of(moves, [&](const Move& m) { return Holds(m.from, offset); });
    }
    bool IsKept(uint32_t offset) const
    {
        return std::ranges::any_of(kept, [&](Span span) { return Holds(span, offset); });
    }

    // 0: as it was; 1: held, with the new places it holds but its old places kept, and the
    // flash's list too if the write is to keep it, or for the switch block both lists; 2: final.
    std::vector<Bytes> Forms(size_t block, int stage) const
    {
        const Span b = c.blocks[block];
        if (stage != 1)
            return {Cut(stage == 0 ? c.flash : final, b.offset, b.size)};
        std::vector<Bytes> forms{Cut(held, b.offset, b.size), Cut(heldWithList, b.offset, b.size)};
        if (block == SwitchBlock())
            forms.push_back(Cut(heldWithLists, b.offset, b.size));
        return forms;
    }
    Bytes Form(size_t block, int stage) const { return Forms(block, stage).front(); }

    // A block that holds an old place or the flash's list, together with a new place or a list,
    // may go out twice: first held, then as it ends. So may the switch block where it holds a new
    // place, first with the lists as they were.
    bool MayHold(Span block) const
    {
        const bool flashList = !lists.empty() && Overlap(block, lists[0]);
        const bool isSwitch = SwitchBlock() && c.blocks[*SwitchBlock()].offset == block.offset;
        return ((HoldsOld(block) || flashList) && (HoldsNew(block) || IsTables(block))) ||
               (isSwitch && HoldsNew(block));
    }
    bool TwoForms(size_t block) const
    {
        return MayHold(c.blocks[block]) &&
               std::ranges::any_of(Forms(block, 1), [&](const Bytes& form) {
                   return form != Form(block, 2) && form != Form(block, 0);
               });
    }

    // A held form that a write must put down before the block's last. The switch block never
    // keeps the flash's list alone, and both lists only where it holds a new place.
    bool NeedsHeldForm(size_t block) const
    {
        const Span b = c.blocks[block];
        std::vector<const Bytes*> forms{&held};
        if (block != SwitchBlock())
            forms.push_back(&heldWithList);
        else if (HoldsNew(b))
            forms.push_back(&heldWithLists);
        return MayHold(b) && std::ranges::any_of(forms, [&](const Bytes* f) {
                   const Bytes form = Cut(*f, b.offset, b.size);
                   return form != Form(block, 2) && form != Form(block, 0);
               });
    }

    // The writes that went through for each block in the clean run tell whether the block went
    // first in its held form. The model checks that they fit it: a changed block is written, and
    // only a block that has two forms is written twice.
    std::string Learn(const std::vector<int>& writes)
    {
        const std::optional<Span> skipped = c.layout.skipped;
        for (size_t b = 0; b < c.blocks.size(); ++b) {
            const Span block = c.blocks[b];
            heldFirst_[b] = writes[b] == 2;
            const bool changes =
                Form(b, 2) != Form(b, 0) && !(skipped && skipped->offset == block.offset);
            const int most = !changes ? 0 : TwoForms(b) && !c.layout.direct ? 2 : 1;
            if (writes[b] < int{changes} || writes[b] > most)
                return "the block at " + Hex(block.offset) + " was written " +
                       std::to_string(writes[b]) + " times, where it has " + std::to_string(most) +
                       " forms to write";
        }
        return "";
    }

    // What a byte belongs to, for a failure to name.
    std::string WhatIs(uint32_t offset) const
    {
        std::string what;
        for (const Move& m : moves) {
            const std::string move = Hex(m.from.offset) + " -> " + Hex(m.to.offset);
            if (Holds(m.from, offset))
                what += ", in the old place of " + move;
            if (Holds(m.to, offset))
                what += (offset - m.to.offset < m.from.size
                             ? ", in the new place of "
                             : ", behind the data in the new place of ") +
                        move;
        }
        for (size_t k = 0; k < lists.size(); ++k) {
            if (Holds(lists[k], offset))
                what += k == 0 ? ", in the flash's list" : ", in the image's list";
        }
        if (IsKept(offset))
            what += ", kept";
        return what;
    }

    // The stage that the first write of a block brings it to.
    int FirstStage(size_t block) const { return heldFirst_[block] ? 1 : 2; }

    // The block whose first write makes the flash name the image's list: that of the image's
    // list where it lies in front of the flash's, which is found first from then on, and
    // otherwise that of the first byte of the flash's list that the update changes. Lists that
    // share their place begin alike. None where no region moves or grows.
    std::optional<size_t> SwitchBlock() const
    {
        if (lists.empty() || std::ranges::all_of(c.layout.regions, Stays))
            return std::nullopt;
        if (lists[1].offset < lists[0].offset)
            return BlockAt(lists[1].offset);
        const Span list = lists[0];
        uint32_t changed = list.offset;
        while (changed < list.offset + list.size && final[changed] == c.flash[changed])
            ++changed;
        return BlockAt(changed == list.offset + list.size ? list.offset : changed);
    }

    // Which write of the block switches the lists: the second where the first keeps them, as it
    // does where the block holds no old place and goes out twice.
    int SwitchingWrite(size_t block) const
    {
        return heldFirst_[block] && !HoldsOld(c.blocks[block]) ? 1 : 0;
    }

private:
    Verdict Judge() const
    {
        if (LeavesThePart() || NewPlacesOverlap(false) || Locks() || Deadlocked(true))
            return Verdict::Refuses;
        return NewPlacesOverlap(true) || Deadlocked(false) ? Verdict::MayRefuse : Verdict::Updates;
    }

    std::vector<Span> Places() const
    {
        std::vector<Span> places;
        for (const Move& m : moves) {
            places.push_back(m.from);
            places.push_back(m.to);
        }
        for (const Move& region : c.layout.regions) {
            if (Stays(region))
                places.push_back(region.from);
        }
        return places;
    }

    bool LeavesThePart() const
    {
        return std::ranges::any_of(Places(), [&](Span place) { return End(place) > c.size; });
    }

    // Of moves, and of regions that stay: two cannot be carried into one place. Where only the
    // bytes by which a region grows overlap another place, no data would be lost, and the tool
    // may go on.
    bool NewPlacesOverlap(bool grown) const
    {
        std::vector<Span> places;
        for (const Move& m : moves)
            places.push_back(grown ? m.to : Span{m.to.offset, m.from.size});
        for (const Move& region : c.layout.regions) {
            if (Stays(region))
                places.push_back(region.from);
        }
        for (size_t i = 0; i < places.size(); ++i) {
            for (size_t j = i + 1; j < places.size(); ++j) {
                if (Overlap(places[i], places[j]))
                    return true;
            }
        }
        return false;
    }

    // Carried data and the lists must be read and written.
    bool Locks() const
    {
        if (!c.layout.locked)
            return false;
        // The data's places, and the lists where they are at stake.
        if (ListsAtStake(*c.layout.locked))
            return true;
        // A region that stays keeps its bytes in a locked block, which is not written.
        std::vector<Span> spans;
        for (const Move& m : moves) {
            spans.push_back(m.from);
            if (const std::optional<Span> data = DataPlace(m))
                spans.push_back(*data);
        }
        return std::ranges::any_of(spans,
                                   [&](Span span) { return Overlap(span, *c.layout.locked); });
    }

    // The final writes of blocks that hold old places must come after the blocks that take the
    // data and could not in their held write. Taken byte by byte, a cycle means that no order can
    // save the data, and the tool must refuse. Taken as the order rule states it, block by block
    // (a block holding part of a new place that lies on an old one goes before every block of
    // that move's old place), a cycle is one that the tool may refuse.
    bool Deadlocked(bool byByte) const
    {
        const size_t n = c.blocks.size();
        std::vector<std::vector<bool>> before(n, std::vector<bool>(n, false));
        for (const Move& m : moves) {
            if (byByte) {
                for (uint32_t k = 0; k < m.from.size; ++k) {
                    const uint32_t target = m.to.offset + k;
                    const size_t x = BlockAt(target);
                    const size_t y = BlockAt(m.from.offset + k);
                    if (x != y && IsOld(target))
                        before[x][y] = true;
                }
                continue;
            }
            for (size_t x = 0; x < n; ++x) {
                const bool waits =
                    AnyByte(c.blocks[x], [&](uint32_t i) { return Holds(m.to, i) && IsOld(i); });
                for (size_t y = 0; waits && y < n; ++y)
                    before[x][y] = before[x][y] || (x != y && Overlap(c.blocks[y], m.from));
            }
        }
        return HasCycle(before);
    }

    template <typename Predicate>
    static bool AnyByte(Span span, Predicate holds)
    {
        for (uint32_t i = span.offset; i < span.offset + span.size; ++i) {
            if (holds(i))
                return true;
        }
        return false;
    }

    static bool HasCycle(const std::vector<std::vector<bool>>& before)
    {
        const size_t n = before.size();
        std::vector<int> state(n, 0); // 0 unseen, 1 on the path, 2 done
        std::function<bool(size_t)> visit = [&](size_t x) {
            state[x] = 1;
            for (size_t y = 0; y < n; ++y) {
                if (before[x][y] && (state[y] == 1 || (state[y] == 0 && visit(y))))
                    return true;
            }
            state[x] = 2;
            return false;
        };
        for (size_t x = 0; x < n; ++x) {
            if (state[x] == 0 && visit(x))
                return true;
        }
        return false;
    }

    // The image, with kept bytes as the flash has them and each move's data at its new place. A
    // new place that is larger than the old one takes the image's bytes behind the data. A locked
    // block is not written, and a skipped one is not changed.
    void MakeForms()
    {
        final = c.image;
        for (const Span& span : kept)
            Patch(final, span.offset, Cut(c.flash, span.offset, span.size));
        for (const Move& m : moves)
            Patch(final, m.to.offset, Cut(c.flash, m.from.offset, m.from.size));
        if (const std::optional<Span> block = c.layout.locked)
            Patch(final, block->offset, Cut(c.flash, block->offset, block->size));
        held = final;
        for (const Move& m : moves)
            Patch(held, m.from.offset, Cut(c.flash, m.from.offset, m.from.size));
        heldWithList = held;
        if (!lists.empty())
            Patch(heldWithList, lists[0].offset, Cut(c.flash, lists[0].offset, lists[0].size));
        heldWithLists = heldWithList;
        if (!lists.empty())
            Patch(heldWithLists, lists[1].offset, Cut(c.flash, lists[1].offset, lists[1].size));
        clean = final;
        if (const std::optional<Span> block = c.layout.skipped)
            Patch(clean, block->offset, Cut(c.flash, block->offset, block->size));
        heldFirst_.assign(c.blocks.size(), false);
    }

    std::vector<bool> heldFirst_;
};

bool Updatable(const Layout& layout)
{
    const Case c = MakeCase(layout, 1);
    const Model model(c);
    return model.verdict == Verdict::Updates;
}

class Generator {
public:
    explicit Generator(uint32_t seed) : random_(seed) {}

    // Mostly layouts that can be updated, so that the sweep proves something; now and then one
    // that the tool must refuse.
    Layout Make()
    {
        for (int tries = 0;; ++tries) {
            const std::optional<Layout> layout = Draw();
            if (layout && (tries >= 20 || Updatable(*layout) || OneIn(4)))
                return *layout;
        }
    }

private:
    uint32_t Below(uint64_t bound) { return bound == 0 ? 0 : random_() % bound; }
    bool OneIn(uint32_t n) { return Below(n) == 0; }
    uint32_t OneOf(std::initializer_list<uint32_t> values)
    {
        return values.begin()[Below(values.size())];
    }
    const Span& AnyBlock() { return blocks_[Below(blocks_.size())]; }
    const Span& BlockAt(uint32_t offset)
    {
        offset = std::min(offset, size_ - 1);
        return *std::ranges::find_if(blocks_, [&](Span block) { return Holds(block, offset); });
    }

    // Nothing, where a place found no room clear of the others.
    std::optional<Layout> Draw()
    {
        l_ = {};
        places_.clear();
        lists_.clear();
        olds_.clear();
        MakeBlocks();
        uint32_t regions = 0;
        uint32_t areas = 0;
        switch (Below(3)) {
        case 0:
            regions = 1 + Below(3);
            break;
        case 1:
            areas = 1 + Below(2);
            break;
        default:
            regions = 1 + Below(2), areas = 1;
            break;
        }
        l_.named = regions != 0 && OneIn(2);
        if (regions != 0)
            PlaceLists(regions);
        for (uint32_t k = 0; k < regions + areas; ++k) {
            // At least one region moves.
            const bool mayStay =
                k < regions && (k + 1 < regions || !std::ranges::all_of(l_.regions, Stays));
            const std::optional<Move> move = DrawMove(k < regions ? 1 : 4, mayStay);
            if (!move)
                return std::nullopt;
            (k < regions ? l_.regions : l_.areas).push_back(*move);
        }
        AddKept();
        AddLockAndSkip();
        l_.direct = OneIn(4);
        ChooseUnchanged();
        return l_;
    }

    // Runs of 4 KB, 8 KB and 64 KB blocks.
    void MakeBlocks()
    {
        const uint32_t target = OneOf({kFewestBytes, 128_KB, 256_KB, kMostBytes});
        for (uint32_t total = 0; total < target;) {
            const uint32_t size = OneOf({4_KB, 4_KB, 8_KB, 64_KB});
            uint32_t count = size == 64_KB ? 1 + Below(2) : 1 + Below(12);
            count = std::min(count, (kMostBytes - total) / size);
            if (count == 0)
                break;
            l_.runs.push_back({size, count});
            total += size * count;
        }
        blocks_ = BlocksOf(l_);
        size_ = PartSize(l_);
    }

    uint32_t Size(uint32_t least)
    {
        switch (Below(4)) {
        case 0:
            return least + Below(0x40);
        case 1:
            return least + Below(0x1000);
        case 2:
            return least + Below(0x4000);
        default: { // over one to three blocks
            const uint32_t block = AnyBlock().size;
            return std::min(least + block * Below(3) + Below(block), size_ / 2);
        }
        }
    }

    // Faults live at the edges of blocks, so most places begin or end at one, or next to one.
    uint32_t Anywhere(uint32_t size)
    {
        const Span block = AnyBlock();
        int64_t at = 0;
        switch (Below(3)) {
        case 0:
            at = Below(size_);
            break;
        case 1:
            at = int64_t{block.offset} + Below(3) - 1;
            break;
        default:
            at = int64_t{block.offset} + block.size - size + Below(3) - 1;
            break;
        }
        return Clamp(at, size);
    }

    // A start from which a span of the size shares a block with `span`, or lies across it.
    uint32_t Near(Span span, uint32_t size)
    {
        const Span block = BlockAt(OneIn(2) ? span.offset : span.offset + span.size - 1);
        switch (Below(3)) {
        case 0:
            return Clamp(int64_t{block.offset} + Below(block.size), size);
        case 1:
            return Clamp(int64_t{span.offset} - size + 1 + Below(span.size + size - 1), size);
        default:
            return Clamp(int64_t{block.offset} + block.size - size + Below(3) - 1, size);
        }
    }

    uint32_t Clamp(int64_t at, uint32_t size) const
    {
        return static_cast<uint32_t>(std::clamp<int64_t>(at, 0, int64_t{size_} - size));
    }

    // Two times in three beside a place drawn before: a list, an old or new place, a kept area.
    uint32_t Start(uint32_t size)
    {
        if (places_.empty() || OneIn(3))
            return Anywhere(size);
        return Near(places_[Below(places_.size())], size);
    }

    bool Free(Span span) const
    {
        return std::ranges::none_of(places_, [&](Span place) { return Overlap(place, span); });
    }

    void PlaceLists(uint32_t regions)
    {
        const uint32_t size = ListAt(0, regions).size;
        l_.flashList = Anywhere(size);
        l_.imageList = l_.flashList;
        for (int tries = 0; tries < 10 && OneIn(2); ++tries) {
            const uint32_t at = Near(ListAt(l_.flashList, regions), size);
            if (!Overlap(ListAt(at, regions), ListAt(l_.flashList, regions))) {
                l_.imageList = at;
                break;
            }
        }
        places_ = {ListAt(l_.flashList, regions), ListAt(l_.imageList, regions)};
        lists_ = places_;
    }

    // An old place clear of other old places and lists; a new place that may lie anywhere but on
    // a list, and that other moves' places draw near to.
    std::optional<Move> DrawMove(uint32_t least, bool mayStay)
    {
        Span from{};
        for (int tries = 0; tries < 20 && (tries == 0 || !Free(from)); ++tries) {
            from.size = Size(least);
            from.offset = Start(from.size);
            if (l_.named && from.offset % 0x100 == 0xFF) // it would read as the end mark of 12h
                --from.offset;
        }
        if (!Free(from))
            return std::nullopt;
        Span to = from;
        const auto onList = [&] {
            return std::ranges::any_of(lists_, [&](Span list) { return Overlap(list, to); });
        };
        if (mayStay && OneIn(6)) {
            // Now and then one that grows where it stands.
            if (least == 1 && OneIn(3)) {
                to.size += 1 + Below(OneIn(2) ? 0x40 : 0x2000);
                if (!onList() && End(to) <= size_) {
                    places_.push_back(to);
                    olds_.push_back(from);
                    return Move{from, to};
                }
                to = from;
            }
            places_.push_back(from);
            return Move{from, from};
        }
        if (least == 1 && OneIn(4))
            to.size += 1 + Below(OneIn(2) ? 0x40 : 0x2000);
        for (int tries = 0; tries < 20 && (tries == 0 || onList() || Stays({from, to})); ++tries)
            to.offset = NewStart(from, to.size);
        if (onList() || Stays({from, to}))
            return std::nullopt;
        // Now and then a place that leaves the part.
        if (OneIn(30))
            to.offset = size_ - Below(to.size);
        places_.push_back(from);
        places_.push_back(to);
        olds_.push_back(from);
        return Move{from, to};
    }

    uint32_t NewStart(Span from, uint32_t size)
    {
        switch (Below(5)) {
        case 0:
            return Anywhere(size);
        case 1:
            return Near(from, size);
        case 2: // over its own old place
            return Clamp(int64_t{from.offset} - size + 1 + Below(from.size + size - 1), size);
        case 3: // over another's
            return olds_.empty() ? Near(from, size) : Near(olds_[Below(olds_.size())], size);
        default:
            return Start(size);
        }
    }

    void AddKept()
    {
        for (uint32_t n = Below(3); n > 0; --n) {
            for (int tries = 0; tries < 10; ++tries) {
                const uint32_t size = 1 + Below(OneIn(4) ? 0x10000 : 0x800);
                const Span span{Start(size), size};
                if (Free(span) && End(span) <= size_) {
                    l_.kept.push_back(span);
                    break;
                }
            }
        }
        for (const Span& span : l_.kept)
            places_.push_back(span);
    }

    // Half of the time a block that holds a list, a place or a kept area.
    void AddLockAndSkip()
    {
        const auto some = [&] {
            return OneIn(2) ? AnyBlock() : BlockAt(places_[Below(places_.size())].offset);
        };
        if (OneIn(8))
            l_.locked = some();
        if (OneIn(8))
            l_.skipped = some();
        if (l_.locked && l_.skipped && l_.locked->offset == l_.skipped->offset)
            l_.skipped.reset();
    }

    // Most blocks that hold nothing carried stay as they are, which keeps the sweep short.
    void ChooseUnchanged()
    {
        uint32_t changed = 0;
        for (const Span& block : blocks_) {
            if (Free(block) && (changed == kMostOtherWrites || !OneIn(8)))
                l_.unchanged.push_back(block.offset);
            else
                changed += Free(block);
        }
    }

    std::mt19937 random_;
    Layout l_;
    std::vector<Span> blocks_;
    uint32_t size_ = 0;
    std::vector<Span> places_; // all spans drawn so far: lists, places and kept areas
    std::vector<Span> lists_;
    std::vector<Span> olds_;
};

// The layout as a literal, to be kept among the found faults.
std::string Literal(const Layout& layout)
{
    std::ostringstream text;
    const auto span = [](Span at) { return '{' + Hex(at.offset) + ", " + Hex(at.size) + '}'; };
    const auto spans = [&](const std::vector<Span>& all) {
        std::string list;
        for (const Span& at : all)
            list += (list.empty() ? "" : ", ") + span(at);
        return '{' + list + '}';
    };
    const auto moves = [&](const std::vector<Move>& all) {
        std::string list;
        for (const Move& move : all)
            list += (list.empty() ? "{" : ", {") + span(move.from) + ", " + span(move.to) + '}';
        return '{' + list + '}';
    };
    std::string runs;
    for (const auto& [size, count] : layout.runs)
        runs += (runs.empty() ? "{" : ", {") + Hex(size) + ", " + std::to_string(count) + '}';
    std::string unchanged;
    for (const uint32_t offset : layout.unchanged)
        unchanged += (unchanged.empty() ? "" : ", ") + Hex(offset);
    text << "{.runs = {" << runs << "},\n .regions = " << moves(layout.regions)
         << ",\n .areas = " << moves(layout.areas) << ",\n .flashList = " << Hex(layout.flashList)
         << ", .imageList = " << Hex(layout.imageList)
         << ", .named = " << (layout.named ? "true" : "false")
         << ",\n .kept = " << spans(layout.kept);
    if (layout.locked)
        text << ",\n .locked = Span" << span(*layout.locked);
    if (layout.skipped)
        text << ",\n .skipped = Span" << span(*layout.skipped);
    text << ",\n .direct = " << (layout.direct ? "true" : "false") << ",\n .unchanged = {"
         << unchanged << '}';
    if (layout.versionTable)
        text << ",\n .versionTable = " << Hex(*layout.versionTable);
    text << '}';
    return text.str();
}

std::string BoardKeys(const Case& c)
{
    std::ostringstream keys;
    const auto at = [](Span span) { return Hex(span.offset) + ", " + Hex(span.size); };
    keys << "model = SAMPLE\nversion = 1\nfeatures = 0x80\next_flags = 1\n";
    for (const auto& [size, count] : c.layout.runs)
        keys << "blocks = " << Hex(size) << ", " << count << '\n';
    if (c.layout.firmware) {
        for (const Span& place : *c.layout.firmware)
            keys << "private = " << at(place) << '\n';
    } else if (c.layout.named) {
        for (const Move& region : c.layout.regions)
            keys << "private = " << at(region.from) << '\n';
    }
    for (const Span& span : c.layout.kept)
        keys << "area = " << int{kKeptAreaType} << ", " << at(span) << '\n';
    for (size_t k = 0; k < c.layout.areas.size(); ++k)
        keys << "move = " << Hex(kTaggedAreaType) << ", " << at(c.layout.areas[k].from) << ", "
             << kTags[k] << '\n';
    if (c.layout.locked)
        keys << "locked = " << at(*c.layout.locked) << '\n';
    if (c.layout.skipped)
        keys << "skipped = " << at(*c.layout.skipped) << '\n';
    if (c.layout.direct)
        keys << "enable = direct\n";
    return keys.str();
}

Arguments OptionsOf(const Case& c)
{
    Arguments options;
    if (c.Moves())
        options.emplace_back("-PRM");
    if (c.Tags())
        options.emplace_back("-RM");
    if (c.layout.direct)
        options.emplace_back("-DF");
    return options;
}

// The update as a user types it: the image, then the options of the layout.
Arguments UpdateArguments(const Case& c)
{
    Arguments arguments = OptionsOf(c);
    arguments.insert(arguments.begin(), "NEW.FD");
    return arguments;
}

// The tool under test: K4R_CARRY_TOOL, where set, names a build other than the project's own.
RunOptions ToolOptions()
{
    const char* const tool = std::getenv("K4R_CARRY_TOOL");
    return {.program = tool != nullptr ? tool : ""};
}

// The update, run once on a board that holds the case's flash and image.
RunResult UpdateOnce(Board& board, const Case& c)
{
    board.Keys(BoardKeys(c));
    board.disk.Write("NEW.FD", c.image);
    return board.Run(UpdateArguments(c), ToolOptions());
}

enum class FaultKind { PowerLoss, CorruptOnce, CorruptForGood, Fails };

struct Fault {
    FaultKind kind;
    size_t call;    // the number of the write call, from 1, among all the path's write calls
    uint32_t write; // the same among those that reach the flash, which the simulator counts
};

std::string KeyOf(const Fault& fault, uint8_t function)
{
    switch (fault.kind) {
    case FaultKind::PowerLoss:
        return "power_loss = " + std::to_string(fault.write);
    case FaultKind::CorruptOnce:
        return "corrupt = " + std::to_string(fault.write) + ", 1";
    case FaultKind::CorruptForGood:
        return "corrupt = " + std::to_string(fault.write) + ", 0";
    case FaultKind::Fails:
        break;
    }
    return "fail = " + Hex(function) + ", " + Hex(kFailure) + ", " + std::to_string(fault.call) +
           ", 0";
}

// A power loss erases the block, a corrupted write spoils a byte of it; a failed call leaves it.
bool Damages(const Fault& fault)
{
    return fault.kind == FaultKind::PowerLoss || fault.kind == FaultKind::CorruptForGood;
}

// How far a run got, from its trace: the stage of each block when it stopped, and the write that
// failed. A write counts once it went through without a fault; the ones before and after belong
// to it, as its retries.
struct Progress {
    std::vector<int> stage;
    std::vector<int> writes; // that went through, of each block
    std::optional<size_t> failed;
    int pending = 0;      // the stage that the failed write was to bring its block to
    std::string surprise; // a write that no form of the block explains
};

Progress Follow(const Model& model, const SmiTrace& trace, uint8_t function,
                const std::optional<Fault>& fault, bool runFailed)
{
    Progress p{std::vector<int>(model.c.blocks.size()), std::vector<int>(model.c.blocks.size())};
    const std::vector<TracedCall> calls = trace.Calls(function);
    for (size_t i = 0; i < calls.size(); ++i) {
        const size_t number = i + 1;
        const size_t block = model.BlockAt(calls[i]["addr"] - FlashAddress(model.c.size, 0));
        if (block == model.c.blocks.size()) {
            p.surprise = "a write outside the part: " + calls[i].line;
            return p;
        }
        const int next = p.stage[block] == 0 ? model.FirstStage(block) : 2;
        if (fault && number == fault->call && runFailed) {
            p.failed = block;
            p.pending = next;
        }
        bool through = calls[i].status == 0;
        if (fault && number >= fault->call) {
            const bool once = fault->kind == FaultKind::CorruptOnce;
            through = through && once && number != fault->call;
        }
        if (!through)
            continue;
        if (p.stage[block] == 2) {
            p.surprise = "a block written after its final form: " + calls[i].line;
            return p;
        }
        p.stage[block] = next;
        ++p.writes[block];
    }
    return p;
}

// What a second run may leave other than the clean result: kept bytes of the block that the
// fault spoilt stay as the fault left them; the data of a move whose only copy was in that
// block may be anything; and the bytes by which a new place is larger, in that block, may stay.
// Where data may be lost, or the second run cannot know where the regions are, it may refuse.
struct Allowance {
    enum Rule : uint8_t { Clean, AsLeft, CleanOrLeft, Any }; // each wider than the one before
    std::vector<Rule> rule;
    bool mayRefuse = false;
    std::string why;
};

class Exemptions {
public:
    Exemptions(const Model& model, const Progress& p, const Fault& fault, const Bytes& after)
        : m_(model), c_(model.c), p_(p), fault_(fault), after_(after)
    {}

    Allowance Work()
    {
        a_.rule.assign(c_.size, Allowance::Clean);
        if (!p_.failed)
            return a_;
        const Span failed = c_.blocks[*p_.failed];
        for (uint32_t i = failed.offset; i < failed.offset + failed.size; ++i) {
            if (Damages(fault_) && m_.IsKept(i))
                Allow(i, Allowance::AsLeft);
        }
        for (const Move& m : m_.moves) {
            const Span grown{m.to.offset + m.from.size, m.to.size - m.from.size};
            for (uint32_t i = grown.offset; i < End(grown); ++i) {
                if (Holds(failed, i))
                    Allow(i, Allowance::CleanOrLeft);
            }
            if (Damages(fault_) && Lost(m, failed)) {
                for (uint32_t i = m.to.offset; i < m.to.offset + m.from.size; ++i)
                    Allow(i, Allowance::Any);
                a_.mayRefuse = true;
            }
        }
        CannotKnow(failed);
        return a_;
    }

private:
    // Where a byte has several reasons, the widest holds.
    void Allow(uint32_t i, Allowance::Rule rule) { a_.rule[i] = std::max(a_.rule[i], rule); }

    bool Freed(const Move& m, size_t block) const
    {
        return Overlap(c_.blocks[block], m.from) && p_.stage[block] == 2;
    }

    // Its blocks hold the move's data at the new place.
    bool Written(const Move& m, size_t block) const
    {
        const Span b = c_.blocks[block];
        if (!Overlap(b, m.to) || p_.stage[block] == 2)
            return true;
        if (p_.stage[block] == 0)
            return false;
        const Span data{m.to.offset, m.from.size};
        for (uint32_t i = b.offset; i < b.offset + b.size; ++i) {
            if (Holds(data, i) && m_.held[i] != m_.final[i])
                return false;
        }
        return true;
    }

    bool Lost(const Move& m, Span failed)
    {
        if (!Model::DataPlace(m))
            return false;
        const size_t f = *p_.failed;
        const auto others = [&](auto test) {
            for (size_t b = 0; b < c_.blocks.size(); ++b) {
                if (b != f && test(b))
                    return true;
            }
            return false;
        };
        if (Overlap(failed, m.from) && Overlap(failed, m.to))
            return Say("it held both places of " + Name(m));
        if (Overlap(failed, m.to) && p_.writes[f] > 0 &&
            others([&](size_t b) { return Freed(m, b); }))
            return Say("it held the new place of " + Name(m) +
                       ", had been written before, and the old place had been freed");
        // A block that holds an old place besides the new one gets the data only with its final
        // write, which the order puts late; an old place's block may be written before, in its
        // held form, whose write the fault can spoil.
        if (Overlap(failed, m.from) &&
            others([&](size_t b) { return !Written(m, b) && m_.HoldsOld(c_.blocks[b]); }))
            return Say("it held the old place of " + Name(m) + ", whose new place was not written");
        return false;
    }

    // With -PRM, on a firmware that names no regions or where a lock hides part of the flash: the
    // flash's list lost, or a region whose places overlap caught between the lists' write and
    // its own.
    void CannotKnow(Span failed)
    {
        if (!c_.Moves() || (c_.layout.named && !c_.layout.locked))
            return;
        if (Damages(fault_) && Overlap(failed, m_.lists[0])) {
            a_.mayRefuse = true;
            a_.why += "the flash's list was in the failed block; ";
        }
        // The flash no longer names the old places once its own list is gone from where it was
        // found, whichever write took it.
        const Span list = m_.lists[0];
        const std::string_view tag = "$KOVRA";
        const auto found = std::search(after_.begin(), after_.end(), tag.begin(), tag.end());
        const bool listsWritten =
            found - after_.begin() != list.offset ||
            Cut(after_, list.offset, list.size) != Cut(c_.flash, list.offset, list.size);
        for (const Move& region : c_.layout.regions) {
            if (region.from.offset == region.to.offset || !Overlap(region.from, region.to) ||
                !listsWritten)
                continue;
            for (size_t b = 0; b < c_.blocks.size(); ++b) {
                const Span block = c_.blocks[b];
                if ((Overlap(block, region.from) || Overlap(block, region.to)) &&
                    (p_.stage[b] != 2 || b == *p_.failed)) {
                    a_.mayRefuse = true;
                    a_.why += "the lists were written before the places of " + Name(region) + "; ";
                    break;
                }
            }
        }
    }

    std::string Name(const Move& m) const
    {
        return "the move " + Hex(m.from.offset) + " -> " + Hex(m.to.offset);
    }

    bool Say(const std::string& why)
    {
        a_.why += "block " + Hex(c_.blocks[*p_.failed].offset) + ": " + why + "; ";
        return true;
    }

    const Model& m_;
    const Case& c_;
    const Progress& p_;
    const Fault& fault_;
    const Bytes& after_; // the flash as the faulted run left it
    Allowance a_;
};

// A run as a failure shows it: its status, its output without the progress bars, and its writes.
struct Shown {
    const RunResult& run;
};

std::ostream& operator<<(std::ostream& stream, const Shown& shown)
{
    const RunResult& run = shown.run;
    stream << "exit status " << run.status << ", how=" << run.trace.how << "\n--- output\n";
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        const bool progress = line.find(" Block at ") != std::string::npos ||
                              line.find("0%") != std::string::npos ||
                              line.find("\xE2\x96") != std::string::npos;
        if (!progress && line.find_first_not_of(' ') != std::string::npos)
            stream << line << '\n';
    }
    stream << "--- errors\n" << run.err << "--- writes\n";
    for (const TracedCall& call : run.trace.calls) {
        if (call.function == kWriteRom || call.function == kDirectWrite)
            stream << call.line << '\n';
    }
    return stream;
}

// The failures of the running test so far.
int Failures()
{
    const testing::TestResult& result =
        *testing::UnitTest::GetInstance()->current_test_info()->result();
    int failures = 0;
    for (int i = 0; i < result.total_part_count(); ++i)
        failures += result.GetTestPartResult(i).failed();
    return failures;
}

// The runs of one layout, and what each must leave.
class Sweep {
public:
    Sweep(const Case& c, uint32_t seed, std::string what)
        : c_(c), model_(c), seed_(seed), what_(std::move(what)), failures_(Failures())
    {}

    bool Broken() const { return Failures() > failures_; }

    int writes = 0; // of the clean run, each swept with every fault
    bool updated = false;

    // The clean run, then every fault at every one of its writes.
    void Run()
    {
        const RunResult run = Start("");
        if (!CleanRunHolds(run) || !updated)
            return;
        for (const Fault& fault : Faults(run.trace)) {
            RunWith(fault);
            if (Broken())
                return;
        }
    }

    void RunClean() { CleanRunHolds(Start("")); }

    // The clean run, then the same command again, which finds the update done.
    void RunCleanTwice()
    {
        if (!CleanRunHolds(Start("")) || !updated)
            return;
        SCOPED_TRACE(Context());
        const RunResult again = Again();
        EXPECT_EQ(again.status, 0) << Shown{again};
        EXPECT_THAT(board_->Flash(), SameBytes(model_.clean)) << "the same command again";
    }

    // One fault, at the nth write of a block in the clean run, or at its last with kLastWrite.
    void RunWith(FaultKind kind, uint32_t blockOffset, int nth)
    {
        const RunResult run = Start("");
        if (!CleanRunHolds(run))
            return;
        EXPECT_TRUE(updated) << "the clean run has no writes to sweep";
        std::optional<Fault> chosen;
        for (const Fault& fault : Faults(run.trace)) {
            const TracedCall call = run.trace.Calls(Function())[fault.call - 1];
            const size_t block = model_.BlockAt(call["addr"] - FlashAddress(c_.size, 0));
            if (c_.blocks[block].offset != blockOffset || fault.kind != kind)
                continue;
            chosen = fault;
            if (--nth == 0)
                break;
        }
        if (chosen && nth <= 0)
            return RunWith(*chosen);
        ADD_FAILURE() << what_ << ": the clean run has no such write\n" << Shown{run};
    }

private:
    uint8_t Function() const { return c_.layout.direct ? kDirectWrite : kWriteRom; }

    RunResult Start(const std::string& faultKey)
    {
        board_ = std::make_unique<Board>("", c_.flash);
        keys_ = BoardKeys(c_);
        board_->Keys(keys_);
        if (!faultKey.empty())
            board_->Keys(faultKey);
        board_->disk.Write("NEW.FD", c_.image);
        return Update();
    }

    RunResult Again()
    {
        board_->files.WriteText("board.ini", keys_);
        return Update();
    }

    RunResult Update() const { return board_->Run(UpdateArguments(c_), ToolOptions()); }

    std::string Context() const
    {
        std::string options;
        for (const std::string& option : OptionsOf(c_))
            options += option + ' ';
        return what_ + ", options " + options + '\n' + keys_ + Literal(c_.layout) + '\n' +
               cleanWrites_;
    }

    // The writes of the clean run, in order, to show with each failure of the sweep.
    void NoteCleanWrites(const RunResult& run)
    {
        cleanCalls_ = run.trace.Calls(Function());
        cleanWrites_ = "the clean run writes:";
        for (const TracedCall& call : run.trace.Calls(Function())) {
            const size_t block = model_.BlockAt(call["addr"] - FlashAddress(c_.size, 0));
            cleanWrites_ += ' ' + (block < c_.blocks.size() ? Hex(c_.blocks[block].offset) : "?") +
                            (call.status == 0 ? "" : "(" + Hex(call.status) + ")");
        }
        cleanWrites_ += '\n';
    }

    std::vector<Fault> Faults(const SmiTrace& trace)
    {
        std::vector<Fault> faults;
        uint32_t write = 0;
        const std::vector<TracedCall> calls = trace.Calls(Function());
        for (size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].status != 0)
                continue;
            ++write;
            if (c_.layout.direct) {
                faults.push_back({FaultKind::Fails, i + 1, write});
                continue;
            }
            for (const FaultKind kind : {FaultKind::PowerLoss, FaultKind::CorruptOnce,
                                         FaultKind::CorruptForGood, FaultKind::Fails})
                faults.push_back({kind, i + 1, write});
        }
        writes = static_cast<int>(write);
        return faults;
    }

    static size_t Successes(const RunResult& run)
    {
        return std::ranges::count_if(run.trace.calls, [](const TracedCall& call) {
            return (call.function == kWriteRom || call.function == kDirectWrite) &&
                   call.status == 0;
        });
    }

    bool IsRefusal(const RunResult& run) const
    {
        return run.status == kErrorBeforeFlash && run.Says(kMoveFailed) && Successes(run) == 0 &&
               run.trace.how == "exit";
    }

    // The run must leave every block as one of its forms.
    bool BlocksAreForms(const Bytes& flash, const std::string& when)
    {
        for (size_t b = 0; b < c_.blocks.size(); ++b) {
            const Bytes now = Cut(flash, c_.blocks[b].offset, c_.blocks[b].size);
            bool some = false;
            for (const int stage : {0, 1, 2})
                some = some || std::ranges::count(model_.Forms(b, stage), now) != 0;
            if (!some) {
                ADD_FAILURE() << when << ": the block at " << Hex(c_.blocks[b].offset)
                              << " is neither as it was, nor held, nor final";
                return false;
            }
        }
        return true;
    }

    bool CleanRunHolds(const RunResult& run)
    {
        SCOPED_TRACE(Context());
        const Bytes flash = board_->Flash();
        if (model_.verdict == Verdict::Refuses ||
            (model_.verdict == Verdict::MayRefuse && IsRefusal(run))) {
            EXPECT_TRUE(IsRefusal(run)) << "the layout cannot be updated safely\n" << Shown{run};
            EXPECT_THAT(flash, SameBytes(c_.flash));
            return !Broken();
        }
        if (model_.stopsAtSkip)
            return SkipStops(run, false) && SkipStops(Again(), true);
        EXPECT_EQ(run.status, 0) << Shown{run};
        EXPECT_EQ(run.trace.how, "restart") << Shown{run};
        EXPECT_THAT(flash, SameBytes(model_.clean));
        if (Broken())
            return false;
        // The sweep reads the faulted runs' traces by these counts.
        std::vector<int> counts(c_.blocks.size());
        for (const TracedCall& call : run.trace.Calls(Function())) {
            const size_t block = model_.BlockAt(call["addr"] - FlashAddress(c_.size, 0));
            if (block < c_.blocks.size() && call.status == 0)
                ++counts[block];
        }
        EXPECT_EQ(model_.Learn(counts), "") << Shown{run};
        updated = !Broken();
        NoteCleanWrites(run);
        return updated;
    }

    // A skipped block that holds a new place or a list stops the move: no old place is freed,
    // and the flash still names the old places. But a skipped block that holds the flash's list
    // may come after the switch; from there on the flash names the image's list, and the regions
    // must stand at their new places. A run that finds the lists switched has nothing at stake in
    // that block, and goes on.
    bool SkipStops(const RunResult& run, bool again)
    {
        const Bytes flash = board_->Flash();
        const Span skipped = *c_.layout.skipped;
        // Lists that share their place begin alike: the switch shows in the bytes that follow.
        const Span list = c_.Moves() ? model_.lists[0] : Span{};
        const bool switched =
            c_.Moves() && Overlap(skipped, list) &&
            (OffsetOf(flash, "$KOVRA") != list.offset ||
             Cut(flash, list.offset, list.size) != Cut(c_.flash, list.offset, list.size));
        if (again && switched) {
            EXPECT_EQ(run.status, 0) << Shown{run};
        } else {
            EXPECT_EQ(run.status, kWriteRomFail) << Shown{run};
            EXPECT_TRUE(run.Says(kMoveFailed)) << Shown{run};
            EXPECT_TRUE(run.Says(Hex(FlashAddress(c_.size, skipped.offset)).substr(2)))
                << Shown{run};
        }
        EXPECT_THAT(Cut(flash, skipped.offset, skipped.size),
                    SameBytes(Cut(c_.flash, skipped.offset, skipped.size)));
        if (!BlocksAreForms(flash, "a skipped block"))
            return false;
        for (const Move& m : model_.moves) {
            const bool region = std::ranges::any_of(c_.layout.regions, [&](const Move& r) {
                return r.from.offset == m.from.offset && r.to.offset == m.to.offset;
            });
            if (switched && region) {
                EXPECT_THAT(Cut(flash, m.to.offset, m.from.size),
                            SameBytes(Cut(c_.flash, m.from.offset, m.from.size)))
                    << "the new place " << Hex(m.to.offset) << " lacks the data";
                continue;
            }
            EXPECT_THAT(Cut(flash, m.from.offset, m.from.size),
                        SameBytes(Cut(c_.flash, m.from.offset, m.from.size)))
                << "the old place " << Hex(m.from.offset) << " was freed";
        }
        // The data of a move whose new place the firmware skipped has no other copy than its old
        // place: no block that holds it is written after the skip, held or not.
        bool skippedYet = false;
        for (const TracedCall& call : run.trace.Calls(Function())) {
            const size_t block = model_.BlockAt(call["addr"] - FlashAddress(c_.size, 0));
            if (block >= c_.blocks.size())
                continue;
            const Span span{c_.blocks[block].offset, c_.blocks[block].size};
            if (Overlap(span, skipped)) {
                skippedYet = true;
                continue;
            }
            for (const Move& m : model_.moves) {
                EXPECT_FALSE(!switched && skippedYet && call.status == 0 &&
                             Overlap(m.to, skipped) && Overlap(m.from, span))
                    << "the block at " << Hex(span.offset) << ", which holds the old place "
                    << Hex(m.from.offset) << ", was written after the skip";
            }
        }
        if (c_.Moves() && !Overlap(skipped, list)) {
            EXPECT_EQ(OffsetOf(flash, "$KOVRA"), list.offset) << "the lists were switched";
            EXPECT_THAT(Cut(flash, list.offset, list.size),
                        SameBytes(Cut(c_.flash, list.offset, list.size)));
        }
        return !Broken();
    }

    // The fault as a found one: its kind, and which write of which block it hits.
    std::string AsFound(const Fault& fault) const
    {
        constexpr const char* kKinds[] = {"PowerLoss", "CorruptOnce", "CorruptForGood", "Fails"};
        const auto blockOf = [&](const TracedCall& call) {
            return model_.BlockAt(call["addr"] - FlashAddress(c_.size, 0));
        };
        const size_t block = blockOf(cleanCalls_[fault.call - 1]);
        int nth = 0;
        for (size_t i = 0; i < fault.call; ++i)
            nth += blockOf(cleanCalls_[i]) == block && cleanCalls_[i].status == 0;
        return "to keep: {\"" + what_ + "\", <the layout>, " + std::to_string(seed_) +
               ", FaultKind::" + kKinds[static_cast<int>(fault.kind)] + ", " +
               Hex(c_.blocks[block].offset) + ", " + std::to_string(nth) + "},";
    }

    void RunWith(const Fault& fault)
    {
        const std::string key = KeyOf(fault, Function());
        SCOPED_TRACE(Context() + key + '\n' + AsFound(fault));
        const RunResult run = Start(key);
        const Bytes after = board_->Flash();
        const bool failed = run.status != 0;
        const Progress p = Follow(model_, run.trace, Function(), fault, failed);
        if (!p.surprise.empty()) {
            ADD_FAILURE() << p.surprise << '\n' << Shown{run};
            return;
        }
        if (!FaultedRunHolds(run, after, fault, p) || !failed)
            return;
        const Allowance allowance = Exemptions(model_, p, fault, after).Work();
        SCOPED_TRACE(Stages(p));
        SCOPED_TRACE(testing::Message() << "--- the faulted run\n" << Shown{run});
        SecondRunHolds(Again(), after, allowance);
    }

    bool FaultedRunHolds(const RunResult& run, const Bytes& after, const Fault& fault,
                         const Progress& p)
    {
        if (run.status == 0 || fault.kind == FaultKind::CorruptOnce) {
            EXPECT_EQ(run.status, 0) << Shown{run};
            EXPECT_EQ(run.trace.how, "restart") << Shown{run};
            EXPECT_THAT(after, SameBytes(model_.clean));
            return !Broken();
        }
        const bool powerLoss = fault.kind == FaultKind::PowerLoss;
        EXPECT_EQ(run.trace.how, powerLoss ? "power-loss" : "exit") << Shown{run};
        // Only this status sends the user to run the update again.
        const int status = powerLoss           ? kPowerLossStatus
                           : after != c_.flash ? kWriteRomFail
                                               : run.status;
        EXPECT_EQ(run.status, status) << Shown{run};
        if (!p.failed) {
            ADD_FAILURE() << "the faulted write is not in the trace\n" << Shown{run};
            return false;
        }
        // Each block as the writes that went through left it, and the failed one as the fault did.
        for (size_t b = 0; b < c_.blocks.size(); ++b) {
            const Span block = c_.blocks[b];
            std::vector<Bytes> expected = model_.Forms(b, p.stage[b]);
            if (b == *p.failed && powerLoss)
                expected = {Bytes(block.size, kErased)};
            if (b == *p.failed && fault.kind == FaultKind::CorruptForGood) {
                expected = model_.Forms(b, p.pending);
                // A failed switch is written back with both lists as the flash had them, and
                // the fault spoils that write too.
                if (b == model_.SwitchBlock() && p.writes[b] == model_.SwitchingWrite(b) &&
                    !c_.layout.direct)
                    expected = {Cut(model_.heldWithLists, c_.blocks[b].offset, c_.blocks[b].size)};
                for (Bytes& form : expected)
                    form[block.size / 2] = static_cast<uint8_t>(~form[block.size / 2]);
            }
            const Bytes now = Cut(after, block.offset, block.size);
            if (std::ranges::count(expected, now) == 0) {
                EXPECT_THAT(now, SameBytes(expected.front()))
                    << "the block at " << Hex(block.offset) << ", in stage " << p.stage[b] << '\n'
                    << Shown{run};
                return false;
            }
        }
        return true;
    }

    // The blocks that the faulted run had written when it stopped, and the one whose write failed.
    std::string Stages(const Progress& p) const
    {
        constexpr const char* kStages[] = {"", " held", " final"};
        std::string text = "the faulted run stopped with these blocks written:";
        for (size_t b = 0; b < c_.blocks.size(); ++b) {
            if (p.stage[b] != 0)
                text += ' ' + Hex(c_.blocks[b].offset) + kStages[p.stage[b]];
        }
        if (p.failed)
            text += "; the write of " + Hex(c_.blocks[*p.failed].offset) + " failed";
        return text;
    }

    void SecondRunHolds(const RunResult& again, const Bytes& after, const Allowance& allowance)
    {
        SCOPED_TRACE("the second run, which may lose: " + allowance.why);
        const Bytes flash = board_->Flash();
        if (IsRefusal(again)) {
            EXPECT_TRUE(allowance.mayRefuse) << "a refusal where no data was lost\n"
                                             << Shown{again};
            EXPECT_THAT(flash, SameBytes(after));
            return;
        }
        EXPECT_EQ(again.status, 0) << Shown{again};
        EXPECT_EQ(again.trace.how, "restart") << Shown{again};
        for (uint32_t i = 0; i < c_.size; ++i) {
            const Allowance::Rule rule = allowance.rule[i];
            const bool clean = flash[i] == model_.clean[i];
            const bool left = flash[i] == after[i];
            const bool holds = rule == Allowance::Any || (rule == Allowance::Clean && clean) ||
                               (rule == Allowance::AsLeft && left) ||
                               (rule == Allowance::CleanOrLeft && (clean || left));
            if (!holds) {
                ADD_FAILURE() << "the byte at " << Hex(i) << model_.WhatIs(i)
                              << ", in the block at " << Hex(c_.blocks[model_.BlockAt(i)].offset)
                              << ", holds " << Hex(flash[i]) << ", clean " << Hex(model_.clean[i])
                              << ", left by the fault " << Hex(after[i]) << ", old "
                              << Hex(c_.flash[i]) << '\n'
                              << Shown{again};
                return;
            }
        }
    }

    const Case& c_;
    Model model_;
    uint32_t seed_; // of the bytes
    std::string what_;
    int failures_;
    std::unique_ptr<Board> board_;
    std::string keys_;
    std::string cleanWrites_;
    std::vector<TracedCall> cleanCalls_;
};

int Runs()
{
    const char* const wanted = std::getenv("K4R_CARRY_RUNS");
    return wanted != nullptr ? std::atoi(wanted) : kDefaultRuns;
}

// The seeds of a shard; K4R_CARRY_SEED names one alone, for a failure to be looked into.
std::vector<int> SeedsOf(int shard)
{
    std::vector<int> seeds;
    if (const char* const one = std::getenv("K4R_CARRY_SEED")) {
        if (shard == 0)
            seeds.push_back(std::atoi(one));
        return seeds;
    }
    for (int seed = shard; seed < Runs(); seed += kShards)
        seeds.push_back(seed);
    return seeds;
}

// A store of `size` bytes that holds nothing yet: a header of four bytes, then FFh.
constexpr uint32_t kStoreHeader = 4;
constexpr uint32_t kEmptyStoreSize = 0x100;

void PutEmptyStore(Bytes& flash, uint32_t at, uint32_t size = kEmptyStoreSize)
{
    const uint32_t header = std::min(kStoreHeader, size);
    Patch(flash, at, Bytes(header, 0x5A));
    Patch(flash, at + header, Bytes(size - header, kErased));
}

// The sweep draws what the bytes of a layout hold too, not only where its places are: data at an
// old place that is an empty store, or that repeats at the distance of its move, a new image that
// leaves an old place erased, both of the first and the last at once, and an old build erased at
// a new place. Bytes alike by chance are what a second run can mistake for a
// write. K4R_CARRY_ALIKE=0 draws the places alone, as the sweep did before.
bool DrawsAlikeBytes()
{
    const char* const wanted = std::getenv("K4R_CARRY_ALIKE");
    return wanted == nullptr || std::string(wanted) != "0";
}

void DrawAlikeBytes(Case& c, uint32_t seed)
{
    std::mt19937 random(seed ^ 0xA11CE5u);
    std::vector<Span> others;
    if (c.Moves()) {
        others.push_back(ListAt(c.layout.flashList, c.layout.regions.size()));
        others.push_back(ListAt(c.layout.imageList, c.layout.regions.size()));
    }
    for (const Move& area : c.layout.areas) {
        others.push_back(area.from);
        others.push_back(area.to);
    }
    for (const Move& region : c.layout.regions) {
        const Span from = region.from;
        const bool clear = std::ranges::none_of(
            others, [&](Span s) { return Overlap(s, from) || Overlap(s, region.to); });
        const uint32_t draw = random() % 4;
        if (Stays(region) || End(from) > c.size || End(region.to) > c.size || !clear)
            continue;
        const uint32_t shift = region.to.offset > from.offset ? region.to.offset - from.offset
                                                              : from.offset - region.to.offset;
        if (draw == 0) {
            PutEmptyStore(c.flash, from.offset, from.size);
        } else if (draw == 1 && shift != 0 && shift < from.size) {
            for (uint32_t i = shift; i < from.size; ++i)
                c.flash[from.offset + i] = c.flash[from.offset + i - shift];
        } else if (draw == 2) {
            Patch(c.image, from.offset, Bytes(from.size, kErased));
        }
    }
    // Drawn from a source of their own, so that the draws above keep their sequence, though a
    // region may take both: an empty store that the new image leaves erased at its old place,
    // where the store's own bytes and the image's agree; and an old build erased at a new place, as
    // free room is, or another region's data where that place lies on its old place.
    std::mt19937 more(seed ^ 0xE4A5Eu);
    for (const Move& region : c.layout.regions) {
        const uint32_t draw = more() % 6;
        const bool clear = std::ranges::none_of(
            others, [&](Span s) { return Overlap(s, region.from) || Overlap(s, region.to); });
        if (Stays(region) || End(region.from) > c.size || End(region.to) > c.size || !clear)
            continue;
        if (draw == 0) {
            PutEmptyStore(c.flash, region.from.offset, region.from.size);
            Patch(c.image, region.from.offset, Bytes(region.from.size, kErased));
        } else if (draw == 1 && !Overlap(region.from, region.to)) {
            Patch(c.flash, region.to.offset, Bytes(region.to.size, kErased));
        }
    }
}

// An image of a real build holds a version table, in a block that the update writes with the
// lists, and from which a second run reads whether that turn went out. Half of the layouts draw
// one, in a block clear of every place, list and rule that the update changes, where there is such
// a block: about two in five get one. It is drawn from a source of its own, so that the rest of a
// seed's layout stays as it was. K4R_CARRY_TABLE=0 draws none.
void DrawVersionTable(Layout& layout, uint32_t seed)
{
    const char* const wanted = std::getenv("K4R_CARRY_TABLE");
    std::mt19937 random(seed ^ 0x7AB1Eu);
    if ((wanted != nullptr && std::string(wanted) == "0") || random() % 2 == 0)
        return;
    std::vector<Span> taken = layout.kept;
    if (!layout.regions.empty()) {
        taken.push_back(ListAt(layout.flashList, layout.regions.size()));
        taken.push_back(ListAt(layout.imageList, layout.regions.size()));
    }
    for (const std::vector<Move>* moves : {&layout.regions, &layout.areas}) {
        for (const Move& move : *moves) {
            taken.push_back(move.from);
            taken.push_back(move.to);
        }
    }
    for (const std::optional<Span>& rule : {layout.locked, layout.skipped}) {
        if (rule)
            taken.push_back(*rule);
    }
    std::vector<Span> free;
    for (const Span& block : BlocksOf(layout)) {
        const bool clear = std::ranges::none_of(taken, [&](Span s) { return Overlap(s, block); });
        if (clear && std::ranges::find(layout.unchanged, block.offset) == layout.unchanged.end())
            free.push_back(block);
    }
    if (!free.empty())
        layout.versionTable = free[random() % free.size()].offset;
}

class CarryPromise : public testing::TestWithParam<int> {};

TEST_P(CarryPromise, HoldsOnRandomLayouts)
{
    const std::vector<int> seeds = SeedsOf(GetParam());
    int updated = 0;
    int writes = 0;
    int failing = 0;
    // A seed's sweep stops at its first failure, and the next seed's begins.
    for (const int seed : seeds) {
        Layout layout = Generator(seed).Make();
        DrawVersionTable(layout, static_cast<uint32_t>(seed));
        Case c = MakeCase(layout, seed);
        if (DrawsAlikeBytes())
            DrawAlikeBytes(c, static_cast<uint32_t>(seed));
        Sweep sweep(c, seed, "seed " + std::to_string(seed));
        sweep.Run();
        updated += sweep.updated;
        writes += sweep.writes;
        failing += sweep.Broken();
    }
    // A generator that made mostly layouts that cannot be updated would prove little.
    EXPECT_GE(updated, static_cast<int>(seeds.size()) / 2);
    RecordProperty("updated", updated);
    RecordProperty("writes", writes);
    RecordProperty("failing", failing);
}

INSTANTIATE_TEST_SUITE_P(Seeds, CarryPromise, testing::Range(0, kShards));

// Layouts on which the sweep found the promise broken, each with its fault: which write of which
// block, in the clean run, it hits. A layout whose clean run was at fault has none.
struct Found {
    const char* what;
    Layout layout;
    uint32_t seed; // of the bytes
    std::optional<FaultKind> kind;
    uint32_t block = 0;
    int nth = 0;
};

// The fault at a block's last write, which a change of order may make its only one.
constexpr int kLastWrite = -1;

constexpr std::pair<uint32_t, uint32_t> k64Of4KB{4_KB, 64};

// A region's new place lies on another's old place, and its own old place under an area's new
// place, which covers a block.
const Layout kUnderAnAreasNewPlace = {
    .runs = {{0x10000, 1},
             {0x10000, 2},
             {0x2000, 8},
             {0x1000, 8},
             {0x1000, 3},
             {0x1000, 9},
             {0x1000, 9},
             {0x1000, 3},
             {0x10000, 2}},
    .regions = {{{0x30000, 0x469}, {0x39B97, 0x469}}, {{0x70757, 0x290}, {0x30009, 0x1FF8}}},
    .areas = {{{0x4D4C9, 0x19EE3}, {0x6611D, 0x19EE3}}},
    .flashList = 0x40FDB,
    .imageList = 0x404C4,
    .named = true,
    .unchanged = {0x0, 0x20000, 0x34000, 0x36000, 0x3A000, 0x3C000, 0x3E000, 0x41000, 0x42000,
                  0x43000, 0x44000, 0x46000, 0x47000, 0x48000, 0x49000, 0x4A000, 0x4B000}};

const Found kFound[] = {
    {"an old place over three blocks, which the firmware names, erased by its first block's write",
     {.runs = {k64Of4KB},
      .regions = {{{0x8000, 0x3000}, {0x15000, 0x3000}}},
      .flashList = 0x100,
      .imageList = 0x100,
      .named = true},
     1,
     FaultKind::PowerLoss,
     0x8000,
     1},
    {"the switch block holds both places of one region and the start of another's old place, "
     "whose places meet in the next block alone; a firmware that names no regions. Written "
     "twice, it switched the lists before it moved the first region, and a failed call in "
     "between left the second run a list that names a new place with nothing there yet",
     {.runs = {k64Of4KB},
      .regions = {{{0x400, 0x80}, {0x440, 0x80}}, {{0xF80, 0x200}, {0x1100, 0x200}}},
      .flashList = 0x100,
      .imageList = 0x100},
     1,
     FaultKind::Fails,
     0x0,
     kLastWrite},
    {"-RM: the write that frees the old place is spoilt for good, and the second run carries the "
     "image's bytes from there over the data",
     {.runs = {k64Of4KB}, .areas = {{{0x8400, 0x800}, {0x20000, 0x800}}}},
     1,
     FaultKind::CorruptForGood,
     0x8000,
     1},
    {"a region over its own old place shares a block with another's new place; the power goes on "
     "the other's old place, and the second run carries the first again over its data",
     {.runs = {k64Of4KB},
      .regions = {{{0x8100, 0x400}, {0x8300, 0x400}}, {{0x20100, 0x100}, {0x8800, 0x100}}},
      .flashList = 0x100,
      .imageList = 0x100,
      .named = true},
     1,
     FaultKind::PowerLoss,
     0x20000,
     1},
    {"a block holds both places of one region that the firmware names and the new place of "
     "another; the power goes on its second write, and the second run leaves the other's new place "
     "erased",
     {.runs = {k64Of4KB},
      .regions = {{{0x8100, 0x80}, {0x8400, 0x80}}, {{0x20100, 0x80}, {0x8800, 0x80}}},
      .flashList = 0x100,
      .imageList = 0x100,
      .named = true},
     1,
     FaultKind::PowerLoss,
     0x8000,
     2},
    {"a held write spoilt for good in an old place whose data stands at its new place already; "
     "the second run carries the spoilt byte",
     {.runs = {k64Of4KB},
      .regions = {{{0x8400, 0x800}, {0x30000, 0x800}}, {{0x20000, 0x80}, {0x8000, 0x80}}},
      .flashList = 0x100,
      .imageList = 0x100},
     1,
     FaultKind::CorruptForGood,
     0x8000,
     1},
    {"a skipped block holds both places of a region and the end of the flash's list: the run "
     "writes nothing else and ends with status 0",
     {.runs = {k64Of4KB},
      .regions = {{{0x8100, 0x100}, {0x8400, 0x200}}},
      .flashList = 0x7FF0,
      .imageList = 0x5110,
      .skipped = Span{0x8000, 0x1000}},
     1},
    {"the image's list runs into a skipped block from one that holds the flash's list: the run "
     "leaves neither list whole",
     {.runs = {k64Of4KB},
      .regions = {{{0x20100, 0x80}, {0x30100, 0x80}}},
      .flashList = 0x7100,
      .imageList = 0x7FF0,
      .skipped = Span{0x8000, 0x1000}},
     1},
    {"both places of a region in one block, overlapping, on a firmware that names none; the "
     "block's final write fails, and the second run keeps the new place unwritten",
     {.runs = {k64Of4KB},
      .regions = {{{0x8100, 0x200}, {0x8180, 0x200}}},
      .flashList = 0x100,
      .imageList = 0x100},
     1,
     FaultKind::Fails,
     0x8000,
     1},
    {"-RM: the two places fill a block; a failed call on the old place's last block, and the "
     "second run refuses though the data stands at its new place",
     {.runs = {k64Of4KB}, .areas = {{{0x8800, 0x1400}, {0x9A00, 0x1400}}}},
     1,
     FaultKind::Fails,
     0x8000,
     1},
    {"the power goes on the block of the flash's list once the image's list is written; the "
     "firmware names the region, whose places overlap, and the second run keeps its new place "
     "unwritten",
     {.runs = {k64Of4KB},
      .regions = {{{0x8001, 0xF}, {0x8000, 0x4E}}},
      .flashList = 0x11FE7,
      .imageList = 0x12FE7,
      .named = true},
     1,
     FaultKind::PowerLoss,
     0x11000,
     1},
    {"a region moves down over its own old place, which runs into the next block, on a firmware "
     "that names none; the write of the lists' block is spoilt for good, and the second run keeps "
     "the new place unwritten",
     {.runs = {{0x10000, 1},
               {0x10000, 2},
               {0x2000, 2},
               {0x1000, 4},
               {0x10000, 2},
               {0x2000, 6},
               {0x2000, 9},
               {0x1000, 5},
               {0x1000, 2},
               {0x2000, 1}},
      .regions = {{{0x37FFF, 0x2DCC}, {0x37FFF, 0x2DCC}},
                  {{0x660B3, 0x29}, {0x0, 0x29}},
                  {{0xF7E9, 0x818}, {0xF2DF, 0x818}}},
      .flashList = 0x66000,
      .imageList = 0x66000,
      .unchanged = {0x20000, 0x30000, 0x32000, 0x34000, 0x35000, 0x48000, 0x58000, 0x5E000, 0x60000,
                    0x62000, 0x64000, 0x68000, 0x6A000, 0x6C000, 0x6E000, 0x70000, 0x72000, 0x74000,
                    0x76000, 0x77000, 0x78000, 0x79000, 0x7A000, 0x7B000, 0x7C000, 0x7D000}},
     33,
     FaultKind::CorruptForGood,
     0x66000,
     1},
    {"a region over its own old place spans two blocks that wait on each other; freeing one of "
     "them before the lists left a held new place that a second run took for written",
     {.runs = {{0x2000, 6}, {0x2000, 1}, {0x10000, 2}},
      .regions = {{{0x4491, 0x3B6F}, {0x40DF, 0x3B8D}}, {{0x2C04, 0x9E}, {0x2C8B, 0x9E}}},
      .flashList = 0x1FDD,
      .imageList = 0x1FDD,
      .named = true,
      .unchanged = {0xA000, 0xC000, 0xE000, 0x1E000}},
     128},
    {"a region over its own old place in one block, and another's places in a skipped block that "
     "comes later: the run frees the first region's old place before it meets the skipped one",
     {.runs = {{0x1000, 7}, {0x1000, 4}, {0x2000, 7}},
      .regions = {{{0x4BE8, 0x4}, {0x4BE7, 0x4}}, {{0x8000, 0x367D}, {0xAF82, 0x367D}}},
      .flashList = 0x10FFF,
      .imageList = 0x1225B,
      .skipped = Span{0xA000, 0x1000},
      .unchanged = {0x0, 0x3000, 0x5000, 0x7000, 0x13000, 0x15000, 0x17000}},
     533},
    {"a region over its own old place in the block of both lists, on a firmware that names none: "
     "the held write named the new place before it held the data, and a failed call on the "
     "block's second write left it so",
     {.runs = {{0x10000, 2}, {0x1000, 1}, {0x1000, 3}, {0x1000, 1}, {0x10000, 1}, {0x10000, 2}},
      .regions = {{{0x34FCB, 0x35}, {0x34FBB, 0x40}}},
      .flashList = 0x33849,
      .imageList = 0x26549,
      .kept = {{0x35001, 0x3D4}},
      .unchanged = {0x0, 0x10000, 0x20000, 0x21000, 0x22000, 0x23000, 0x24000, 0x45000}},
     40,
     FaultKind::Fails,
     0x25000,
     1},
    {"the same in a block of 64 KB among smaller ones, with a second region that moves elsewhere",
     {.runs = {{0x1000, 7},
               {0x2000, 7},
               {0x1000, 5},
               {0x1000, 7},
               {0x2000, 7},
               {0x1000, 9},
               {0x10000, 1},
               {0x2000, 2},
               {0x2000, 2},
               {0x10000, 2},
               {0x10000, 1}},
      .regions = {{{0x63D5F, 0x1AD6}, {0x62C3D, 0x1AD6}}, {{0x691CE, 0x36}, {0x6FFCB, 0x36}}},
      .flashList = 0x6E67F,
      .imageList = 0x6E67F,
      .unchanged = {0x0,     0x1000,  0x2000,  0x3000,  0x4000,  0x5000,  0x6000,  0x7000,
                    0x9000,  0xB000,  0xD000,  0xF000,  0x11000, 0x13000, 0x15000, 0x16000,
                    0x17000, 0x18000, 0x19000, 0x1A000, 0x1B000, 0x1C000, 0x1D000, 0x1F000,
                    0x20000, 0x23000, 0x25000, 0x29000, 0x2B000, 0x2D000, 0x2F000, 0x30000,
                    0x31000, 0x32000, 0x33000, 0x34000, 0x35000, 0x36000, 0x37000, 0x38000,
                    0x48000, 0x4A000, 0x4C000, 0x4E000, 0x50000}},
     57,
     FaultKind::Fails,
     0x60000,
     1},
    {"a region over its own old place runs on into a block where another does the same: the first "
     "block freed the old place before the second was written, and the power goes on the second",
     {.runs = {k64Of4KB},
      .regions = {{{0x8800, 0x600}, {0x8C00, 0x600}}, {{0x9400, 0x100}, {0x9480, 0x100}}},
      .flashList = 0x100,
      .imageList = 0x1100},
     1,
     FaultKind::PowerLoss,
     0x9000,
     1},
    {"the same, with the second block skipped: the run freed the first old place before it",
     {.runs = {k64Of4KB},
      .regions = {{{0x8800, 0x600}, {0x8C00, 0x600}}, {{0x9400, 0x100}, {0x9480, 0x100}}},
      .flashList = 0x100,
      .imageList = 0x1100,
      .skipped = Span{0x9000, 0x1000}},
     1},
    {"the same on the direct path, which took the plan for one without a held write",
     {.runs = {k64Of4KB},
      .regions = {{{0x8800, 0x600}, {0x8C00, 0x600}}, {{0x9400, 0x100}, {0x9480, 0x100}}},
      .flashList = 0x100,
      .imageList = 0x1100,
      .direct = true},
     1},
    {"a region over its own old place runs on into a block that another's old place fills: no run "
     "can tell that block written, and the power goes on the image's list",
     {.runs = {k64Of4KB},
      .regions = {{{0x8800, 0x600}, {0x8C00, 0x600}}, {{0x9200, 0xE00}, {0x20000, 0xE00}}},
      .flashList = 0x100,
      .imageList = 0x1100,
      .named = true},
     1,
     FaultKind::PowerLoss,
     0x1000,
     1},
    {"a region moves up a byte, and the one byte of its old place outside the new one equals the "
     "image: a first run took the data for moved",
     {.runs = {k64Of4KB},
      .regions = {{{0x8100, 0x200}, {0x8101, 0x200}}},
      .flashList = 0x100,
      .imageList = 0x100},
     932},
    {"a region over its own old place in one block, and the block of the image's list skipped: "
     "the run freed the old place, and the lists could not follow",
     {.runs = {k64Of4KB},
      .regions = {{{0x8100, 0x200}, {0x8180, 0x200}}},
      .flashList = 0x100,
      .imageList = 0x1100,
      .skipped = Span{0x1000, 0x1000}},
     1},
    {"the same with the lists in a skipped block of 64 KB, among three regions of mixed sizes",
     {.runs = {{0x1000, 5},
               {0x1000, 12},
               {0x1000, 8},
               {0x1000, 2},
               {0x2000, 10},
               {0x1000, 2},
               {0x10000, 2}},
      .regions = {{{0x3FCF0, 0x1310}, {0x3F1B2, 0x1310}},
                  {{0x30DF, 0x3F21}, {0x60A9, 0x3F4D}},
                  {{0xEFE4, 0x1D}, {0x9FFF, 0x1D}}},
      .flashList = 0x339E5,
      .imageList = 0x339E5,
      .kept = {{0x2FBDA, 0x427}, {0x4B58E, 0x443}},
      .skipped = Span{0x31000, 0x10000},
      .unchanged = {0x0,     0x1000,  0x2000,  0xB000,  0xC000,  0xD000,  0x11000, 0x12000,
                    0x13000, 0x14000, 0x15000, 0x16000, 0x17000, 0x18000, 0x19000, 0x1A000,
                    0x1D000, 0x21000, 0x23000, 0x25000, 0x27000, 0x29000, 0x2B000, 0x2D000}},
     774},
    {"-RM: an area fills its old place's block, whose write is spoilt for good; the second run "
     "carried the spoilt bytes over the data at the new place",
     {.runs = {k64Of4KB}, .areas = {{{0x8000, 0x1000}, {0x20000, 0x1000}}}},
     1,
     FaultKind::CorruptForGood,
     0x8000,
     1},
    {"-RM: an area moves down a byte, and its old place runs on into the next block; the power "
     "goes on another area's old place before that block is written, and the second run shifted "
     "the data once more",
     {.runs = {{0x2000, 4}, {0x10000, 2}},
      .areas = {{{0x7FFF, 0x4}, {0x8001, 0x4}}, {{0x12ABA, 0x5547}, {0x12AB9, 0x5547}}},
      .kept = {{0x1B0B5, 0x55B}, {0x9EBE, 0x144}},
      .unchanged = {0x0, 0x2000, 0x4000}},
     313,
     FaultKind::PowerLoss,
     0x6000,
     1},
    {"-RM: an area's new place fills a block of 64 KB over most of its old place; the power goes "
     "on the old place's other block, and the second run refused though the data stood whole",
     {.runs = {{0x10000, 2}}, .areas = {{{0x1F45, 0x10000}, {0x0, 0x10000}}}},
     600,
     FaultKind::PowerLoss,
     0x10000,
     1},
    {"a region over its own old place shares its block with one that stays; the power goes on the "
     "image's list, and the second run took the staying region's bytes for the block unwritten",
     {.runs = {k64Of4KB},
      .regions = {{{0x8100, 0x40}, {0x8100, 0x40}}, {{0x8800, 0x100}, {0x8780, 0x100}}},
      .flashList = 0x100,
      .imageList = 0x1100},
     1,
     FaultKind::PowerLoss,
     0x1000,
     1},
    {"a region's new place lies on another's old place, in a block that holds both of the other's "
     "places, on a firmware that names none: written held and again after the switch, a power "
     "loss on its second write left the first region at an old place that nothing named; the "
     "power goes on its one write now",
     {.runs = {{0x10000, 2}},
      .regions = {{{0xFAE9, 0x518}, {0xFAE9, 0x518}},
                  {{0x1DC1A, 0x23E6}, {0x17D1C, 0x249A}},
                  {{0xD23A, 0x19}, {0x1FFE6, 0x19}}},
      .flashList = 0x1,
      .imageList = 0x1,
      .kept = {{0x48E3, 0xEF}}},
     129,
     FaultKind::PowerLoss,
     0x10000,
     1},
    {"the switch block holds a region's old place, which the firmware names, and its held write is "
     "spoilt for good there; the second run kept the spoilt old place as the firmware's own data",
     {.runs = {{0x2000, 7}, {0x1000, 12}, {0x10000, 1}, {0x1000, 3}, {0x2000, 2}, {0x10000, 2}},
      .regions = {{{0xAAB1, 0xA2D}, {0x29502, 0xAFE}}},
      .areas = {{{0x1FACF, 0x22}, {0xBB2D, 0x22}}},
      .flashList = 0xBFE7,
      .imageList = 0xDE2D,
      .named = true,
      .kept = {{0x1DB0F, 0x66B}, {0x3E84, 0x17C}},
      .unchanged = {0x0,     0x4000,  0x6000,  0xE000,  0xF000,  0x10000, 0x13000,
                    0x14000, 0x15000, 0x16000, 0x17000, 0x18000, 0x19000, 0x2A000,
                    0x2B000, 0x2C000, 0x2D000, 0x2F000, 0x31000, 0x41000}},
     352,
     FaultKind::CorruptForGood,
     0xA000,
     1},
    {"-RM: the new place lies over the first of the old place's three blocks; the power goes on "
     "the last, and the second run refuses though the data stands at its new place",
     {.runs = {k64Of4KB}, .areas = {{{0x8800, 0x2000}, {0x7000, 0x2000}}}},
     1,
     FaultKind::PowerLoss,
     0xA000,
     1},
    {"-RM: an area moves a byte down, beside one whose old place begins in the block before; the "
     "power goes on that block, and the second run carries the first again over its data",
     {.runs = {k64Of4KB},
      .areas = {{{0x7FFF, 0x4}, {0x8010, 0x4}}, {{0x8101, 0xF00}, {0x8100, 0xF00}}}},
     1,
     FaultKind::PowerLoss,
     0x7000,
     1},
    {"a region's new place lies on another's old place in the block of the lists, on a firmware "
     "that names none; the block's final write fails, and the second run keeps that new place "
     "unwritten",
     {.runs = {k64Of4KB},
      .regions = {{{0x8600, 0x20}, {0x20000, 0x20}}, {{0x30000, 0x20}, {0x8610, 0x20}}},
      .flashList = 0x8000,
      .imageList = 0x8000},
     1,
     FaultKind::Fails,
     0x8000,
     1},
    {"a region over its own old place, and the block of the flash's list skipped after the switch: "
     "writing the early block back in its held form spoilt the new place that the lists named",
     {.runs = {k64Of4KB},
      .regions = {{{0x8100, 0x400}, {0x8300, 0x400}}},
      .flashList = 0x30000,
      .imageList = 0x1100,
      .skipped = Span{0x30000, 0x1000}},
     1},
    {"the same on a firmware that names the region",
     {.runs = {k64Of4KB},
      .regions = {{{0x8100, 0x400}, {0x8300, 0x400}}},
      .flashList = 0x30000,
      .imageList = 0x1100,
      .named = true,
      .skipped = Span{0x30000, 0x1000}},
     1},
    {"a region moves within a block that is the same in both builds and has no bytes outside the "
     "places: a first run took the old place for freed",
     {.runs = {k64Of4KB},
      .regions = {{{0x8800, 0x800}, {0x8000, 0x800}}},
      .flashList = 0x100,
      .imageList = 0x100,
      .named = true,
      .unchanged = {0x8000}},
     1},
    {"-RM: the same with an area",
     {.runs = {k64Of4KB}, .areas = {{{0x8800, 0x800}, {0x8000, 0x800}}}, .unchanged = {0x8000}},
     1},
    {"-RM: an area's new place fills a block and lies on the start of its old place, which runs "
     "on into the next block; that block's write fails, and the second run carried the area again "
     "from the freed bytes",
     {.runs = {k64Of4KB}, .areas = {{{0x8800, 0x1000}, {0x8000, 0x1000}}}},
     1,
     FaultKind::Fails,
     0x9000,
     1},
    {"-RM: the same with an old place over three blocks, the write that frees the middle one "
     "spoilt for good",
     {.runs = {k64Of4KB}, .areas = {{{0x8800, 0x2400}, {0x6C00, 0x2400}}}},
     1,
     FaultKind::CorruptForGood,
     0x9000,
     1},
    {"a region moves two bytes up, its new place ending in the first byte of the block of both "
     "lists, on a firmware that names none; the final write of its other block failed after the "
     "lists, and the second run kept the unwritten new place",
     {.runs = {k64Of4KB},
      .regions = {{{0x8FD8, 0x27}, {0x8FDA, 0x27}}},
      .flashList = 0x9600,
      .imageList = 0x9400},
     1,
     FaultKind::Fails,
     0x8000,
     kLastWrite},
    {"the block of the lists holds a region over its own old place and the old place of another, "
     "whose new place is in a block that goes out once before the lists, on a firmware that names "
     "none; the final write of the lists' block failed, and the second run kept the unwritten "
     "new place",
     {.runs = {k64Of4KB},
      .regions = {{{0x8800, 0x40}, {0x8820, 0x40}},
                  {{0x8400, 0x40}, {0x9200, 0x40}},
                  {{0x8F00, 0x400}, {0x30000, 0x400}}},
      .flashList = 0x8100,
      .imageList = 0x8100},
     1,
     FaultKind::Fails,
     0x8000,
     kLastWrite},
    {"an area's new place covers the first block of a region's old place; the last write of that "
     "block is spoilt for good inside the area's copy, where a run that took the block for "
     "unwritten would carry the area's bytes as the region's",
     {.runs = {k64Of4KB},
      .regions = {{{0x8000, 0x1200}, {0x30000, 0x1200}}},
      .areas = {{{0x20000, 0x1000}, {0x8000, 0x1000}}},
      .flashList = 0x100,
      .imageList = 0x100},
     1,
     FaultKind::CorruptForGood,
     0x8000,
     kLastWrite},
    {"a region's new place lies in the block of the lists and its old place beside another's new "
     "place; the power goes on the held write of that block, which went before the lists, and "
     "the region's only copy was lost",
     {.runs = {k64Of4KB},
      .regions = {{{0x30100, 0x100}, {0x800, 0x100}}, {{0x9000, 0x100}, {0x30800, 0x100}}},
      .flashList = 0x100,
      .imageList = 0x100},
     1,
     FaultKind::PowerLoss,
     0x30000,
     1},
    {"a region's places overlap in one block and its new place runs on into the block of the "
     "image's list, on a firmware that names none; the write of that block, which switches the "
     "lists, is spoilt for good, and the second run took the unwritten new place for the region",
     {.runs = {k64Of4KB},
      .regions = {{{0x8C00, 0x400}, {0x8E00, 0x400}}},
      .flashList = 0x30000,
      .imageList = 0x9400},
     1,
     FaultKind::CorruptForGood,
     0x9000,
     1},
    {"-RM: an area's new place begins on the last byte of its old place; the write that frees the "
     "rest of the old place fails, and the second run carried the area again over its copy",
     {.runs = {k64Of4KB}, .areas = {{{0x7FD5, 0x2C}, {0x8000, 0x2C}}}},
     1,
     FaultKind::Fails,
     0x7000,
     1},
    {"the flash's list runs into the block of the image's list, which went out as it ends before "
     "the switch and so took the old list away; a region moves inside the switch block, on a "
     "firmware that names none, and the write of the image's list is spoilt for good",
     {.runs = {k64Of4KB},
      .regions = {{{0x4489, 0xB76}, {0x40F0, 0xBAC}}},
      .flashList = 0x4FFF,
      .imageList = 0x59EB},
     1,
     FaultKind::CorruptForGood,
     0x5000,
     1},
    {"both lists share their place and begin alike in the block before the one where they "
     "differ, so the write of that first block switched nothing, and the old place was freed "
     "while the flash still named it; the power goes on the write that frees it",
     {.runs = {k64Of4KB},
      .regions = {{{0x1000, 0x100}, {0x9000, 0x100}}},
      .flashList = 0x4FFF,
      .imageList = 0x4FFF,
      .named = true},
     1,
     FaultKind::PowerLoss,
     0x1000,
     1},
    {"both lists share their place and differ in two blocks; the second of them went out again "
     "only in the last turn, so the flash named a list half old and half new while old places "
     "were freed; the power goes on the write that frees the second region's old place",
     {.runs = {k64Of4KB},
      .regions = {{{0x1000, 0x100}, {0x9000, 0x100}}, {{0x2000, 0x100}, {0xA000, 0x100}}},
      .flashList = 0x4FF0,
      .imageList = 0x4FF0},
     1,
     FaultKind::PowerLoss,
     0x2000,
     1},
    {"both lists share their place and differ in two blocks; the power goes on the write of the "
     "second block, which cuts the flash's list short there, and on a firmware that names none "
     "what was left of it named too few places and the data was not carried",
     {.runs = {k64Of4KB},
      .regions = {{{0x1000, 0x100}, {0x9000, 0x100}}, {{0x2000, 0x100}, {0xA000, 0x100}}},
      .flashList = 0x4FF0,
      .imageList = 0x4FF0},
     1,
     FaultKind::PowerLoss,
     0x5000,
     1},
    {"the same on a firmware that names the regions: their places are the firmware's",
     {.runs = {k64Of4KB},
      .regions = {{{0x1000, 0x100}, {0x9000, 0x100}}, {{0x2000, 0x100}, {0xA000, 0x100}}},
      .flashList = 0x4FF0,
      .imageList = 0x4FF0,
      .named = true},
     1,
     FaultKind::PowerLoss,
     0x5000,
     1},
    {"the same, with the power lost on the second write of that block, after the switch",
     {.runs = {k64Of4KB},
      .regions = {{{0x1000, 0x100}, {0x9000, 0x100}}, {{0x2000, 0x100}, {0xA000, 0x100}}},
      .flashList = 0x4FF0,
      .imageList = 0x4FF0,
      .named = true},
     1,
     FaultKind::PowerLoss,
     0x5000,
     2},
    {"the image's list ends just in front of the block of an old place, which the power cuts "
     "off as it ends; the list is whole, but the block under its end entry was taken for one "
     "that cut it short, and a lock elsewhere made the run refuse",
     {.runs = {k64Of4KB},
      .regions = {{{0x11FEA, 0x16}, {0x2E51C, 0x16}}},
      .flashList = 0x10C31,
      .imageList = 0x10FE7,
      .named = true,
      .locked = Span{0x22000, 0x1000}},
     1,
     FaultKind::PowerLoss,
     0x11000,
     2},
    {"both lists share their place, and the region's entry runs from one block into the next; "
     "the power goes on the write of the second block, which leaves the entry ending in FFh "
     "bytes, a list as long as the image's",
     {.runs = {k64Of4KB},
      .regions = {{{0x1080, 0x100}, {0x9000, 0x100}}},
      .flashList = 0x4FF8,
      .imageList = 0x4FF8},
     1,
     FaultKind::PowerLoss,
     0x5000,
     1},
    {"the same on a firmware that names the region",
     {.runs = {k64Of4KB},
      .regions = {{{0x1080, 0x100}, {0x9000, 0x100}}},
      .flashList = 0x4FF8,
      .imageList = 0x4FF8,
      .named = true},
     1,
     FaultKind::PowerLoss,
     0x5000,
     1},
    {"an area's new place lies on the end of a region's old place, which the firmware names; the "
     "final write of their block is spoilt for good, and the second run kept the region's old "
     "place as the firmware's own data and refused",
     {.runs = {k64Of4KB},
      .regions = {{{0x8F00, 0x200}, {0x20000, 0x200}}},
      .areas = {{{0x8100, 0x400}, {0x9000, 0x400}}},
      .flashList = 0x100,
      .imageList = 0x100,
      .named = true},
     1,
     FaultKind::CorruptForGood,
     0x9000,
     kLastWrite},
    {"a skipped block holds the old place, the end of the new place and the start of the lists: "
     "the run writes nothing else and ends with status 0",
     {.runs = {k64Of4KB},
      .regions = {{{0x8A00, 0x2}, {0x7700, 0x18A0}}},
      .flashList = 0x8FFF,
      .imageList = 0x8FFF,
      .skipped = Span{0x8000, 0x1000}},
     1},
    {"the write that frees a region's old place, which the firmware names, is spoilt for good; the "
     "second run keeps the spoilt old place as the firmware's own data",
     {.runs = {k64Of4KB},
      .regions = {{{0x8000, 0x1000}, {0x20000, 0x1000}}},
      .flashList = 0x100,
      .imageList = 0x100,
      .named = true},
     1,
     FaultKind::CorruptForGood,
     0x8000,
     1},
    {"a region's new place shares a block with another's old place, which the firmware names; "
     "that block's final write, after the lists, is spoilt for good inside the new place, and the "
     "second run kept the spoilt copy as well as the old place",
     {.runs = {k64Of4KB},
      .regions = {{{0x8000, 0x200}, {0x20700, 0x200}}, {{0x20000, 0x100}, {0x30000, 0x100}}},
      .flashList = 0x100,
      .imageList = 0x100,
      .named = true},
     1,
     FaultKind::CorruptForGood,
     0x20000,
     kLastWrite},
    {"a region's old place spans two blocks, and another's new place lies on all of it; the final "
     "write of the first block, after the lists, is spoilt for good while the second is still "
     "held, and the second run took the first region's old place for the firmware's own data "
     "and refused",
     {.runs = {k64Of4KB},
      .regions = {{{0x8FF0, 0x100}, {0x20000, 0x100}}, {{0x30000, 0x2000}, {0x8000, 0x2000}}},
      .flashList = 0x100,
      .imageList = 0x100,
      .named = true},
     1,
     FaultKind::CorruptForGood,
     0x8000,
     kLastWrite},
    {"an area's old place lies in blocks that hold nothing else carried; the write of the last "
     "block of its new place is spoilt for good, and the second run kept the spoilt copy",
     {.runs = {{0x1000, 6},
               {0x1000, 6},
               {0x1000, 3},
               {0x10000, 1},
               {0x2000, 1},
               {0x2000, 2},
               {0x1000, 7},
               {0x1000, 8},
               {0x1000, 9},
               {0x1000, 4}},
      .areas = {{{0x6001, 0x3EEA}, {0x3C001, 0x3EEA}}},
      .kept = {{0x4FFF, 0x2A6}},
      .unchanged = {0x0,     0x1000,  0x2000,  0x3000,  0xA000,  0xB000,  0xD000,  0xE000,  0xF000,
                    0x1F000, 0x21000, 0x23000, 0x25000, 0x26000, 0x29000, 0x2A000, 0x2B000, 0x2C000,
                    0x2D000, 0x2E000, 0x2F000, 0x30000, 0x31000, 0x32000, 0x33000, 0x34000, 0x35000,
                    0x36000, 0x37000, 0x38000, 0x39000, 0x3A000, 0x3B000, 0x40000}},
     2824,
     FaultKind::CorruptForGood,
     0x3F000,
     1},
    {"a region's old place holds two bytes in a block of their own before its other block; the "
     "power goes on that block's write, and the second run, the copy differing from the old place "
     "in those two bytes alone, took it for spoilt and copied the erased bytes",
     {.runs = {k64Of4KB},
      .regions = {{{0x8FFE, 0x3C0}, {0x20000, 0x3C0}}},
      .flashList = 0x100,
      .imageList = 0x100,
      .named = true},
     1,
     FaultKind::PowerLoss,
     0x8000,
     1},
    {"a region's new place lies on the first two bytes of another's old place, which end a block; "
     "the final write of that block, after the lists, is spoilt for good at a byte that shows the "
     "write, and the second run took the copy for spoilt and copied the other region's bytes",
     {.runs = {k64Of4KB},
      .regions = {{{0x8FFE, 0x400}, {0x20000, 0x400}}, {{0x30000, 0x100}, {0x8F00, 0x100}}},
      .flashList = 0x100,
      .imageList = 0x100,
      .named = true},
     1,
     FaultKind::CorruptForGood,
     0x8000,
     kLastWrite},
    {"a region grows into a block that holds an area's old place, whose new place lies in the "
     "block of the lists; that block went out held before the area had a copy, and the power "
     "went on it",
     {.runs = {{0x2000, 12}},
      .regions = {{{0x4001, 0x4EE}, {0x3FC5, 0x203C}}},
      .areas = {{{0x7FFC, 0x5}, {0x1696D, 0x5}}},
      .flashList = 0x17746,
      .imageList = 0x17746,
      .kept = {{0x17D78, 0x288}},
      .locked = Span{0xE000, 0x2000},
      .unchanged = {0x0, 0xA000, 0xC000, 0xE000, 0x10000, 0x12000, 0x14000}},
     2330,
     FaultKind::PowerLoss,
     0x6000,
     1},
    {"a region over its own old place, on a firmware that names none, has the part of its old "
     "place "
     "in its first block all inside the new place; the power goes on another region's old place, "
     "freed first after the lists, and the second run keeps the first region's new place unwritten",
     {.runs = {k64Of4KB},
      .regions = {{{0x4100, 0x80}, {0x30000, 0x80}}, {{0x20F00, 0x200}, {0x20E00, 0x200}}},
      .flashList = 0x100,
      .imageList = 0x100},
     1,
     FaultKind::PowerLoss,
     0x4000,
     1},
    {"a region grows where it stands, into the next block, and nothing moves; the power goes on a "
     "block between the lists and the one it grows into, and the second run keeps the old "
     "build's bytes there",
     {.runs = {k64Of4KB},
      .regions = {{{0x8F00, 0x80}, {0x8F00, 0x400}}},
      .flashList = 0x100,
      .imageList = 0x100},
     1,
     FaultKind::PowerLoss,
     0x4000,
     1},
    {"the same where the firmware names the region",
     {.runs = {k64Of4KB},
      .regions = {{{0x8F00, 0x80}, {0x8F00, 0x400}}},
      .flashList = 0x100,
      .imageList = 0x100,
      .named = true},
     1,
     FaultKind::PowerLoss,
     0x4000,
     1},
    {"a region grows where it stands and nothing moves; the firmware skips the block of the "
     "lists, which leaves the region as it was, and the run must go on",
     {.runs = {k64Of4KB},
      .regions = {{{0x8F00, 0x80}, {0x8F00, 0x400}}},
      .flashList = 0x100,
      .imageList = 0x100,
      .skipped = Span{0x0, 0x1000}},
     1},
    {"the same with an area that moves",
     {.runs = {k64Of4KB},
      .regions = {{{0x8F00, 0x80}, {0x8F00, 0x400}}},
      .areas = {{{0x20100, 0x40}, {0x30100, 0x40}}},
      .flashList = 0x100,
      .imageList = 0x100,
      .skipped = Span{0x0, 0x1000}},
     1},
    {"a region grows where it stands and nothing moves; the firmware skips the block of the "
     "image's list, away from the flash's, and the run must stop before it takes the flash's list "
     "away",
     {.runs = {k64Of4KB},
      .regions = {{{0x8F00, 0x80}, {0x8F00, 0x400}}},
      .flashList = 0x100,
      .imageList = 0x3100,
      .skipped = Span{0x3000, 0x1000}},
     1},
    {"the same with the lists the other way round",
     {.runs = {k64Of4KB},
      .regions = {{{0x8F00, 0x80}, {0x8F00, 0x400}}},
      .flashList = 0x3100,
      .imageList = 0x100,
      .skipped = Span{0x0, 0x1000}},
     1},
    {"the same where the firmware locks the block of the image's list: the run wrote the other "
     "blocks before its write found the lock, where it must refuse before any",
     {.runs = {k64Of4KB},
      .regions = {{{0x8F00, 0x80}, {0x8F00, 0x400}}},
      .flashList = 0x100,
      .imageList = 0x3100,
      .locked = Span{0x3000, 0x1000}},
     1},
    {"the same on the direct path, with a failed call",
     {.runs = {k64Of4KB},
      .regions = {{{0x8F00, 0x80}, {0x8F00, 0x400}}},
      .flashList = 0x100,
      .imageList = 0x100,
      .direct = true},
     1,
     FaultKind::Fails,
     0x4000,
     1},
    // Where the copy and the old place differ at a byte, only the order of the writes tells which
    // of the two a spoilt write left.
    {"-RM: two areas whose blocks wait on each other; the held write of the copy's block, after "
     "that of the old place's, is spoilt for good, and the second run kept the spoilt copy",
     {.runs = {{0x10000, 2},
               {0x10000, 1},
               {0x1000, 7},
               {0x10000, 2},
               {0x1000, 7},
               {0x10000, 1},
               {0x2000, 4},
               {0x1000, 6},
               {0x1000, 4}},
      .areas = {{{0xEE3, 0xF5E}, {0x7C001, 0xF5E}}, {{0x7CFCD, 0x32}, {0xE58F, 0x32}}},
      .kept = {{0x7204D, 0x52E}},
      .unchanged = {0x10000, 0x20000, 0x30000, 0x31000, 0x32000, 0x33000, 0x34000,
                    0x35000, 0x36000, 0x47000, 0x57000, 0x58000, 0x59000, 0x5B000,
                    0x5C000, 0x5D000, 0x5E000, 0x6E000, 0x70000, 0x74000, 0x76000,
                    0x78000, 0x79000, 0x7A000, 0x7B000, 0x7D000, 0x7E000, 0x7F000}},
     501,
     FaultKind::CorruptForGood,
     0x7C000,
     1},
    {"-RM: the copy's block goes out once, after the held write of the old place's block, and "
     "that write is spoilt for good",
     {.runs = {{0x2000, 10},
               {0x2000, 4},
               {0x1000, 7},
               {0x1000, 4},
               {0x1000, 2},
               {0x2000, 7},
               {0x1000, 1},
               {0x2000, 11},
               {0x2000, 10},
               {0x1000, 6},
               {0x10000, 1},
               {0x2000, 4}},
      .areas = {{{0x28001, 0x5DC3}, {0x2EC4D, 0x5DC3}}, {{0x34FFA, 0x6}, {0x34FFB, 0x6}}},
      .unchanged = {0x0,     0x2000,  0x4000,  0x6000,  0x8000,  0xA000,  0xC000,  0xE000,  0x10000,
                    0x12000, 0x14000, 0x16000, 0x18000, 0x1A000, 0x1C000, 0x1D000, 0x1E000, 0x20000,
                    0x21000, 0x22000, 0x23000, 0x24000, 0x25000, 0x26000, 0x27000, 0x37000, 0x38000,
                    0x3A000, 0x3C000, 0x3E000, 0x40000, 0x42000, 0x46000, 0x48000, 0x4A000, 0x4C000,
                    0x4E000, 0x50000, 0x52000, 0x54000, 0x56000, 0x58000, 0x5A000, 0x5C000, 0x5E000,
                    0x60000, 0x62000, 0x63000, 0x64000, 0x65000, 0x66000, 0x67000, 0x68000, 0x78000,
                    0x7A000, 0x7C000, 0x7E000}},
     1492,
     FaultKind::CorruptForGood,
     0x33000,
     1},
    // Guards for readings of that order which lost data: a freeing write spoilt elsewhere in its
    // block, which leaves the old place's bytes as the image has them, and a copy spoilt by the
    // last write of its block, which came after that of the old place's block.
    {"the write that frees two bytes of a region's old place is spoilt for good elsewhere in its "
     "block",
     {.runs = {{0x1000, 7},
               {0x1000, 3},
               {0x1000, 8},
               {0x2000, 2},
               {0x1000, 7},
               {0x1000, 4},
               {0x1000, 11},
               {0x1000, 1},
               {0x1000, 12},
               {0x1000, 2},
               {0x1000, 1},
               {0x1000, 11}},
      .regions = {{{0x1AFFE, 0x3C0}, {0x87FA, 0x3C0}}},
      .areas = {{{0x33E28, 0xBF8}, {0x347EA, 0xBF8}}},
      .flashList = 0x38FE7,
      .imageList = 0x3840C,
      .named = true,
      .unchanged = {0x0,     0x1000,  0x2000,  0x3000,  0x4000,  0x5000,  0x6000,  0x7000,  0xA000,
                    0xB000,  0xC000,  0xD000,  0xE000,  0xF000,  0x10000, 0x11000, 0x12000, 0x14000,
                    0x16000, 0x17000, 0x18000, 0x19000, 0x1C000, 0x1E000, 0x20000, 0x21000, 0x22000,
                    0x23000, 0x24000, 0x25000, 0x26000, 0x27000, 0x28000, 0x29000, 0x2A000, 0x2B000,
                    0x2C000, 0x2D000, 0x2E000, 0x2F000, 0x30000, 0x31000, 0x32000, 0x36000, 0x37000,
                    0x3A000, 0x3B000, 0x3C000, 0x3D000, 0x3E000, 0x3F000, 0x40000, 0x41000, 0x42000,
                    0x43000, 0x44000, 0x45000, 0x46000}},
     9,
     FaultKind::CorruptForGood,
     0x1A000,
     1},
    {"an area's copy is spoilt by the last write of its block, after the held write of the old "
     "place's block and of the blocks that follow it",
     {.runs = {{0x1000, 8}, {0x1000, 11}, {0x10000, 2}},
      .regions = {{{0xAFFE, 0x16BF}, {0x13000, 0x16BF}}, {{0x22EFE, 0x102}, {0xC04F, 0x102}}},
      .areas = {{{0x1842B, 0xE80}, {0xA180, 0xE80}}},
      .flashList = 0x32FDC,
      .imageList = 0x32FDC,
      .named = true,
      .kept = {{0x1000, 0x1F}},
      .locked = Span{0xF000, 0x1000},
      .unchanged = {0x0, 0x3000, 0x4000, 0x5000, 0x6000, 0x8000, 0x9000, 0xD000, 0xE000, 0xF000,
                    0x10000, 0x11000, 0x12000}},
     1923,
     FaultKind::CorruptForGood,
     0xA000,
     2},
    {"an area's new place takes in a block that holds another area's old place, so that the block "
     "goes out twice; its second write is spoilt for good inside the copy, after a later block's "
     "held write went out: the copy was not whole once the run went past its first write",
     {.runs = {{0x1000, 3}, {0x10000, 1}, {0x1000, 7}, {0x10000, 1}, {0x1000, 6}, {0x10000, 1}},
      .areas = {{{0x2EE88, 0x177}, {0x2CFFF, 0x177}}, {{0x39981, 0x383C}, {0x2E586, 0x383C}}},
      .unchanged = {0x0, 0x1000, 0x2000, 0x3000, 0x13000, 0x14000, 0x15000, 0x16000, 0x17000,
                    0x18000, 0x19000, 0x1A000, 0x2A000, 0x2B000}},
     6046,
     FaultKind::CorruptForGood,
     0x2E000,
     2},
    {"a region moves up over its own old place on a firmware that names it; the block in front "
     "of their shared block holds the rest of the old place and the image's list, and the power "
     "goes on its held write, before the lists switch: the copy is whole, and the old place's "
     "rest, erased, no longer agrees with it",
     {.runs = {{0x1000, 4}, {0x1000, 5}, {0x1000, 9}},
      .regions = {{{0x6EE9, 0xAA1}, {0x77D4, 0xAA1}}},
      .flashList = 0x5FE7,
      .imageList = 0x6AC3,
      .named = true,
      .kept = {{0xA509, 0x65E}},
      .unchanged = {0x0, 0x1000, 0x2000, 0x9000, 0xB000, 0xC000, 0xD000, 0xE000, 0x10000, 0x11000},
      .versionTable = 0x4000},
     1865,
     FaultKind::PowerLoss,
     0x6000,
     1},
    {"the same with the held write of that block spoilt for good inside the old place's rest, "
     "which then differs from the whole copy at that byte",
     {.runs = {{0x2000, 8},
               {0x1000, 1},
               {0x1000, 1},
               {0x1000, 4},
               {0x2000, 5},
               {0x1000, 4},
               {0x10000, 2},
               {0x1000, 10},
               {0x1000, 2},
               {0x1000, 6},
               {0x1000, 12},
               {0x1000, 9},
               {0x1000, 4},
               {0x10000, 1},
               {0x1000, 1}},
      .regions = {{{0x5B78B, 0xC70}, {0x5C031, 0xC70}}, {{0x549EC, 0x23}, {0x5CFDD, 0x23}}},
      .areas = {{{0x47FE4, 0x1B}, {0x47FED, 0x1B}}},
      .flashList = 0x5AFFF,
      .imageList = 0x5B3C1,
      .named = true,
      .kept = {{0x54D9F, 0x7AE}, {0x625F1, 0x389}},
      .unchanged = {0x0,     0x2000,  0x6000,  0xA000,  0xC000,  0xE000,  0x10000, 0x11000, 0x12000,
                    0x13000, 0x15000, 0x16000, 0x18000, 0x1A000, 0x1C000, 0x1E000, 0x20000, 0x21000,
                    0x22000, 0x23000, 0x24000, 0x34000, 0x44000, 0x45000, 0x46000, 0x49000, 0x4A000,
                    0x4B000, 0x4C000, 0x4D000, 0x4E000, 0x4F000, 0x50000, 0x51000, 0x52000, 0x53000,
                    0x56000, 0x57000, 0x58000, 0x59000, 0x5D000, 0x5E000, 0x5F000, 0x60000, 0x61000,
                    0x63000, 0x64000, 0x65000, 0x66000, 0x67000, 0x68000, 0x69000, 0x6A000, 0x6B000,
                    0x6C000, 0x6D000, 0x6E000, 0x6F000, 0x7F000},
      .versionTable = 0x14000},
     744,
     FaultKind::CorruptForGood,
     0x5B000,
     1},
};

// Found, and not mended yet: on a firmware that names none, a region whose old place is named no
// more once the lists are written, while its data is split between that place and a block whose
// final write fails, and a region caught between the lists and the last write of a block where its
// new place lies on its old place; and a new place on the flash's list, which the image's list in
// front of it takes over, so that a second run no longer sees the old list held in that block;
// and a block that goes out once, before the lists, whose write is spoilt for good where it frees
// an old place; and an old place spoilt by a held write after its copy went out, where the copy's
// block is the one that switches the lists, as a failed switch written back in its held form would
// leave the same bytes with the copy spoilt instead, or where only a later block shows, by bytes
// that an old build may hold too, that the run went past the copy, or where a skipped block that
// holds nothing carried hides that the plain blocks went out; and the part by which a region
// grows, in a block that holds an old place, which keeps the old build's bytes until that block
// goes out after the lists: a held write before them would put that old place at stake for bytes
// that are no data. Run by hand with --gtest_also_run_disabled_tests.
const Found kStillBroken[] = {
    {"a region moves down over its own old place, and its new place takes in the whole block "
     "where the old place begins, on a firmware that names none; the block has no bytes that "
     "show its write, so it goes out held and again after the lists, and a failed call on its "
     "last write leaves the flash naming a new place that holds nothing yet",
     {.runs = {k64Of4KB},
      .regions = {{{0x8800, 0x1C00}, {0x7400, 0x1C00}}},
      .flashList = 0x100,
      .imageList = 0x100},
     1,
     FaultKind::Fails,
     0x8000,
     kLastWrite},
    {"a region grows into a block that holds another's old place, on a firmware that names none; "
     "the power goes on a block freed after the lists, and the second run keeps the old build's "
     "bytes in the part by which the region grows",
     {.runs = {k64Of4KB},
      .regions = {{{0x4100, 0x80}, {0x8F00, 0x500}}, {{0x9800, 0x100}, {0x30000, 0x100}}},
      .flashList = 0x100,
      .imageList = 0x100},
     1,
     FaultKind::PowerLoss,
     0x4000,
     1},
    {"a region that the firmware names grows over its old place and into a block that holds "
     "an area's old place; the power goes on its old place's block, after the lists, and the "
     "second run keeps the old build's bytes in the part by which it grows",
     {.runs = {{0x1000, 4}, {0x1000, 1}, {0x1000, 10}, {0x2000, 9}},
      .regions = {{{0x9000, 0x33}, {0x8517, 0x1AEA}}, {{0x7FFE, 0x3}, {0x7FFE, 0x3}}},
      .areas = {{{0xAC0A, 0x668}, {0xB13C, 0x668}}},
      .flashList = 0x7217,
      .imageList = 0x7217,
      .named = true,
      .kept = {{0x5AA7, 0x4F4}, {0x7BA4, 0x443}},
      .unchanged = {0x1000, 0x2000, 0x3000, 0x4000, 0x6000, 0xD000, 0xE000, 0xF000, 0x13000,
                    0x15000, 0x17000, 0x19000, 0x1B000, 0x1D000, 0x1F000}},
     1040,
     FaultKind::PowerLoss,
     0x9000,
     1},
    {"a region's new place covers another's old place, which has no other bytes in its block, on "
     "a firmware that names none; the power goes on that block's final write, after the lists, "
     "and the first region's old place is named no more",
     {.runs = {k64Of4KB},
      .regions = {{{0x9F00, 0x100}, {0x30000, 0x100}}, {{0x20000, 0x600}, {0x9A00, 0x600}}},
      .flashList = 0x100,
      .imageList = 0x100},
     1,
     FaultKind::PowerLoss,
     0x9000,
     kLastWrite},
    {"a region's new place lies on the first byte of its old place, whose rest shares a block "
     "with an area's new place, on a firmware that names none; the final write of the first block "
     "failed after the lists, and the second run kept the unwritten new place",
     {.runs = {k64Of4KB},
      .regions = {{{0x8FFF, 0x800}, {0x8800, 0x800}}},
      .areas = {{{0x20000, 0x100}, {0x9C00, 0x100}}},
      .flashList = 0x100,
      .imageList = 0x100},
     1,
     FaultKind::Fails,
     0x8000,
     kLastWrite},
    {"a region's new place lies on the flash's list, which the image's, in front of it, takes "
     "over; the final write of the list's block fails, and the second run, seeing the image's "
     "list, takes the new place for whole and keeps the old list's bytes in it",
     {.runs = {k64Of4KB},
      .regions = {{{0x9000, 0x800}, {0x4F00, 0x800}}},
      .flashList = 0x5000,
      .imageList = 0x100,
      .named = true},
     1,
     FaultKind::Fails,
     0x5000,
     kLastWrite},
    {"the held write of a block wholly inside an area's new place spoils the region's old place "
     "there, after the region's copy went out: the second run copied the spoilt byte",
     {.runs = {{0x1000, 3}, {0x2000, 5}, {0x1000, 6}, {0x2000, 10}, {0x2000, 3}, {0x10000, 2}},
      .regions = {{{0x0, 0x29CB}, {0x11000, 0x29CB}}},
      .areas = {{{0x21000, 0x39FD}, {0x0, 0x39FD}}},
      .flashList = 0x14FE6,
      .imageList = 0x142C2,
      .skipped = Span{0x25000, 0x2000},
      .unchanged = {0x5000, 0x7000, 0x9000, 0xB000, 0xD000, 0xE000, 0xF000, 0x10000, 0x15000,
                    0x17000, 0x19000, 0x1B000, 0x1D000, 0x1F000, 0x25000, 0x27000, 0x29000, 0x2D000,
                    0x3D000}},
     1856,
     FaultKind::CorruptForGood,
     0x2000,
     1},
    {"the held write of the old place's block spoils it after the copy went out; nothing in that "
     "block shows its write, but a block that goes out before it, after the copy, does",
     {.runs = {{0x2000, 7},
               {0x10000, 2},
               {0x10000, 1},
               {0x1000, 9},
               {0x1000, 8},
               {0x1000, 1},
               {0x10000, 2},
               {0x10000, 1}},
      .regions = {{{0x4E001, 0x901}, {0x44FFF, 0x901}}, {{0x428A1, 0x275E}, {0x5FFF, 0x275E}}},
      .flashList = 0x64EE1,
      .imageList = 0x64EE1,
      .named = true,
      .unchanged = {0x0, 0x2000, 0xA000, 0xC000, 0xE000, 0x2E000, 0x3E000, 0x3F000, 0x40000,
                    0x41000, 0x46000, 0x47000, 0x49000, 0x4A000, 0x4C000, 0x4D000, 0x4F000, 0x50000,
                    0x70000}},
     372,
     FaultKind::CorruptForGood,
     0x44000,
     1},
    {"a region's new place lies on another's old place, in a block that so goes out once, as it "
     "ends, before the lists; that write is spoilt for good, and the second run copies the spoilt "
     "old place",
     {.runs = {k64Of4KB},
      .regions = {{{0x9000, 0x1800}, {0x20000, 0x1800}}, {{0x30100, 0x20}, {0x9100, 0x20}}},
      .flashList = 0x100,
      .imageList = 0x100,
      .named = true},
     1,
     FaultKind::CorruptForGood,
     0x9000,
     1},
    {"an area's new place lies on part of a region's old place, on a firmware that names none; "
     "the block's final write, before the lists, is spoilt for good, and the second run copies "
     "the region from its old place, freed in that block, though its other blocks show the copy",
     {.runs = {{0x1000, 9}, {0x1000, 6}, {0x1000, 3}, {0x10000, 2}},
      .regions = {{{0x32A, 0x2ECD}, {0x7CDD, 0x3323}}},
      .areas = {{{0xD001, 0xBFE}, {0x9CE, 0xBFE}}},
      .flashList = 0x1,
      .imageList = 0x1,
      .kept = {{0x21A4B, 0x69F}},
      .unchanged = {0x5000, 0x6000, 0xB000, 0xC000, 0xE000, 0xF000, 0x11000}},
     806,
     FaultKind::CorruptForGood,
     0x1000,
     1},
    {"the held write of a region's old block is spoilt for good after the copy went out, while the "
     "firmware skips a block that holds nothing carried; the second run copies the spoilt byte",
     {.runs = {k64Of4KB},
      .regions = {{{0x9780, 0x100}, {0x20000, 0x100}}},
      .flashList = 0x100,
      .imageList = 0x9100,
      .skipped = Span{0x3A000, 0x1000}},
     1,
     FaultKind::CorruptForGood,
     0x9000,
     1},
    {"a region's old place lies under an area's new place, whose last write freed it; the power "
     "goes on a block of the area's old place there, and with it the bytes that showed the "
     "region's old place overwritten: the second run copies the area's data from there",
     kUnderAnAreasNewPlace, 2849, FaultKind::PowerLoss, 0x57000, 1},
    {"a region's new place lies on another's old place, and its own old place under an area's new "
     "place; once the lists are written, the write that frees it is spoilt for good, and the "
     "second run copies the area's data from there",
     kUnderAnAreasNewPlace, 2849, FaultKind::CorruptForGood, 0x70000, 2},
    {"the same, where the write of the area's old place fails once the region's old place is "
     "freed: the area's new place covers that block, which shows its write only by the region's "
     "old place, and the second run copies the area from its old place, freed in part",
     kUnderAnAreasNewPlace, 2849, FaultKind::Fails, 0x4D000, 1},
    {"a region's new place covers the part of another's old place in one block, whose copy lies "
     "partly on that old place; once the lists are written, the write that frees the first "
     "region's old place is spoilt for good, and the second run copies it from there",
     {.runs = {{0x1000, 3},
               {0x1000, 11},
               {0x1000, 8},
               {0x2000, 1},
               {0x10000, 2},
               {0x2000, 2},
               {0x2000, 11},
               {0x10000, 2},
               {0x2000, 7}},
      .regions = {{{0x55F4, 0x4A0B}, {0x9644, 0x4A0B}}, {{0x1001, 0xA1F}, {0x55E2, 0xA1F}}},
      .areas = {{{0x4D7B2, 0x284E}, {0x1983, 0x284E}}},
      .flashList = 0x1A16C,
      .imageList = 0x1A16C,
      .named = true,
      .kept = {{0x61926, 0x6DA}, {0x3B202, 0x6A8A}},
      .unchanged = {0x0,     0xF000,  0x10000, 0x11000, 0x12000, 0x13000, 0x14000, 0x15000,
                    0x16000, 0x28000, 0x38000, 0x44000, 0x46000, 0x48000, 0x4A000, 0x72000,
                    0x74000, 0x76000, 0x78000, 0x7A000, 0x7C000, 0x7E000}},
     136,
     FaultKind::CorruptForGood,
     0x1000,
     2},
    {"a region's new place covers a block that holds the start of another's old place, and so "
     "nothing outside the places to show its write; once the lists are written, the write that "
     "frees the first region's old place is spoilt for good elsewhere in its block, and the second "
     "run copies it from there",
     {.runs = {{0x1000, 1}, {0x2000, 8}, {0x1000, 7}, {0x1000, 1}, {0x10000, 2}},
      .regions = {{{0x8FD0, 0x31}, {0x207E4, 0x31}}, {{0x26D00, 0x2301}, {0x6ECE, 0x2301}}},
      .areas = {{{0x34E5A, 0xC33}, {0x3526E, 0xC33}}},
      .flashList = 0x1A91E,
      .imageList = 0x22B0F,
      .named = true,
      .unchanged = {0x0, 0x1000, 0x3000, 0xB000, 0xD000, 0xF000, 0x11000, 0x12000, 0x13000, 0x14000,
                    0x15000, 0x16000, 0x17000, 0x18000}},
     2005,
     FaultKind::CorruptForGood,
     0x19000,
     2},
    {"three regions, one's new place over another's old place; the power goes on a block of an "
     "old place after the lists, and the second run refuses although the data stands whole at the "
     "new places",
     {.runs = {{0x2000, 12},
               {0x1000, 7},
               {0x1000, 7},
               {0x1000, 6},
               {0x2000, 2},
               {0x1000, 9},
               {0x2000, 3},
               {0x2000, 1}},
      .regions = {{{0x2ADA4, 0x25D}, {0x19DA3, 0x25D}},
                  {{0x369C8, 0x1C58}, {0x2AFFF, 0x1C58}},
                  {{0x30A81, 0x36}, {0x37BDA, 0xA2A}}},
      .flashList = 0x35FFF,
      .imageList = 0x35D10,
      .named = true,
      .kept = {{0x38FB7, 0x48}, {0x306BB, 0x12}},
      .unchanged = {0x0,     0x2000,  0x4000,  0x6000,  0x8000,  0xA000,  0xC000,  0xE000,  0x10000,
                    0x12000, 0x16000, 0x18000, 0x1A000, 0x1C000, 0x1D000, 0x1E000, 0x1F000, 0x20000,
                    0x21000, 0x22000, 0x23000, 0x24000, 0x25000, 0x26000, 0x27000, 0x28000, 0x29000,
                    0x2E000, 0x31000, 0x33000, 0x34000, 0x39000, 0x3B000, 0x3D000, 0x3F000}},
     236,
     FaultKind::PowerLoss,
     0x36000,
     1},
};

void RunFound(const Found& found)
{
    const Case c = MakeCase(found.layout, found.seed);
    Sweep sweep(c, found.seed, found.what);
    if (found.kind)
        sweep.RunWith(*found.kind, found.block, found.nth);
    else
        sweep.RunClean();
}

TEST(CarryPromise, HoldsWhereItOnceBroke)
{
    std::ranges::for_each(kFound, RunFound);
}

// On the direct path a block needs a held form only where it keeps bytes that the update changes,
// and the move must go through, whatever write then fails. Where both lists share their place,
// the block where they begin holds nothing of them that changes; nor does a block where a keep
// rule holds the part of the flash's list that it holds.
TEST(CarryPromise, DirectPathMovesWhereNoBlockChangesTwice)
{
    const struct {
        const char* what;
        Layout layout;
    } cases[] = {
        {"the lists begin alike, on a firmware that names none",
         {.runs = {k64Of4KB},
          .regions = {{{0x1000, 0x100}, {0x9000, 0x100}}},
          .flashList = 0x4FFF,
          .imageList = 0x4FFF,
          .direct = true}},
        {"the lists begin alike, on a firmware that names the region",
         {.runs = {k64Of4KB},
          .regions = {{{0x1000, 0x100}, {0x9000, 0x100}}},
          .flashList = 0x4FFF,
          .imageList = 0x4FFF,
          .named = true,
          .direct = true}},
        {"a keep rule holds the flash's list where it shares a block with a new place",
         {.runs = {k64Of4KB},
          .regions = {{{0x1000, 0x100}, {0x6800, 0x100}}},
          .flashList = 0x6000,
          .imageList = 0x3000,
          .kept = {{0x6000, 0x1A}},
          .direct = true}},
    };
    for (const auto& [what, layout] : cases) {
        const Case c = MakeCase(layout, 1);
        Sweep sweep(c, 1, what);
        sweep.Run();
        EXPECT_TRUE(sweep.updated) << what;
    }
}

// Both lists at 1FF0h, each entry in a block of its own: the switch block's write puts down the
// image's first entry, and the list's other block still names the old place of the second region
// until its own write. A second run on a firmware that names the regions finds that list half
// switched.
TEST(CarryPromise, HoldsWhereTheListIsHalfSwitched)
{
    const Layout layout{
        .runs = {k64Of4KB},
        .regions = {{{0x9000, 0x100}, {0x20000, 0x100}}, {{0xA000, 0x100}, {0x30000, 0x100}}},
        .flashList = 0x1FF0,
        .imageList = 0x1FF0,
        .named = true};
    for (const uint32_t block : {0x1000, 0x2000}) {
        for (const FaultKind kind :
             {FaultKind::Fails, FaultKind::CorruptForGood, FaultKind::PowerLoss})
            Sweep(MakeCase(layout, 1), 1, "named").RunWith(kind, block, kLastWrite);
    }
}

// The old flash may have the area's tag at the new place already, and none at the old one: a
// first run must still copy the data.
TEST(CarryPromise, HoldsWhereTheTagIsAtTheNewPlaceAlready)
{
    const Layout layout{.runs = {k64Of4KB}, .areas = {{{0x8000, 0x800}, {0x20000, 0x800}}}};
    Case c = MakeCase(layout, 1);
    Patch(c.flash, 0x8000, TextBytes("XXXX"));
    Patch(c.flash, 0x20000, TextBytes(kTags[0]));
    Sweep sweep(c, 1, "the tag at the new place before any run");
    sweep.RunClean();
}

// A list on the flash each of whose entries names the firmware's place or the image's, some of
// each, is no sign by itself that an earlier run stopped between the writes of the lists: the
// firmware may name a region in part, or the regions in another order, and it names the places
// before an update that ended without a restart (-N) until it starts again. A first run goes by
// the flash's list there, which names where the data is.
TEST(CarryPromise, GoesByTheFlashsListWhereTheFirmwareNamesOtherPlaces)
{
    const struct {
        const char* what;
        Layout layout;
    } cases[] = {
        {"the firmware names the first region in part",
         {.runs = {k64Of4KB},
          .regions = {{{0x9000, 0x100}, {0x9000, 0x100}}, {{0xB000, 0x100}, {0x30000, 0x100}}},
          .flashList = 0x100,
          .imageList = 0x100,
          .named = true,
          .firmware = std::vector<Span>{{0x9000, 0x80}, {0xB000, 0x100}}}},
        {"the firmware names the two regions that stay in another order; they share a block",
         {.runs = {k64Of4KB},
          .regions = {{{0x9000, 0x100}, {0x20000, 0x100}},
                      {{0xB000, 0x100}, {0xB000, 0x100}},
                      {{0xB800, 0x100}, {0xB800, 0x100}}},
          .flashList = 0x100,
          .imageList = 0x100,
          .named = true,
          .firmware = std::vector<Span>{{0x9000, 0x100}, {0xB800, 0x100}, {0xB000, 0x100}}}},
        {"the same where each has a block of its own",
         {.runs = {k64Of4KB},
          .regions = {{{0x9000, 0x100}, {0x20000, 0x100}},
                      {{0xB000, 0x100}, {0xB000, 0x100}},
                      {{0xC000, 0x100}, {0xC000, 0x100}}},
          .flashList = 0x100,
          .imageList = 0x100,
          .named = true,
          .firmware = std::vector<Span>{{0x9000, 0x100}, {0xC000, 0x100}, {0xB000, 0x100}}}},
        {"an update that ended without a restart moved the second region from A000h to A080h, "
         "where the image keeps it; the firmware still names A000h",
         {.runs = {k64Of4KB},
          .regions = {{{0x9000, 0x100}, {0x20000, 0x100}}, {{0xA080, 0x100}, {0xA080, 0x100}}},
          .flashList = 0x100,
          .imageList = 0x100,
          .named = true,
          .firmware = std::vector<Span>{{0x9000, 0x100}, {0xA000, 0x100}}}},
    };
    for (const auto& [what, layout] : cases)
        Sweep(MakeCase(layout, 1), 1, what).RunClean();
}

// Two updates with -N, the firmware not started again in between: the first moves the second
// region from A000h to C000h, the second moves the first region from 9000h to 20000h. The
// second refuses before any write. With an empty store at A000h in the first build too, freeing
// A000h leaves there the bytes that C000h holds.

void RefusesTheSecondOfTwoUpdates(bool emptyStore)
{
    const Layout first{
        .runs = {k64Of4KB},
        .regions = {{{0x9000, 0x100}, {0x9000, 0x100}}, {{0xA000, 0x100}, {0xC000, 0x100}}},
        .flashList = 0x100,
        .imageList = 0x100,
        .named = true};
    const Layout second{
        .runs = {k64Of4KB},
        .regions = {{{0x9000, 0x100}, {0x20000, 0x100}}, {{0xC000, 0x100}, {0xC000, 0x100}}},
        .flashList = 0x100,
        .imageList = 0x100,
        .named = true};
    Case c = MakeCase(first, 1);
    Bytes later = MakeCase(second, 2).image;
    if (emptyStore) {
        PutEmptyStore(c.flash, 0xA000);
        PutEmptyStore(c.image, 0xA000);
        Patch(later, 0x20000, Cut(c.image, 0x20000, 0x1000));
    }
    const RunOptions options = ToolOptions();
    Board board("", c.flash);
    board.Keys(BoardKeys(c));
    board.disk.Write("FIRST.FD", c.image);
    board.disk.Write("SECOND.FD", later);
    const RunResult moved = board.Run({"FIRST.FD", "-PRM", "-N"}, options);
    ASSERT_EQ(moved.status, 0) << moved;
    ASSERT_EQ(Cut(board.Flash(), 0xC000, 0x100), Cut(c.flash, 0xA000, 0x100));
    if (emptyStore) {
        ASSERT_EQ(Cut(board.Flash(), 0xA000, 0x100), Cut(c.flash, 0xA000, 0x100));
    }
    const Bytes between = board.Flash();
    const RunResult run = board.Run({"SECOND.FD", "-PRM", "-N"}, options);
    EXPECT_EQ(run.status, kErrorBeforeFlash) << run;
    EXPECT_TRUE(run.Says(kMoveFailed)) << run;
    EXPECT_EQ(run.trace.Count(kWriteRom), 0U) << run;
    EXPECT_THAT(board.Flash(), SameBytes(between));
}

// Two updates with -N, the firmware not started again in between: the first moves the second
// region from A000h to C000h, the second moves the first region from 9000h to 20000h. The
// firmware still names 9000h and A000h, where the flash's list names 9000h and C000h: a list
// that names a place where the firmware names nothing, and that is no half-switched one, since
// A000h no longer holds the data. The second update refuses it before any write.
TEST(CarryPromise, KeepsARegionThatAnUpdateMovedBeforeTheFirmwareStartedAgain)
{
    RefusesTheSecondOfTwoUpdates(false);
}

// Not mended yet, with or without a list taken for half switched: lists that overlap at other
// offsets, which the sweep never draws; an entry that a spoilt write of the list's block changes
// and that still touches the place the firmware names; and an old place in the block of the
// lists, spoilt by its final write, whose region's new place lies on another's old place. Run by
// hand with --gtest_also_run_disabled_tests.
TEST(CarryPromise, DISABLED_HoldsWhereTheListsOverlapOrAnEntryIsSpoiltAndStillBreaks)
{
    const std::vector<Move> regions = {{{0x9000, 0x100}, {0x20000, 0x100}},
                                       {{0xB800, 0x100}, {0x38000, 0x100}}};
    const Found cases[] = {
        {"the image's list one entry in front of the flash's, over two blocks; a firmware that "
         "names none; the second run writes the image's bytes over the copy at 20000h",
         {.runs = {k64Of4KB}, .regions = regions, .flashList = 0x2FFF0, .imageList = 0x2FFE6},
         1,
         FaultKind::Fails,
         0x30000,
         kLastWrite},
        {"the same on a firmware that names the regions: the second run refuses, nothing lost",
         {.runs = {k64Of4KB},
          .regions = regions,
          .flashList = 0x2FFF0,
          .imageList = 0x2FFE6,
          .named = true},
         1,
         FaultKind::Fails,
         0x30000,
         kLastWrite},
        {"the image's list one entry behind the flash's; the second run ends with status 0 and "
         "9000h not freed",
         {.runs = {k64Of4KB},
          .regions = regions,
          .flashList = 0x2FFF0,
          .imageList = 0x2FFFA,
          .named = true},
         1,
         FaultKind::Fails,
         0x30000,
         kLastWrite},
        {"the list in one block, the low byte of its second entry's address at the block's middle; "
         "the switch is spoilt for good; the second run ends with status 0, B800h not freed",
         {.runs = {k64Of4KB},
          .regions = regions,
          .flashList = 0x307EF,
          .imageList = 0x307EF,
          .named = true},
         1,
         FaultKind::CorruptForGood,
         0x30000,
         1},
        {"an old place in the block of the lists, whose final write is spoilt for good there; its "
         "new place lies on the other region's old place, and the second run copies the spoilt "
         "old place over the whole copy",
         {.runs = {k64Of4KB},
          .regions = {{{0x9000, 0x100}, {0x20000, 0x100}}, {{0x30800, 0x100}, {0x9000, 0x100}}},
          .flashList = 0x2FFF0,
          .imageList = 0x2FFF0,
          .named = true},
         1,
         FaultKind::CorruptForGood,
         0x30000,
         2},
    };
    std::ranges::for_each(cases, RunFound);
}

// Two updates with -N, the firmware not started again in between. The second region is an empty
// store, and the first build has one at its old place A000h as well: the first update moves it to
// C000h, and freeing A000h leaves the same bytes there. The second update moves the first region
// from 9000h to 20000h, and both builds are alike in the block at 20000h outside the new place.
// The flash's list names 9000h and C000h, where the firmware names 9000h and A000h: the same list
// as where A000h holds other bytes, which only bytes alike by chance tell apart. The first region's
// data is at 9000h alone. The second update refuses it before any write.
TEST(CarryPromise, KeepsARegionWhereAnEmptyStoreMakesTheListLookHalfSwitched)
{
    RefusesTheSecondOfTwoUpdates(true);
}

// Where a block that a new place takes in holds nothing that shows its write, the data must not be
// what tells it. An empty store moves down by less than half its size, over its own old place, on
// a firmware that names it; its new place takes in the whole block at 8000h where the old place
// begins. Its bytes beyond the new place are FFh, and so are the bytes that the block holds at the
// same offsets before any write, where the old build leaves the new place erased. A power loss on
// a plain block, before the block's write, and one on the switch, after its first.
TEST(CarryPromise, HoldsWhereAnEmptyStoreMovesWithinABlockThatItsNewPlaceTakesIn)
{
    const Layout layout{.runs = {k64Of4KB},
                        .regions = {{{0x8000, 0x1100}, {0x7F00, 0x1100}}},
                        .flashList = 0x100,
                        .imageList = 0x100,
                        .named = true};
    Case c = MakeCase(layout, 1);
    Patch(c.flash, 0x7F00, Bytes(0x1200, 0xFF));
    PutEmptyStore(c.flash, 0x8000);
    for (const uint32_t block : {0xA000u, 0x0u}) {
        Sweep sweep(c, 1, "an empty store that moves within a block that its new place takes in");
        sweep.RunWith(FaultKind::PowerLoss, block, kLastWrite);
    }
}

// An empty store carried to a new place that takes in a whole block: once written, that block
// holds FFh throughout, as one that a power loss cut off does. The same command again after a
// clean run; and the power goes on the block of the lists, or on the first block of the old place,
// or a call fails on its last.
TEST(CarryPromise, HoldsWhereAnEmptyStoreFillsABlockOfItsNewPlace)
{
    for (const bool named : {false, true}) {
        const Layout layout{.runs = {k64Of4KB},
                            .regions = {{{0x20000, 0x3000}, {0x8000, 0x3000}}},
                            .flashList = 0x100,
                            .imageList = 0x100,
                            .named = named};
        Case c = MakeCase(layout, 1);
        PutEmptyStore(c.flash, 0x20000, 0x3000);
        const std::string what = named ? "an empty store, named" : "an empty store";
        Sweep(c, 1, what).RunCleanTwice();
        Sweep(c, 1, what).RunWith(FaultKind::PowerLoss, 0x0, 1);
        Sweep(c, 1, what).RunWith(FaultKind::PowerLoss, 0x20000, 1);
        Sweep(c, 1, what).RunWith(FaultKind::Fails, 0x22000, 1);
    }
}

// An empty store moves down by a byte within its block. Its last byte, which the new place does
// not cover, agrees with the byte before it, as it would once the store had moved, in a run
// that has not moved it yet:
// - the firmware skips the block of the lists. The store's block went out as it ends before them,
//   and goes back: the same command again must find the store at its old place, and stop at the
//   skip again;
// - the block is the same in both builds outside the store, so nothing else in it shows a write:
//   a clean run must move the store.
TEST(CarryPromise, HoldsWhereAStoreMovesByAByteWithinItsBlock)
{
    for (const bool named : {false, true}) {
        for (const bool skipped : {true, false}) {
            Layout layout{.runs = {k64Of4KB},
                          .regions = {{{0x8F81, 0x7F}, {0x8F80, 0x7F}}},
                          .flashList = 0x100,
                          .imageList = 0x100,
                          .named = named};
            if (skipped)
                layout.skipped = Span{0x0, 0x1000};
            else
                layout.unchanged = {0x8000};
            Case c = MakeCase(layout, 1);
            PutEmptyStore(c.flash, 0x8F81, 0x7F);
            const std::string what = std::string("a store moved by a byte") +
                                     (skipped ? ", the lists skipped" : ", a block alike") +
                                     (named ? ", named" : "");
            Sweep(c, 1, what).RunClean();
        }
    }
}

// A region moves down by 100h within its block, and a protected area keeps the part of its old
// place that the new place does not cover: the block's final write leaves those bytes as they
// were, so that they still agree with the copy. The same command again after a clean run, and a
// power loss on the block of the lists.
TEST(CarryPromise, HoldsWhereAProtectedAreaKeepsTheRestOfAnOldPlace)
{
    for (const bool named : {false, true}) {
        const Layout layout{.runs = {k64Of4KB},
                            .regions = {{{0x8100, 0x200}, {0x8000, 0x200}}},
                            .flashList = 0x100,
                            .imageList = 0x100,
                            .named = named,
                            .kept = {{0x8200, 0x100}}};
        const Case c = MakeCase(layout, 1);
        const std::string what = named ? "a protected rest, named" : "a protected rest";
        Sweep(c, 1, what).RunCleanTwice();
        Sweep(c, 1, what).RunWith(FaultKind::PowerLoss, 0x0, 1);
    }
}

// A region moves up over its own old place, across two blocks: the block where the places meet
// goes out once, before the lists, and frees the old place's part that the new place does not
// cover. There the old build has the new image's bytes already, so that part looks freed before
// any write. The write of the block of the new place alone, before it, is spoilt for good inside
// the copy: the second run must find the data at its old place, where the block beyond the copy
// still holds it and the copy does not agree.
TEST(CarryPromise, HoldsWhereTheFreedPartOfAnOldPlaceIsAlikeInBothBuilds)
{
    for (const bool named : {false, true}) {
        const Layout layout{.runs = {k64Of4KB},
                            .regions = {{{0x8800, 0x1800}, {0x9400, 0x1800}}},
                            .flashList = 0x100,
                            .imageList = 0x100,
                            .named = named};
        Case c = MakeCase(layout, 1);
        Patch(c.image, 0x9000, Cut(c.flash, 0x9000, 0x400));
        const std::string what = named ? "a freed part alike, named" : "a freed part alike";
        Sweep(c, 1, what).RunWith(FaultKind::CorruptForGood, 0xA000, 1);
    }
}

// An empty store moves down over its own old place, which runs into the next block, and the new
// image leaves that old place erased: in the block where the two places meet, the part of the old
// place that the new place does not cover is erased in both builds, and looks freed before any
// write. Another region moves to a block of its own, which goes out first. A first run must carry
// the store, and so must a second one after that block's write went wrong: no old place was freed.
TEST(CarryPromise, CarriesAStoreWhoseOldPlaceLooksFreedBeforeAnyWrite)
{
    for (const bool named : {false, true}) {
        const Layout layout{
            .runs = {k64Of4KB},
            .regions = {{{0x6200, 0xE80}, {0x6000, 0xE80}}, {{0xA000, 0x800}, {0xC100, 0x800}}},
            .flashList = 0x100,
            .imageList = 0x100,
            .named = named};
        Case c = MakeCase(layout, 1);
        PutEmptyStore(c.flash, 0x6200, 0xE80);
        Patch(c.image, 0x6200, Bytes(0xE80, kErased));
        const std::string what = named ? "a store looks freed, named" : "a store looks freed";
        Sweep(c, 1, what).RunCleanTwice();
        for (const FaultKind kind : {FaultKind::PowerLoss, FaultKind::CorruptForGood})
            Sweep(c, 1, what).RunWith(kind, 0xC000, 1);
    }
}

// An empty store moves up over the end of its own old place, on a firmware that names it: its
// copy fills the blocks 6000h and 7000h with FFh, so that once written they look erased, as the
// old build's blocks of the store are. The block where the two places meet goes out before the
// lists and frees the part of the old place that the new place does not cover, the last of the
// data that the block 7000h takes. Where the power goes on the block of the lists after it, the
// second run must take that part for freed, not for data that the copy lacks; and every other
// fault at every write must hold too.
TEST(CarryPromise, HoldsWhereACopyThatLooksErasedTakesDataFromAFreedPart)
{
    const Layout layout{.runs = {k64Of4KB},
                        .regions = {{{0x2800, 0x3000}, {0x5400, 0x3000}}},
                        .flashList = 0x100,
                        .imageList = 0x100,
                        .named = true};
    Case c = MakeCase(layout, 1);
    PutEmptyStore(c.flash, 0x2800, 0x3000);
    Sweep(c, 1, "a copy that looks erased").Run();
}

// The same, where the block that frees the part of the old place is one of 64 KB, the old place
// lies in it whole, and the copy runs into a block of 4 KB beyond that holds nothing else: all of
// that block's data comes from the part that is freed.
TEST(CarryPromise, HoldsWhereACopyThatLooksErasedTakesAllItsDataFromAFreedBlock)
{
    for (const bool named : {false, true}) {
        const Layout layout{.runs = {{0x10000, 1}, {0x1000, 16}},
                            .regions = {{{0x4000, 0x9000}, {0x8000, 0x9000}}},
                            .flashList = 0x12100,
                            .imageList = 0x12100,
                            .named = named};
        Case c = MakeCase(layout, 1);
        PutEmptyStore(c.flash, 0x4000, 0x9000);
        Sweep(c, 1, named ? "all from a freed block, named" : "all from a freed block").Run();
    }
}

// Once the lists are switched, a later run no longer sees which blocks held a list or a place
// that the flash named before: a block that went out held, or was cut off, looks like an
// unwritten block of a new place, though old places were freed after it. Then, on a firmware that
// names the regions, the image's list lies in front of the flash's, whose block holds a new place
// and goes out as it ends only after another old place is freed; with areas too, on one that
// names none, a region's old place shares a block with an area's new place; and the block that
// switches the lists holds a new place, and the power goes on it after a block where a region
// moves within it ended early.
TEST(CarryPromise, HoldsWhereTheSwitchHidesABlockThatWentOutHeld)
{
    const Layout flashListWithANewPlace{
        .runs = {k64Of4KB},
        .regions = {{{0x2000, 0x800}, {0x4800, 0x800}}, {{0x1000, 0x800}, {0x6000, 0x800}}},
        .flashList = 0x4100,
        .imageList = 0x100,
        .named = true};
    Case c = MakeCase(flashListWithANewPlace, 1);
    const std::string what = "the flash's list with a new place";
    Sweep(c, 1, what).RunWith(FaultKind::Fails, 0x4000, kLastWrite);
    Sweep(c, 1, what).RunWith(FaultKind::PowerLoss, 0x4000, kLastWrite);
    Sweep(c, 1, what).RunWith(FaultKind::PowerLoss, 0x1000, 1);

    const Layout regionUnderAnArea{
        .runs = {k64Of4KB},
        .regions = {{{0x3000, 0x800}, {0x8000, 0x800}}},
        .areas = {{{0x9000, 0x400}, {0x3800, 0x400}}, {{0x1000, 0x800}, {0xA000, 0x800}}},
        .flashList = 0x100,
        .imageList = 0x100,
        .kept = {{0xA800, 0x800}}};
    Sweep(MakeCase(regionUnderAnArea, 1), 1, "a region under an area")
        .RunWith(FaultKind::PowerLoss, 0x1000, 1);

    const Layout switchWithANewPlace{
        .runs = {k64Of4KB},
        .regions = {{{0x5000, 0x400}, {0x2800, 0x400}}, {{0x7000, 0x400}, {0x7200, 0x400}}},
        .flashList = 0x2100,
        .imageList = 0x3100,
        .named = true};
    Sweep(MakeCase(switchWithANewPlace, 1), 1, "the switch with a new place")
        .RunWith(FaultKind::PowerLoss, 0x2000, 1);
}

// An empty store moves down to blocks of its own, two of them wholly inside the new place, so that
// once written they look erased. Its old place begins in the block of the lists, with the store's
// header. Where the power goes on that block's held write, the old place, erased there, differs
// from the copy in the header alone, as a spoilt copy would: the second run must find the data at
// the new place, not refuse.
TEST(CarryPromise, FindsACopyThatLooksErasedWhereThePowerWentOnTheOldPlace)
{
    const Layout layout{.runs = {k64Of4KB},
                        .regions = {{{0xC800, 0x2800}, {0x3800, 0x2800}}},
                        .flashList = 0xC100,
                        .imageList = 0xC100,
                        .named = true};
    Case c = MakeCase(layout, 1);
    PutEmptyStore(c.flash, 0xC800, 0x2800);
    Sweep(c, 1, "a copy that looks erased, the old place cut off")
        .RunWith(FaultKind::PowerLoss, 0xC000, 1);
}

// An area whose tag is followed by FFh bytes leaves a block of its old place erased in the old
// build, and moves to free room. The write of its copy's first block is spoilt for good: the old
// place still holds the data, and the erased block is no sign of a power loss on it.
TEST(CarryPromise, CarriesASpoiltCopyAgainBesideABlockThatTheOldBuildLeftErased)
{
    Layout layout{.runs = {k64Of4KB}, .areas = {{{0x2900, 0x1F00}, {0x20100, 0x1F00}}}};
    layout.versionTable = 0x30000;
    Case c = MakeCase(layout, 1);
    Patch(c.flash, 0x2904, Bytes(0x1F00 - 4, kErased));
    Patch(c.flash, 0x21000, Bytes(0x1000, kErased));
    Sweep(c, 1, "a spoilt copy beside an erased block")
        .RunWith(FaultKind::CorruptForGood, 0x20000, 1);
}

// An empty store moves over its own old place, which the new image leaves erased. The block where
// the two places meet goes out as it ends before the lists, and writes copy bytes over the old
// place that differ from the data there in four bytes, as a spoilt copy does: moving up and
// growing, the store's header lands where the old place had erased bytes; moving down, erased
// bytes land on the old place's header. Moving down, the new place ends a byte short of that
// block, where the new image has a byte of its own, which the write puts on the old place as well.
// The write of the lists' block then fails for good, and the flash still names the old place; the
// copy must stand, not be carried over again from it.
TEST(CarryPromise, KeepsTheCopyWhereTheBlockWherePlacesMeetPutItsHeaderOnTheOldPlace)
{
    const struct {
        const char* what;
        Move region;
        std::optional<uint32_t> marked;
    } cases[] = {
        {"a header on the old place", {{0x8000, 0x3000}, {0xA800, 0x3100}}, std::nullopt},
        {"a header overwritten, a byte freed", {{0x8100, 0x3000}, {0x5FFF, 0x3000}}, 0x8FFF},
    };
    for (const auto& [what, region, marked] : cases) {
        for (const bool named : {false, true}) {
            const Layout layout{.runs = {k64Of4KB},
                                .regions = {region},
                                .flashList = 0x100,
                                .imageList = 0x100,
                                .named = named};
            Case c = MakeCase(layout, 1);
            PutEmptyStore(c.flash, region.from.offset, region.from.size);
            Patch(c.image, region.from.offset, Bytes(region.from.size, kErased));
            if (marked)
                c.image[*marked] = 0;
            Sweep(c, 1, std::string(what) + (named ? ", named" : ""))
                .RunWith(FaultKind::CorruptForGood, 0x0, 1);
        }
    }
}

// A place moves down onto its own start. Its new place fills a block of its own, which has no bytes
// to show its write, and ends in the block where the two places meet, which the new image leaves
// as it is: its part of the old place holds the image's bytes, so the block looks freed though no
// write reached it. The old build's bytes at the new place there equal the data, which repeats at
// the distance of the move. The write of the first block is spoilt for good, at a byte whose
// counterpart lies in the block where the places meet: the old place still holds the data whole,
// and the spoilt copy must not stand.
TEST(CarryPromise, CarriesAgainWhereASpoiltByteFacesAMeetingBlockThatOnlyLooksFreed)
{
    for (const bool tagged : {true, false}) {
        const Move move{{0x9400, 0x1800}, {0x8000, 0x1800}};
        Layout layout{.runs = {k64Of4KB}, .unchanged = {0x9000}};
        if (tagged) {
            layout.areas = {move};
        } else {
            layout.regions = {move};
            layout.flashList = 0x100;
            layout.imageList = 0x100;
        }
        Case c = MakeCase(layout, 1);
        Patch(c.flash, 0xA400, Cut(c.flash, 0x9000, 0x800));
        Sweep(c, 1, tagged ? "a meeting block alike, an area" : "a meeting block alike, a region")
            .RunWith(FaultKind::CorruptForGood, 0x8000, 1);
    }
}

// Every block but those named leaves the new image as the flash has it.
std::vector<uint32_t> AllBut(const Layout& layout, std::initializer_list<uint32_t> written)
{
    std::vector<uint32_t> unchanged;
    for (const Span& block : BlocksOf(layout)) {
        if (std::ranges::find(written, block.offset) == written.end())
            unchanged.push_back(block.offset);
    }
    return unchanged;
}

// A region moves up by 700h from the block of the lists into a small block beyond, and its data
// repeats at the distance of the move. Every block but those two is the same in both builds, and
// so is the block of the lists outside the lists and the places: the bytes that would show a write
// show none either way, and the copy's source lies at the new place itself. A first run must carry
// the data all the same.
// Not mended yet: the run takes both blocks for written and the move for done, and ends with status
// 0 with the old build's bytes in the small block. Run by hand with
// --gtest_also_run_disabled_tests.
TEST(CarryPromise, DISABLED_CarriesIntoABlockBesideAMeetingBlockAlikeAndStillBreaks)
{
    Layout layout{.runs = {{0x1000, 10}, {0x400, 4}, {0x1000, 53}},
                  .regions = {{{0x9100, 0xC00}, {0x9800, 0xC00}}},
                  .flashList = 0x9000,
                  .imageList = 0x9000};
    layout.unchanged = AllBut(layout, {0x9000, 0xA000});
    Case c = MakeCase(layout, 1);
    for (uint32_t at = 0x9800; at < 0xA000; ++at)
        c.flash[at] = c.flash[at - 0x700];
    Patch(c.image, 0x901A, Cut(c.flash, 0x901A, 0x800 - 0x1A));
    Sweep(c, 1, "a meeting block alike").RunClean();
}

// An area moves down onto its own start, as in the case above, and the meeting block's part of the
// old place is alike in both builds; only the blocks of the places and one more change. The write
// of the copy's first block is spoilt for good: the run stops before the meeting block, and the
// old place still holds the data whole.
// Not mended yet: the copy differs from the old place in many bytes, so it is not taken for
// spoilt, and the copy's first block, which has no bytes of its own to show its write, counts as
// written; the second run keeps the spoilt byte and ends with status 0.
// Run by hand with --gtest_also_run_disabled_tests.
TEST(CarryPromise,
     DISABLED_CarriesAgainWhereAnAreasCopyIsSpoiltBesideAMeetingBlockAlikeAndStillBreaks)
{
    const Move move{{0x9400, 0x1800}, {0x8000, 0x1800}};
    Layout layout{.runs = {k64Of4KB}, .areas = {move}};
    layout.unchanged = AllBut(layout, {0x8000, 0x9000, 0xA000, 0xC000});
    Case c = MakeCase(layout, 1);
    Patch(c.image, 0x9800, Cut(c.flash, 0x9800, 0x800));
    Sweep(c, 1, "an area's copy spoilt beside a meeting block alike")
        .RunWith(FaultKind::CorruptForGood, 0x8000, 1);
}

// An empty store fills a block of its old place with FFh, as a held write cut off by a power loss
// leaves it, and another region moves into that block. The first write of the store's copy is
// spoilt for good, before any other: without a version table, only the lists could show that the
// run got further, and they still name the old place. The second run must carry the store again.
// Not mended yet: even the clean run takes the erased block for a write cut off and stops. Run by
// hand with --gtest_also_run_disabled_tests.
TEST(CarryPromise, DISABLED_CarriesAgainWhereAnOldBuildLooksCutOffAndStillBreaks)
{
    for (const bool named : {false, true}) {
        const Layout layout{
            .runs = {k64Of4KB},
            .regions = {{{0x7F00, 0x1100}, {0x20000, 0x1100}}, {{0x30000, 0x800}, {0x8800, 0x800}}},
            .flashList = 0x100,
            .imageList = 0x100,
            .named = named};
        Case c = MakeCase(layout, 1);
        PutEmptyStore(c.flash, 0x7F00, 0x1100);
        const std::string what =
            named ? "an old build looks cut off, named" : "an old build looks cut off";
        Sweep(c, 1, what).RunWith(FaultKind::CorruptForGood, 0x20000, 1);
    }
}

// An old place that holds the new image's bytes by chance, outside every new place and kept
// range, looks freed: in a block the same in both builds, or at the few bytes that another new
// place or a protected area leaves. No block of it vouches there for a copy that was never made.
// A region or an area moves out of two blocks, the second the same in both builds, and the write
// of the second block of its copy fails or loses the power; a region moves out of blocks the same
// in both builds, while another moves into them; a protected area covers all of an old place but
// its last byte, which the image has too; another new place covers all of it but two such bytes.
TEST(CarryPromise, HoldsWhereAnOldPlaceShowsTheImageByChance)
{
    const Layout area{.runs = {k64Of4KB},
                      .areas = {{{0x8000, 0x2000}, {0x20000, 0x2000}}},
                      .unchanged = {0x9000}};
    Sweep(MakeCase(area, 1), 1, "an area out of a block alike").Run();
    for (const bool named : {false, true}) {
        const Layout region{.runs = {k64Of4KB},
                            .regions = {{{0x8000, 0x2000}, {0x20000, 0x2000}}},
                            .flashList = 0xFF8,
                            .imageList = 0xFF8,
                            .named = named,
                            .unchanged = {0x9000}};
        const Case c = MakeCase(region, 1);
        for (const FaultKind kind : {FaultKind::PowerLoss, FaultKind::Fails})
            Sweep(c, 1, "a region out of a block alike").RunWith(kind, 0x21000, 1);

        const Layout intoAlike{
            .runs = {k64Of4KB},
            .regions = {{{0x8800, 0x1000}, {0x21000, 0x1000}}, {{0x30000, 0x800}, {0x9800, 0x800}}},
            .flashList = 0x100,
            .imageList = 0x100,
            .named = named,
            .unchanged = {0x8000, 0x9000}};
        Sweep(MakeCase(intoAlike, 1), 1, "out of blocks alike").RunCleanTwice();

        const Layout protectedArea{.runs = {k64Of4KB},
                                   .regions = {{{0x9000, 0x1000}, {0x21000, 0x1000}}},
                                   .flashList = 0xFF8,
                                   .imageList = 0xFF8,
                                   .named = named,
                                   .kept = {{0x9000, 0xFFF}}};
        Case kept = MakeCase(protectedArea, 1);
        Patch(kept.image, 0x9FFF, Cut(kept.flash, 0x9FFF, 1));
        Sweep(kept, 1, "a byte alike beside a protected area").RunCleanTwice();

        const Layout underAnother{
            .runs = {k64Of4KB},
            .regions = {{{0x9000, 0x1000}, {0x21000, 0x1000}}, {{0x30000, 0xFFE}, {0x9000, 0xFFE}}},
            .flashList = 0x100,
            .imageList = 0x100,
            .named = named};
        Case under = MakeCase(underAnother, 1);
        Patch(under.image, 0x9FFE, Cut(under.flash, 0x9FFE, 2));
        Sweep(under, 1, "two bytes alike beside another new place").Run();
    }
}

// An empty store moves up over the end of its own old place, on a firmware that names it. Its
// copy fills the blocks A000h to D000h with FFh, so that once written they look erased, as the
// old build's blocks of the store are. The block where the places meet goes out before the lists
// and frees part of the old place; then the power goes on the block of the lists. The data stands
// at its new place alone, and the second run must take it from there.
TEST(CarryPromise, HoldsWhereAnEmptyStoreFillsBlocksOfANewPlaceThatMeetsItsOldOne)
{
    const Layout layout{.runs = {k64Of4KB},
                        .regions = {{{0x4000, 0x5800}, {0x9400, 0x5800}}},
                        .flashList = 0x100,
                        .imageList = 0x100,
                        .named = true};
    Case c = MakeCase(layout, 1);
    PutEmptyStore(c.flash, 0x4000, 0x5800);
    const std::string what = "an empty store over blocks of its new place";
    Sweep(c, 1, what).RunCleanTwice();
    Sweep(c, 1, what).RunWith(FaultKind::PowerLoss, 0x0, 1);
}

// The first region's copy goes out whole, and so does a third region's in a later block; then the
// held write of the block of the first region's old place, which the second region's new place
// fills up, is spoilt for good at a byte of that old place. Nothing else in that block shows the
// write. The second run must take the first region's data from its new place: the run stops at
// the write that fails, and the third region's copy shows that a write after the first region's
// went out.
// Not mended yet: the second run carries the spoilt old byte. Telling the whole copy by the
// order of writes needs a sign of a write that an old build cannot hold; a spare copy of the third
// region in a block the same in both builds looks the same. Run by hand with
// --gtest_also_run_disabled_tests.
TEST(CarryPromise, DISABLED_KeepsTheCopyWhereAHeldWriteSpoilsTheOldPlaceAndStillBreaks)
{
    for (const bool named : {false, true}) {
        const Layout layout{.runs = {k64Of4KB},
                            .regions = {{{0x20000, 0xD00}, {0x8000, 0xD00}},
                                        {{0x30000, 0x300}, {0x20D00, 0x300}},
                                        {{0x31000, 0x400}, {0xC000, 0x400}}},
                            .flashList = 0x100,
                            .imageList = 0x100,
                            .named = named};
        const std::string what =
            named ? "an old place spoilt held, named" : "an old place spoilt held";
        Sweep(MakeCase(layout, 1), 1, what).RunWith(FaultKind::CorruptForGood, 0x20000, 1);
    }
}

// An empty store whose old place the new image leaves erased: its old place looks freed before
// any write. Before the lists no old place is freed, so where its copy is spoilt for good in its
// last block, after the blocks before it went out whole, the data is still at the old place.
TEST(CarryPromise, KeepsTheOldPlaceOfAnEmptyStoreThatTheImageLeavesErased)
{
    const Layout layout{.runs = {k64Of4KB},
                        .regions = {{{0x2000, 0x3C00}, {0x8000, 0x3C00}}},
                        .flashList = 0x100,
                        .imageList = 0x100};
    Case c = MakeCase(layout, 1);
    PutEmptyStore(c.flash, 0x2000, 0x3C00);
    Patch(c.image, 0x2000, Bytes(0x3C00, kErased));
    const std::string what = "an empty store that the image leaves erased";
    Sweep(c, 1, what).RunCleanTwice();
    Sweep(c, 1, what).RunWith(FaultKind::CorruptForGood, 0xB000, 1);
}

// The old build has an erased block where a region's places meet, as an empty store's block is,
// and the image has no version table: a first run must move it, not take the block for one that
// a power loss cut off.
// Not mended yet: without a version table the tables count as written, and the erased block as
// one that a power loss cut off, so the first run stops with "an earlier run left the data at
// neither place". Telling the two apart needs more than that block. Run by hand with
// --gtest_also_run_disabled_tests.
TEST(CarryPromise, DISABLED_MovesARegionWithAnErasedBlockWhereItsPlacesMeetAndStillBreaks)
{
    for (const bool named : {false, true}) {
        const Layout layout{.runs = {k64Of4KB},
                            .regions = {{{0x8245, 0x18E4}, {0x936D, 0x18E4}}},
                            .flashList = 0x100,
                            .imageList = 0x100,
                            .named = named};
        Case c = MakeCase(layout, 1);
        Patch(c.flash, 0x9000, Bytes(0x1000, kErased));
        Sweep(c, 1,
              named ? "an erased block where the places meet, named"
                    : "an erased block where the places meet")
            .RunCleanTwice();
    }
}

// The firmware skips a block of a new place that the old build has erased, as free room is, and
// the run goes on with the rest of the first turn: a later block that shows its copy does not
// vouch for the skipped one. The same command again must stop at the skip again.
TEST(CarryPromise, StopsWhereASkippedBlockOfANewPlaceIsErased)
{
    for (const bool named : {false, true}) {
        const Layout layout{.runs = {k64Of4KB},
                            .regions = {{{0x20400, 0x2000}, {0x8800, 0x2000}},
                                        {{0x30000, 0x300}, {0x22800, 0x300}}},
                            .flashList = 0x100,
                            .imageList = 0x100,
                            .named = named,
                            .skipped = Span{0x9000, 0x1000}};
        Case c = MakeCase(layout, 1);
        Patch(c.flash, 0x9000, Bytes(0x1000, kErased));
        Sweep(c, 1, named ? "a skipped erased block, named" : "a skipped erased block").RunClean();
    }
}

// A region moves up over its own old place, and the image's list lies in the block of the old
// place's rest, behind the flash's list: that block goes out held before the lists switch, and its
// write is spoilt for good at a byte of the old place. The copy is whole; the spoilt old byte must
// not count against it.
TEST(CarryPromise, KeepsTheCopyWhereTheBlockOfTheImagesListSpoilsTheOldPlace)
{
    for (const bool named : {false, true}) {
        const Layout layout{.runs = {k64Of4KB},
                            .regions = {{{0x8800, 0x1400}, {0x9400, 0x1400}}},
                            .flashList = 0x100,
                            .imageList = 0x8100,
                            .named = named};
        Sweep(MakeCase(layout, 1), 1,
              named ? "the image's list block spoilt, named" : "the image's list block spoilt")
            .RunWith(FaultKind::CorruptForGood, 0x8000, 1);
    }
}

// The old build holds a spare copy of the second region's data just where the image moves it, a
// block with nothing else in it: it needs no write and yet holds a copy. The first region's copy,
// in the block before it, is spoilt for good, and the second run must not take the spare copy
// for a write that went out after it.
TEST(CarryPromise, KeepsTheOldPlaceWhereABlockThatNeedsNoWriteHoldsACopy)
{
    for (const bool named : {false, true}) {
        const Layout layout{
            .runs = {k64Of4KB},
            .regions = {{{0x800, 0x800}, {0x8400, 0x800}}, {{0x30000, 0x1000}, {0xA000, 0x1000}}},
            .flashList = 0x100,
            .imageList = 0x100,
            .named = named};
        Case c = MakeCase(layout, 1);
        Patch(c.flash, 0xA000, Cut(c.flash, 0x30000, 0x1000));
        Sweep(c, 1, named ? "a spare copy, named" : "a spare copy")
            .RunWith(FaultKind::CorruptForGood, 0x8000, 1);
    }
}

// A spare copy of the second region's data stands where the image moves it, in a block whose
// other bytes are the same in both builds: the block needs no write, has witness bytes that show
// the image, and holds a copy. The first region's copy, in the block before it, is spoilt for good.
TEST(CarryPromise, KeepsTheOldPlaceWhereAnUnwrittenBlockWithWitnessBytesHoldsACopy)
{
    for (const bool named : {false, true}) {
        const Layout layout{
            .runs = {k64Of4KB},
            .regions = {{{0x800, 0x800}, {0x8400, 0x800}}, {{0x30000, 0x800}, {0xA000, 0x800}}},
            .flashList = 0x100,
            .imageList = 0x100,
            .named = named};
        Case c = MakeCase(layout, 1);
        Patch(c.flash, 0xA000, Cut(c.flash, 0x30000, 0x800));
        Patch(c.image, 0xA800, Cut(c.flash, 0xA800, 0x800));
        Sweep(c, 1,
              named ? "a spare copy beside witness bytes, named"
                    : "a spare copy beside witness bytes")
            .RunWith(FaultKind::CorruptForGood, 0x8000, 1);
    }
}

// The same where the rest of the block is erased padding in both builds.
TEST(CarryPromise, KeepsTheOldPlaceWhereAnUnwrittenPaddedBlockHoldsACopy)
{
    const Layout layout{
        .runs = {k64Of4KB},
        .regions = {{{0x800, 0x800}, {0x8400, 0x800}}, {{0x30000, 0x800}, {0xA000, 0x800}}},
        .flashList = 0x100,
        .imageList = 0x100};
    Case c = MakeCase(layout, 1);
    Patch(c.flash, 0xA000, Cut(c.flash, 0x30000, 0x800));
    Patch(c.flash, 0xA800, Bytes(0x800, kErased));
    Patch(c.image, 0xA800, Bytes(0x800, kErased));
    Sweep(c, 1, "a spare copy beside padding").RunWith(FaultKind::CorruptForGood, 0x8000, 1);
}

// Both lists start at 10FF0h: the tag and the first region's entry lie in block 10000h, the
// second region's entry and the end mark in block 11000h, which holds the first region's old
// place too and so goes out held, then as it ends in the last turn. The second region's old place
// fills blocks 5000h and 6000h, which go out in the last turn before 11000h.
Layout MixedListLayout(bool named)
{
    return Layout{
        .runs = {k64Of4KB},
        .regions = {{{0x11800, 0x400}, {0x20000, 0x400}}, {{0x5000, 0x2000}, {0x22000, 0x2000}}},
        .flashList = 0x10FF0,
        .imageList = 0x10FF0,
        .named = named};
}

// A firmware that names no region. A failed call at 6000h, or at the last write of 11000h, leaves
// the flash's list half the image's, half its own, and the second region's data at its new place
// alone.
TEST(CarryPromise, KeepsTheNewPlaceWhereTheLastTurnFreedAnOldPlaceBehindAMixedList)
{
    const Case c = MakeCase(MixedListLayout(false), 1);
    Sweep(c, 1, "a mixed list, last turn begun").RunWith(FaultKind::Fails, 0x6000, 1);
    Sweep(c, 1, "a mixed list, the list's block fails")
        .RunWith(FaultKind::Fails, 0x11000, kLastWrite);
}

// No version table. Block 8000h holds the old place of a region, another region's new place,
// and both places of a third; block A000h holds the first region's new place and a fourth
// region's old place. A000h goes out held first and puts the first region's data there; the
// power goes on the held write of 8000h. The third region's data is lost, which lets the second
// run stop; but the first region's data stands whole at its new place, and a run that goes on
// must keep it.
TEST(CarryPromise, KeepsTheCopyWhereAnOldPlaceIsErasedAfterItsHeldNewPlace)
{
    const Layout layout{.runs = {k64Of4KB},
                        .regions = {{{0x8000, 0x800}, {0xA000, 0x800}},
                                    {{0x30000, 0x400}, {0x8800, 0x400}},
                                    {{0x8C00, 0x200}, {0x8E00, 0x200}},
                                    {{0xA800, 0x800}, {0x32000, 0x800}}},
                        .flashList = 0x100,
                        .imageList = 0x100};
    Sweep(MakeCase(layout, 1), 1, "an erased old place after its held copy")
        .RunWith(FaultKind::PowerLoss, 0x8000, 1);
}

// The same without the third region: nothing is lost, and the second run must finish.
// Not mended yet: the second run takes the first region's data for at neither place and stops,
// although its new place holds it whole. Run by hand with --gtest_also_run_disabled_tests.
TEST(CarryPromise,
     DISABLED_KeepsTheCopyWhereAnOldPlaceIsErasedAfterItsHeldNewPlaceAndNothingIsLostAndStillBreaks)
{
    const Layout layout{.runs = {k64Of4KB},
                        .regions = {{{0x8000, 0x800}, {0xA000, 0x800}},
                                    {{0x30000, 0x800}, {0x8800, 0x800}},
                                    {{0xA800, 0x800}, {0x32000, 0x800}}},
                        .flashList = 0x100,
                        .imageList = 0x100};
    Sweep(MakeCase(layout, 1), 1, "an erased old place after its held copy, nothing lost")
        .RunWith(FaultKind::PowerLoss, 0x8000, 1);
}

// An empty store whose old place the new image leaves erased, and no version table. The bytes
// behind the store in its last block are the same in both builds. Its copy is spoilt for good in
// the last block of the new place, after the blocks before it went out whole.
TEST(CarryPromise, KeepsTheOldPlaceOfAnEmptyStoreBesideBytesAlikeInBothBuilds)
{
    const Layout layout{.runs = {k64Of4KB},
                        .regions = {{{0x2000, 0x3C00}, {0x8000, 0x3C00}}},
                        .flashList = 0x100,
                        .imageList = 0x100};
    Case c = MakeCase(layout, 1);
    PutEmptyStore(c.flash, 0x2000, 0x3C00);
    Patch(c.image, 0x2000, Bytes(0x3C00, kErased));
    Patch(c.image, 0x5C00, Cut(c.flash, 0x5C00, 0x400));
    const std::string what = "an empty store beside bytes alike";
    Sweep(c, 1, what).RunCleanTwice();
    Sweep(c, 1, what).RunWith(FaultKind::CorruptForGood, 0xB000, 1);
}

// As the mixed list above, with the second region moving up over its own old place: its block
// 6000h, where the places meet, goes out once at the close of the first turn, and 5000h, which
// holds the rest of the old place alone, in the last turn. A third region's old place, at 8000h,
// goes in the last turn after 5000h, and its write fails.
TEST(CarryPromise, KeepsTheNewPlaceOfARegionOverItsOldPlaceBehindAMixedList)
{
    const Layout layout{.runs = {k64Of4KB},
                        .regions = {{{0x11800, 0x400}, {0x20000, 0x400}},
                                    {{0x5000, 0x1800}, {0x6400, 0x1800}},
                                    {{0x8000, 0x800}, {0x24000, 0x800}}},
                        .flashList = 0x10FF0,
                        .imageList = 0x10FF0};
    Sweep(MakeCase(layout, 1), 1, "a mixed list, a region over its old place")
        .RunWith(FaultKind::Fails, 0x8000, 1);
}

// The mixed list on a firmware that names the regions: nothing is lost, and the
// second run must finish.
// Not mended yet: the second run refuses the half-switched list as one that names places the
// firmware does not. Run by hand with --gtest_also_run_disabled_tests.
TEST(CarryPromise,
     DISABLED_KeepsTheNewPlaceWhereTheLastTurnFreedAnOldPlaceBehindAMixedNamedListAndStillBreaks)
{
    Sweep(MakeCase(MixedListLayout(true), 1), 1, "a mixed list, named")
        .RunWith(FaultKind::Fails, 0x6000, 1);
}

// Both builds hold an empty store at 5100h, behind the version table that starts block 5000h;
// the update moves the store to 20000h. Its copy is spoilt for good.
// Not mended yet: the block that starts the version table may be written held, so the store's
// old place, alike in both builds, looks freed; that block goes out only in the last turn. Run by
// hand with --gtest_also_run_disabled_tests.
TEST(CarryPromise, DISABLED_KeepsTheOldPlaceOfAStoreBehindTheVersionTableAndStillBreaks)
{
    const Layout layout{.runs = {k64Of4KB},
                        .regions = {{{0x5100, 0xF00}, {0x20000, 0xF00}}},
                        .flashList = 0x100,
                        .imageList = 0x100,
                        .versionTable = 0x5000};
    Case c = MakeCase(layout, 1);
    PutEmptyStore(c.flash, 0x5100, 0xF00);
    PutEmptyStore(c.image, 0x5100, 0xF00);
    Sweep(c, 1, "a store behind the version table").RunWith(FaultKind::CorruptForGood, 0x20000, 1);
}

// The flash shows its version table, and the firmware names no region. A power loss on the block
// of the flash's list erases it, and a write of it spoilt for good in the list's tag (the
// simulator spoils the byte at 800h) leaves no list either, protected bytes in the block or not:
// the flash then looks like an old build without a list, and the second run must stop before
// writing rather than write the image over data that it cannot find. A lock over the lists hides
// the list from the first run in the same way. But an old build without a list, erased elsewhere as
// free room is, has nothing to carry: a first run updates it.
TEST(CarryPromise, StopsWhereTheListIsLostBehindAVersionTable)
{
    const auto layoutWithListsAt = [](uint32_t lists) {
        return Layout{.runs = {k64Of4KB},
                      .regions = {{{0x8000, 0x800}, {0x20000, 0x800}}},
                      .flashList = lists,
                      .imageList = lists,
                      .versionTable = 0x30000};
    };
    const Layout layout = layoutWithListsAt(0x100);
    Sweep(MakeCase(layout, 1), 1, "a list lost behind a version table")
        .RunWith(FaultKind::PowerLoss, 0x0, 1);
    // Also where a protected area in the list's block keeps bytes that differ from the image's.
    for (const std::vector<Span>& kept : {std::vector<Span>{}, {{0xC00, 0x10}}}) {
        Layout spoilt = layoutWithListsAt(0x7FC);
        spoilt.kept = kept;
        Sweep(MakeCase(spoilt, 1), 1, "a list's tag spoilt behind a version table")
            .RunWith(FaultKind::CorruptForGood, 0x0, 1);
    }
    Layout locked = layout;
    locked.locked = Span{0x0, 0x1000};
    Sweep(MakeCase(locked, 1), 1, "a list behind a lock, and a version table").RunClean();

    // The old build's list's block is erased elsewhere, or the same in both builds but the list.
    for (const bool alike : {false, true}) {
        Case listless = MakeCase(layout, 1);
        if (alike)
            Patch(listless.flash, 0x0, Cut(listless.image, 0x0, 0x1000));
        Patch(listless.flash, 0x100, RandomBytes(ListAt(0x100, 1).size, 2));
        Patch(listless.flash, 0x38000, Bytes(0x1000, kErased));
        Board board("", listless.flash);
        const RunResult run = UpdateOnce(board, listless);
        EXPECT_EQ(run.status, 0) << Shown{run};
        EXPECT_THAT(board.Flash(), SameBytes(listless.image)) << "an old build without a list";
    }
}

// A protected area keeps the image's list from being written, so the flash goes on naming the old
// places, which are kept: a region whose new place lies on its own old place cannot be moved.
TEST(CarryPromise, RefusesANewPlaceOnAnOldPlaceThatStaysNamed)
{
    for (const bool named : {false, true}) {
        const Layout layout{.runs = {k64Of4KB},
                            .regions = {{{0x8100, 0x200}, {0x8000, 0x200}}},
                            .flashList = 0x100,
                            .imageList = 0x3000,
                            .named = named,
                            .kept = {{0x3000, 0x40}}};
        const Case c = MakeCase(layout, 1);
        SCOPED_TRACE(named ? "named" : "unnamed");
        Board board("", c.flash);
        const RunResult run = UpdateOnce(board, c);
        EXPECT_EQ(run.status, kErrorBeforeFlash) << Shown{run};
        EXPECT_TRUE(run.Says("the flash would still name it once other data is there"))
            << Shown{run};
        EXPECT_THAT(board.Flash(), SameBytes(c.flash));
    }
}

// Data that repeats at the distance of its move agrees at its old offsets with what a write would
// put at the new ones: a region moves down by 100h within the block at 8000h and on into 9000h,
// and its last 200h bytes are one record of 100h twice. A clean run, and a failed call on a plain
// block after the block before the new place is written.
TEST(CarryPromise, HoldsWhereTheDataRepeatsAtTheDistanceOfItsMove)
{
    for (const bool named : {false, true}) {
        const Layout layout{.runs = {k64Of4KB},
                            .regions = {{{0x8100, 0x1000}, {0x8000, 0x1000}}},
                            .flashList = 0x100,
                            .imageList = 0x100,
                            .named = named};
        Case c = MakeCase(layout, 1);
        Patch(c.flash, 0x8F00, Cut(c.flash, 0x9000, 0x100));
        const std::string what = named ? "data that repeats, named" : "data that repeats";
        Sweep(c, 1, what).RunClean();
        Sweep(c, 1, what).RunWith(FaultKind::Fails, 0xA000, 1);
    }
}

// The direct path: the switch block holds a region whose places lie apart in it, and another's new
// place on the start of a third's old place, whose places meet in the next block. Once that third
// region stands at its new place, a later run finds the switch block needing a held form, which
// the firmware cannot write. The update may be refused before any write; where it goes on, no
// single fault may leave one that the same command cannot finish.
TEST(CarryPromise, HoldsOnTheDirectPathWhereTheSwitchBlockWouldNeedAHeldFormLater)
{
    for (const bool named : {false, true}) {
        const Layout layout{.runs = {k64Of4KB},
                            .regions = {{{0x800, 0x40}, {0x900, 0x40}},
                                        {{0xF80, 0x200}, {0x1100, 0x200}},
                                        {{0x30000, 0x40}, {0xF90, 0x40}}},
                            .flashList = 0x100,
                            .imageList = 0x100,
                            .named = named,
                            .direct = true};
        Sweep(MakeCase(layout, 1), 1, named ? "the direct path, named" : "the direct path").Run();
    }
}

// Two stores of one format, each empty at its start: the larger moves away from 9000h, and the
// smaller onto its start.
Case TwoStoresOfOneFormat(bool named)
{
    const Layout layout{
        .runs = {k64Of4KB},
        .regions = {{{0x9000, 0x200}, {0x20000, 0x200}}, {{0x30000, 0x100}, {0x9000, 0x100}}},
        .flashList = 0x100,
        .imageList = 0x100,
        .named = named};
    Case c = MakeCase(layout, 1);
    PutEmptyStore(c.flash, 0x9000);
    PutEmptyStore(c.flash, 0x30000);
    return c;
}

// A block that is the same in both builds outside the places shows the new image's bytes there
// without any write, so it tells nothing of how far an earlier run got. The image changes the old
// place of the region at 0x9000 in each: its data no longer equals what the image has there.
Case WithOldPlaceChanged(const Layout& layout)
{
    Case c = MakeCase(layout, 1);
    Bytes changed = Cut(c.flash, 0x9000, 0x100);
    for (uint8_t& b : changed)
        b = static_cast<uint8_t>(~b);
    Patch(c.image, 0x9000, changed);
    return c;
}

TEST(CarryPromise, HoldsWhereABlockIsAlikeInBothBuilds)
{
    // A first run where the old build holds the region's data at its new place but for one byte.
    for (const bool heldOldBlock : {false, true}) {
        Layout layout{.runs = {k64Of4KB},
                      .regions = {{{0x9000, 0x100}, {0x20000, 0x100}}},
                      .flashList = 0x100,
                      .imageList = 0x100,
                      .unchanged = {0x9000, 0x20000}};
        if (heldOldBlock)
            layout.regions.push_back({{0x30000, 0x100}, {0x9800, 0x100}});
        Case c = WithOldPlaceChanged(layout);
        Patch(c.flash, 0x20000, Cut(c.flash, 0x9000, 0x100));
        c.flash[0x20010] ^= 0x5A;
        Sweep(c, 1,
              heldOldBlock ? "a near copy at the new place, the old block held"
                           : "a near copy at the new place")
            .RunClean();
    }
    // A first run: an empty store, a header of four bytes and then FFh, moves to a place that the
    // old build leaves erased, and the new build leaves the old place erased.
    {
        const Layout layout{
            .runs = {k64Of4KB},
            .regions = {{{0x9000, 0x100}, {0x20000, 0x100}}, {{0x30000, 0x100}, {0x9800, 0x100}}},
            .flashList = 0x100,
            .imageList = 0x100,
            .unchanged = {0x9000, 0x20000}};
        Case c = MakeCase(layout, 1);
        PutEmptyStore(c.flash, 0x9000);
        Patch(c.flash, 0x20000, Bytes(0x100, 0xFF));
        Patch(c.image, 0x9000, Bytes(0x100, 0xFF));
        Sweep(c, 1, "an empty store to an erased place").RunClean();
    }
    // The copy's block goes out first, and its write is spoilt for good in the copy; the old
    // place's block, which goes out held after it, only seems written.
    {
        const Layout layout{
            .runs = {k64Of4KB},
            .regions = {{{0x9000, 0x100}, {0x20780, 0x100}}, {{0x30000, 0x100}, {0x9C00, 0x100}}},
            .flashList = 0x100,
            .imageList = 0x100,
            .unchanged = {0x9000}};
        Sweep(WithOldPlaceChanged(layout), 1, "a spoilt copy, the old block alike in both builds")
            .RunWith(FaultKind::CorruptForGood, 0x20000, 1);
    }
    // The held write of the old place's block spoils it after the copy went out; the copy's block
    // holds another region's old place, which equals the image there, and so only seems to have
    // gone out as it ends.
    for (const bool named : {false, true}) {
        const Layout layout{.runs = {k64Of4KB},
                            .regions = {{{0x9780, 0x100}, {0x20100, 0x100}},
                                        {{0x20C00, 0x100}, {0x38000, 0x100}},
                                        {{0x30000, 0x100}, {0x9C00, 0x100}}},
                            .flashList = 0x100,
                            .imageList = 0x100,
                            .named = named,
                            .unchanged = {0x20000}};
        Sweep(MakeCase(layout, 1), 1, named ? "a spoilt old place, named" : "a spoilt old place")
            .RunWith(FaultKind::CorruptForGood, 0x9000, 1);
    }
}

// An old build may hold what a write leaves: a block that the new build changes only in a stamp
// of a few bytes looks spoilt, two stores of one format agree, and a spare copy of a region may
// stand at its new place already. None of these may count as a write.
TEST(CarryPromise, HoldsWhereAnOldBuildLooksWritten)
{
    // A first run: an empty store, a header and then FFh, moves to a place that the old build
    // leaves erased, and the new build leaves the old place erased and changes a stamp of one
    // byte in the old place's block.
    for (const bool listsInOldBlock : {false, true}) {
        for (const bool named : {false, true}) {
            Layout layout{.runs = {k64Of4KB},
                          .regions = {{{0x9000, 0x100}, {0x20000, 0x100}}},
                          .flashList = listsInOldBlock ? 0x9800U : 0x100U,
                          .imageList = listsInOldBlock ? 0x9800U : 0x100U,
                          .named = named,
                          .unchanged = {0x9000, 0x20000}};
            if (!listsInOldBlock)
                layout.regions.push_back({{0x30000, 0x100}, {0x9800, 0x100}});
            Case c = MakeCase(layout, 1);
            PutEmptyStore(c.flash, 0x9000);
            Patch(c.flash, 0x20000, Bytes(0x100, 0xFF));
            Patch(c.image, 0x9000, Bytes(0x100, 0xFF));
            c.image[0x9F00] ^= 0x01;
            Sweep(c, 1,
                  std::string("an empty store, a stamp in its block") +
                      (listsInOldBlock ? ", the lists there" : "") + (named ? ", named" : ""))
                .RunClean();
        }
    }
    // The copy's write is spoilt for good; the old place's block, which goes out held after it,
    // differs from the new build at a few bytes outside every place.
    for (const int stamp : {1, 4, 5}) {
        const Layout layout{
            .runs = {k64Of4KB},
            .regions = {{{0x9000, 0x100}, {0x20780, 0x100}}, {{0x30000, 0x100}, {0x9C00, 0x100}}},
            .flashList = 0x100,
            .imageList = 0x100,
            .unchanged = {0x9000}};
        Case c = WithOldPlaceChanged(layout);
        for (int k = 0; k < stamp; ++k)
            c.image[0x9F00 + k] ^= 0x01;
        Sweep(c, 1, "a spoilt copy, a stamp of " + std::to_string(stamp) + " in the old block")
            .RunWith(FaultKind::CorruptForGood, 0x20000, 1);
    }
    // A first run: two stores of one format; the new build puts the smaller where the larger was
    // and leaves the rest of that place erased, or nearly.
    for (const bool named : {false, true}) {
        for (const int rest : {0, 1, 5}) {
            Case c = TwoStoresOfOneFormat(named);
            Patch(c.flash, 0x9100, Bytes(0x100, 0xFF));
            Patch(c.image, 0x9100, Bytes(0x100, 0xFF));
            for (int k = 0; k < rest; ++k)
                c.image[0x9180 + k] = 0x00;
            Sweep(c, 1,
                  std::string("two empty stores") + (named ? ", named" : "") + ", the rest " +
                      std::to_string(rest) + " off")
                .RunClean();
        }
    }
    // A first run: the same two stores, where the new build holds the larger one's records at the
    // rest of its place but for one byte.
    for (const bool named : {false, true}) {
        Case c = TwoStoresOfOneFormat(named);
        Patch(c.image, 0x9100, Cut(c.flash, 0x9100, 0x100));
        c.image[0x9180] ^= 0x01;
        Sweep(c, 1,
              std::string("two stores, the rest of one in the image") + (named ? ", named" : ""))
            .RunClean();
    }
    // The copy's write is spoilt for good; the old place's block holds the lists and is alike in
    // both builds outside the places; the old build holds another region's data at that region's
    // new place already, in a block that a first run writes after the copy's.
    for (const bool spare : {false, true}) {
        const Layout layout{
            .runs = {k64Of4KB},
            .regions = {{{0x9000, 0x100}, {0x20780, 0x100}}, {{0x31000, 0x100}, {0x22000, 0x100}}},
            .flashList = 0x9800,
            .imageList = 0x9800,
            .unchanged = {0x9000}};
        Case c = WithOldPlaceChanged(layout);
        if (spare)
            Patch(c.flash, 0x22000, Cut(c.flash, 0x31000, 0x100));
        Sweep(c, 1,
              std::string("a spoilt copy") + (spare ? ", a spare copy of another region" : ""))
            .RunWith(FaultKind::CorruptForGood, 0x20000, 1);
    }
}

// Where the firmware skips the block that switches the lists, the block that went out early, as it
// ends, is written back in its held form, and that write is spoilt for good in the old place. The
// copy at the new place is whole, and the run stops at the skip: the same command again must keep
// the copy, though the rebuilt order of a first run knows nothing of that write.
TEST(CarryPromise, KeepsTheCopyWhereAnEarlyBlockIsWrittenBackSpoilt)
{
    for (const bool named : {false, true}) {
        const Layout layout{
            .runs = {k64Of4KB},
            .regions = {{{0x9780, 0x100}, {0x20000, 0x100}}, {{0x30000, 0x100}, {0x9700, 0x100}}},
            .flashList = 0x100,
            .imageList = 0x100,
            .named = named,
            .skipped = Span{0x0, 0x1000}};
        const Case c = MakeCase(layout, 1);
        SCOPED_TRACE(named ? "named" : "unnamed");
        const RunOptions options = ToolOptions();
        const Arguments arguments = UpdateArguments(c);
        const auto boardWith = [&](const std::string& keys) {
            auto board = std::make_unique<Board>("", c.flash);
            board->Keys(BoardKeys(c) + keys);
            board->disk.Write("NEW.FD", c.image);
            return board;
        };
        // The second write of the early block, in the run without a fault.
        const RunResult clean = boardWith("")->Run(arguments, options);
        uint32_t write = 0;
        uint32_t rewrite = 0;
        int seen = 0;
        for (const TracedCall& call : clean.trace.Calls(kWriteRom)) {
            if (call.status != 0)
                continue;
            ++write;
            if (call["addr"] - FlashAddress(c.size, 0) == 0x9000 && ++seen == 2)
                rewrite = write;
        }
        ASSERT_NE(rewrite, 0U);
        const auto board = boardWith("corrupt = " + std::to_string(rewrite) + ", 0\n");
        EXPECT_EQ(board->Run(arguments, options).status, 5);
        ASSERT_EQ(Cut(board->Flash(), 0x20000, 0x100), Cut(c.flash, 0x9780, 0x100));
        board->files.WriteText("board.ini", BoardKeys(c));
        EXPECT_EQ(board->Run(arguments, options).status, 5);
        EXPECT_EQ(Cut(board->Flash(), 0x20000, 0x100), Cut(c.flash, 0x9780, 0x100));
    }
}

// Once the lists are switched, a second run cannot rebuild the order of the first: where the
// firmware names no regions, it sees no region move, and where the image's list lies in front of
// the flash's, it takes that for the flash's. The final write of an area's copy block, after the
// switch, is spoilt for good in the copy.
void SpoilCopyAfterTheSwitch(bool named, bool skipPlainBlock)
{
    Layout layout{
        .runs = {k64Of4KB},
        .regions = {{{named ? 0x12000U : 0x20000U, 0x100}, {0x28000, 0x100}}},
        .areas = {{{0x9100, 0x100}, {0x20780, 0x100}}, {{0x30000, 0x100}, {0x9C00, 0x100}}},
        .flashList = named ? 0x20000U : 0x100U,
        .imageList = 0x100,
        .named = named};
    if (skipPlainBlock)
        layout.skipped = Span{0x3A000, 0x1000};
    const std::string what = std::string(named ? "named" : "unnamed") +
                             (skipPlainBlock ? ", a plain block skipped" : "");
    Sweep(MakeCase(layout, 1), 1, what).RunWith(FaultKind::CorruptForGood, 0x20000, 2);
}

// With a block that holds nothing carried skipped by the firmware, the second run carries the
// area's data from its old place.
TEST(CarryPromise, HoldsWhereTheListsAreSwitchedBeforeASpoiltCopy)
{
    for (const bool named : {false, true})
        SpoilCopyAfterTheSwitch(named, true);
}

// Without it, the second run keeps the spoilt copy. Run by hand with
// --gtest_also_run_disabled_tests.
TEST(CarryPromise, DISABLED_HoldsWhereTheListsAreSwitchedBeforeASpoiltCopyAndStillBreaks)
{
    for (const bool named : {false, true})
        SpoilCopyAfterTheSwitch(named, false);
}

// Layouts that the sweep does not draw: bytes that agree where the judgement compares them, as
// those of a store that is empty or zeroed do, and builds that share blocks.
struct Uniform {
    Span span;
    uint8_t value;
};

struct Review {
    const char* what;
    Layout layout;
    std::vector<Uniform> flash; // spans of the old flash with one byte value
    bool samePlain = false; // every block that holds no place or list is the same in both builds
    std::optional<FaultKind> kind = std::nullopt;
    uint32_t block = 0;
    int nth = 0;
    std::vector<Uniform> image = {}; // spans of the new image with one byte value
};

const Review kUniform[] = {
    {"a first run: a region of FFh bytes, as an empty store holds, moves by half its size inside "
     "one block; the run keeps the new place as the flash has it and frees the old one",
     {.runs = {k64Of4KB},
      .regions = {{{0x8100, 0x100}, {0x8180, 0x100}}},
      .flashList = 0x100,
      .imageList = 0x100},
     {{{0x8100, 0x100}, 0xFF}}},
    {"a first run: a region whose first two bytes agree moves up by one byte; the run keeps the "
     "new place as the flash has it, the data one byte out of place",
     {.runs = {k64Of4KB},
      .regions = {{{0x8100, 0x100}, {0x8101, 0x100}}},
      .flashList = 0x100,
      .imageList = 0x100},
     {{{0x8100, 0x2}, 0x00}}},
    {"a first run: a region of zeros fills a block and moves to a block of its own; another region "
     "of zeros moves onto its start, so that the old place seems to show that copy, and the blocks "
     "that hold nothing carried are the same in both builds; the first region is taken for moved",
     {.runs = {k64Of4KB},
      .regions = {{{0x9000, 0x1000}, {0x20000, 0x1000}}, {{0x30000, 0x100}, {0x9000, 0x100}}},
      .flashList = 0x100,
      .imageList = 0x100},
     {{{0x9000, 0x1000}, 0x00}, {{0x30000, 0x100}, 0x00}},
     true},
    {"a first run: a region over two blocks moves to a block of its own, whose first half holds "
     "zeros as the region's first half does; another region moves onto the region's second half, "
     "and the blocks that hold nothing carried are the same in both builds; the region is taken "
     "for moved",
     {.runs = {k64Of4KB},
      .regions = {{{0x9800, 0x1000}, {0x20000, 0x1000}}, {{0x30000, 0x800}, {0xA000, 0x800}}},
      .flashList = 0x100,
      .imageList = 0x100},
     {{{0x9800, 0x800}, 0x00}, {{0x20000, 0x800}, 0x00}},
     true},
    {"a first run: one empty store lies in an otherwise empty block, which the new build fills; "
     "its new place lies on half of another empty store and fills the rest of that block; the run "
     "takes it for moved and keeps the old bytes at its new place",
     {.runs = {k64Of4KB},
      .regions = {{{0x9000, 0x800}, {0x20000, 0x800}}, {{0x30000, 0xC00}, {0x9400, 0xC00}}},
      .flashList = 0x100,
      .imageList = 0x100},
     {{{0x9000, 0x800}, 0xFF}, {{0x30000, 0x1000}, 0xFF}}},
    {"a first run: an empty store lies in an otherwise empty block, which the new build fills; "
     "its new place lies in a block that is the same in both builds outside it; the run takes it "
     "for moved and keeps the old bytes at its new place",
     {.runs = {k64Of4KB},
      .regions = {{{0x9000, 0x800}, {0x20000, 0x800}}},
      .flashList = 0x100,
      .imageList = 0x100,
      .unchanged = {0x20000}},
     {{{0x9000, 0x1000}, 0xFF}}},
    {"a first run on four 64 KB blocks, each of which holds a place or the lists: a region of "
     "zeros fills a block and moves to a block of its own; another region of zeros moves from a "
     "block of its own onto it; the first is taken for moved",
     {.runs = {{64_KB, 4}},
      .regions = {{{0x10000, 0x10000}, {0x30000, 0x10000}},
                  {{0x20000, 0x10000}, {0x10000, 0x10000}}},
      .flashList = 0x100,
      .imageList = 0x100},
     {{{0x10000, 0x20000}, 0x00}}},
    {"a first run: the flash's list ends at the first byte of a block that holds nothing, as "
     "one cut short by a power loss does; it is as long as the image's, and so whole",
     {.runs = {k64Of4KB},
      .regions = {{{0x1000, 0x100}, {0x9000, 0x100}}},
      .flashList = 0x4FF0,
      .imageList = 0x3000},
     {{{0x5000, 0x1000}, 0xFF}}},
    {"the same on a firmware that names the region",
     {.runs = {k64Of4KB},
      .regions = {{{0x1000, 0x100}, {0x9000, 0x100}}},
      .flashList = 0x4FF0,
      .imageList = 0x3000,
      .named = true},
     {{{0x5000, 0x1000}, 0xFF}}},
    {"a first run: an empty store fills a block of its own, which the new build fills; the run "
     "takes the data for at neither place and refuses",
     {.runs = {k64Of4KB},
      .regions = {{{0x9000, 0x1000}, {0x20000, 0x1000}}},
      .flashList = 0x100,
      .imageList = 0x100},
     {{{0x9000, 0x1000}, 0xFF}}},
    {"a first run: two stores alike, a header and then FFh bytes; the second moves onto the "
     "first, whose new place lies in a block the same in both builds; the first is taken for "
     "overwritten by the second, and moved",
     {.runs = {k64Of4KB},
      .regions = {{{0x9000, 0x800}, {0x20000, 0x800}}, {{0x30000, 0x800}, {0x9000, 0x800}}},
      .flashList = 0x100,
      .imageList = 0x100,
      .unchanged = {0x20000}},
     {{{0x9000, 0x10}, 0x5A},
      {{0x9010, 0x7F0}, 0xFF},
      {{0x30000, 0x10}, 0x5A},
      {{0x30010, 0x7F0}, 0xFF}}},
    {"the same where the first store's new place lies in a block the new build changes; the first "
     "run refuses, the data taken for being at neither place",
     {.runs = {k64Of4KB},
      .regions = {{{0x9000, 0x800}, {0x20000, 0x800}}, {{0x30000, 0x800}, {0x9000, 0x800}}},
      .flashList = 0x100,
      .imageList = 0x100},
     {{{0x9000, 0x10}, 0x5A},
      {{0x9010, 0x7F0}, 0xFF},
      {{0x30000, 0x10}, 0x5A},
      {{0x30010, 0x7F0}, 0xFF}}},
    {"a first run: another region moves onto the second half of a region, and holds what that half "
     "holds; the blocks that hold nothing carried are the same in both builds; the region is taken "
     "for overwritten, and moved",
     {.runs = {k64Of4KB},
      .regions = {{{0x9000, 0x1000}, {0x20000, 0x1000}}, {{0x30000, 0x800}, {0x9800, 0x800}}},
      .flashList = 0x100,
      .imageList = 0x100},
     {{{0x9800, 0x10}, 0x5A},
      {{0x9810, 0x7F0}, 0xFF},
      {{0x30000, 0x10}, 0x5A},
      {{0x30010, 0x7F0}, 0xFF}},
     true},
    {"a store of four bytes and then FFh bytes, at a place the new build leaves erased, moves onto "
     "another region's old place, which the firmware names; the final write of their block fails "
     "after the lists, and the second run takes the store's old place for freed by a spoilt write",
     {.runs = {k64Of4KB},
      .regions = {{{0x9000, 0x800}, {0x20000, 0x800}}, {{0x20800, 0x800}, {0x9000, 0x800}}},
      .flashList = 0x100,
      .imageList = 0x100,
      .named = true},
     {{{0x20800, 0x4}, 0x41}, {{0x20804, 0x7FC}, 0xFF}},
     true,
     FaultKind::Fails,
     0x9000,
     kLastWrite,
     {{{0x20800, 0x800}, 0xFF}}},
    {"an empty store, at a place the new build leaves erased too, moves to a block of its own; the "
     "final write of its old place's block is spoilt for good inside the store, and the second run "
     "took the copy for spoilt and copied the spoilt byte",
     {.runs = {k64Of4KB},
      .regions = {{{0x9400, 0x800}, {0x20000, 0x800}}},
      .flashList = 0x100,
      .imageList = 0x100,
      .named = true},
     {{{0x9400, 0x800}, 0xFF}},
     false,
     FaultKind::CorruptForGood,
     0x9000,
     kLastWrite,
     {{{0x9400, 0x800}, 0xFF}}},
    {"a first run: the old build already has the second half of a region's data at its new place, "
     "in blocks the same in both builds, and the data equals the new image at the old place but "
     "for one byte; the region is taken for moved, its old place for freed by a spoilt write",
     {.runs = {k64Of4KB},
      .regions = {{{0x9800, 0x1000}, {0x20400, 0x1000}}},
      .flashList = 0x100,
      .imageList = 0x100,
      .unchanged = {0x20000, 0x21000}},
     {{{0x9800, 0x800}, 0x33},
      {{0xA000, 0x400}, 0x11},
      {{0xA400, 0x400}, 0x22},
      {{0x20C00, 0x400}, 0x11},
      {{0x21000, 0x400}, 0x22}},
     false,
     std::nullopt,
     0,
     0,
     {{{0x9800, 0x800}, 0x33}, {{0x9900, 0x1}, 0x34}}},
    {"a first run: the old build already has the first half of a region's data at its new place, "
     "in blocks the same in both builds; another region, a store alike to the second half, moves "
     "onto that half; the first region is taken for moved, its old place for overwritten",
     {.runs = {k64Of4KB},
      .regions = {{{0x9000, 0x1000}, {0x20400, 0x1000}}, {{0x30000, 0x800}, {0x9800, 0x800}}},
      .flashList = 0x100,
      .imageList = 0x100,
      .unchanged = {0x20000, 0x21000}},
     {{{0x9000, 0x400}, 0x11},
      {{0x9400, 0x400}, 0x22},
      {{0x20400, 0x400}, 0x11},
      {{0x20800, 0x400}, 0x22},
      {{0x9800, 0x10}, 0x5A},
      {{0x9810, 0x7F0}, 0xFF},
      {{0x30000, 0x10}, 0x5A},
      {{0x30010, 0x7F0}, 0xFF}}},
};

void RunReview(const Review& review)
{
    Layout layout = review.layout;
    if (review.samePlain) {
        const Case drawn = MakeCase(layout, 1);
        const Model model(drawn);
        for (const Span& block : drawn.blocks) {
            const bool keeps =
                std::ranges::any_of(model.kept, [&](Span span) { return Overlap(block, span); });
            if (!model.HoldsOld(block) && !model.HoldsNew(block) && !model.IsTables(block) &&
                !keeps)
                layout.unchanged.push_back(block.offset);
        }
    }
    Case c = MakeCase(layout, 1);
    for (const Uniform& uniform : review.flash)
        Patch(c.flash, uniform.span.offset, Bytes(uniform.span.size, uniform.value));
    for (const Uniform& uniform : review.image)
        Patch(c.image, uniform.span.offset, Bytes(uniform.span.size, uniform.value));
    Sweep sweep(c, 1, review.what);
    if (review.kind)
        sweep.RunWith(*review.kind, review.block, review.nth);
    else
        sweep.RunClean();
}

TEST(CarryPromise, HoldsWhereBytesAgreeByChance)
{
    std::ranges::for_each(kUniform, RunReview);
}

// A region's new place lies on other regions' old places, in a block that goes out held first and
// as it ends after the lists. Its old place begins with an empty store alike to that of another
// region, which moves onto it there, so that while the block under the new place does not hold
// the copy whole, the old place looks overwritten by that region's data; or it differs from the
// new image in a few bytes, and looks spoilt. The old place is then still the data's only whole
// copy, and the second run must carry it from there.
struct UnderHeldBlock {
    const char* what;
    Layout layout;
    std::vector<Uniform> flash; // spans of the old flash with one byte value, after the stores
    std::vector<Uniform> image; // the same of the new image
    FaultKind kind;
    uint32_t block;
    int nth;
    std::vector<uint32_t> stores = {0x9000, 0x38000}; // empty stores in the old flash
};

Case CaseOf(const UnderHeldBlock& u)
{
    Case c = MakeCase(u.layout, 1);
    for (const uint32_t at : u.stores)
        PutEmptyStore(c.flash, at);
    for (const Uniform& uniform : u.flash)
        Patch(c.flash, uniform.span.offset, Bytes(uniform.span.size, uniform.value));
    for (const Uniform& uniform : u.image)
        Patch(c.image, uniform.span.offset, Bytes(uniform.span.size, uniform.value));
    return c;
}

const UnderHeldBlock kUnderHeldBlock[] = {
    {"the block under the new place holds the flash's list, with the image's in front, and its "
     "final write after the lists is spoilt for good inside the copy, at the store's bytes; the "
     "second run keeps the spoilt copy",
     {.runs = {k64Of4KB},
      .regions = {{{0x9000, 0x200}, {0x21780, 0x200}},
                  {{0x21000, 0x1000}, {0x30000, 0x1000}},
                  {{0x38000, 0x100}, {0x9000, 0x100}}},
      .flashList = 0x21C00,
      .imageList = 0x100,
      .named = true},
     {},
     {},
     FaultKind::CorruptForGood,
     0x21000,
     kLastWrite},
    {"the same where the old place, with no store moving onto it, differs from the new image "
     "there in two bytes alone",
     {.runs = {k64Of4KB},
      .regions = {{{0x9000, 0x200}, {0x21780, 0x200}}, {{0x21000, 0x1000}, {0x30000, 0x1000}}},
      .flashList = 0x21C00,
      .imageList = 0x100,
      .named = true},
     {{{0x9000, 0x200}, 0x33}},
     {{{0x9000, 0x200}, 0x33}, {{0x9010, 0x2}, 0x34}},
     FaultKind::CorruptForGood,
     0x21000,
     kLastWrite,
     {}},
    {"the old place under the new place is a store whose tail holds FFh bytes in both builds, and "
     "looks freed before any write; the block goes out held, as the store's new place lies on a "
     "fourth region's old place, and its final write fails after the lists",
     {.runs = {k64Of4KB},
      .regions = {{{0x9000, 0x200}, {0x21000, 0x200}},
                  {{0x21000, 0x800}, {0x3A000, 0x800}},
                  {{0x38000, 0x100}, {0x9000, 0x100}},
                  {{0x3A000, 0x100}, {0x3C000, 0x100}}},
      .flashList = 0x100,
      .imageList = 0x100,
      .named = true},
     {{{0x21200, 0x600}, 0xFF}},
     {{{0x21200, 0x600}, 0xFF}},
     FaultKind::Fails,
     0x21000,
     kLastWrite},
    {"the same where the block goes out held as the store moves over its own first half, in the "
     "block before, whose final write is spoilt for good after the lists",
     {.runs = {k64Of4KB},
      .regions = {{{0x9000, 0x200}, {0x21000, 0x200}},
                  {{0x20800, 0x1000}, {0x20000, 0x1000}},
                  {{0x38000, 0x100}, {0x9000, 0x100}}},
      .flashList = 0x100,
      .imageList = 0x100,
      .named = true},
     {{{0x21200, 0x600}, 0xFF}},
     {{{0x21200, 0x600}, 0xFF}},
     FaultKind::CorruptForGood,
     0x20000,
     kLastWrite},
    {"the new place covers the whole of the other region's old place in its block; that region's "
     "copy lies on a fourth region's old place, in a block that holds the flash's list, and the "
     "final write of that block after the lists is spoilt for good inside the copy, which so "
     "differs from the old place that the held block still holds",
     {.runs = {k64Of4KB},
      .regions = {{{0x9000, 0x200}, {0x21000, 0x200}},
                  {{0x21000, 0x100}, {0x3A780, 0x100}},
                  {{0x38000, 0x100}, {0x9000, 0x100}},
                  {{0x3A000, 0x800}, {0x3C000, 0x800}}},
      .flashList = 0x3AA00,
      .imageList = 0x100,
      .named = true},
     {},
     {},
     FaultKind::CorruptForGood,
     0x3A000,
     kLastWrite},
    {"an empty store's new place covers another region's old place, in a block that goes out held "
     "first; its final write fails after the lists, and the store's old place holds the image's "
     "bytes but for its header, as a spoilt write leaves them",
     {.runs = {k64Of4KB},
      .regions = {{{0x9000, 0x100}, {0x20000, 0x100}}, {{0xC000, 0x200}, {0x8F80, 0x200}}},
      .flashList = 0x100,
      .imageList = 0x100,
      .named = true},
     {{{0xC100, 0x100}, 0xFF}},
     {{{0xC000, 0x200}, 0xFF}},
     FaultKind::Fails,
     0x9000,
     kLastWrite,
     {0xC000}},
};

TEST(CarryPromise, KeepsTheOldPlaceWhileTheBlockUnderTheNewPlaceIsHeld)
{
    for (const UnderHeldBlock& u : kUnderHeldBlock)
        Sweep(CaseOf(u), 1, u.what).RunWith(u.kind, u.block, u.nth);
}

// Every fault on the first of those layouts.
TEST(CarryPromise, KeepsTheOldPlaceWhileTheBlockUnderTheNewPlaceIsHeldAtEveryFault)
{
    const UnderHeldBlock& u = kUnderHeldBlock[0];
    Sweep(CaseOf(u), 1, u.what).Run();
}

// Not mended yet: on the third of those layouts, the held write of the
// block under the new place fails before the lists, and the second run takes the store's old
// place, whose tail equals the new image, for freed, while its new place still holds the fourth
// region's bytes; on the fourth, the power goes on that block's final write, and the second run
// takes the moving store for at neither place. Run by hand with --gtest_also_run_disabled_tests.
TEST(CarryPromise, DISABLED_KeepsTheOldPlaceWhileTheBlockUnderTheNewPlaceIsHeldAndStillBreaks)
{
    const UnderHeldBlock& tail = kUnderHeldBlock[2];
    Sweep(CaseOf(tail), 1, tail.what).RunWith(FaultKind::Fails, 0x21000, 1);
    const UnderHeldBlock& moving = kUnderHeldBlock[3];
    Sweep(CaseOf(moving), 1, moving.what).RunWith(FaultKind::PowerLoss, 0x21000, kLastWrite);
}

// A block under the new place that holds the flash's list, with the image's in front: once the
// lists are written, a second run no longer takes that list's bytes for a list, and the held
// block does not show its write.
TEST(CarryPromise, HoldsWhereTheBlockUnderTheNewPlaceHoldsTheFlashsList)
{
    const UnderHeldBlock u{"the block under the new place holds the flash's list",
                           {.runs = {k64Of4KB},
                            .regions = {{{0x9000, 0x200}, {0x21000, 0x200}},
                                        {{0x21000, 0x800}, {0x30000, 0x800}},
                                        {{0x38000, 0x100}, {0x9000, 0x100}}},
                            .flashList = 0x21900,
                            .imageList = 0x100,
                            .named = true},
                           {{{0x21200, 0x600}, 0xFF}},
                           {{{0x21200, 0x600}, 0xFF}},
                           FaultKind::Fails,
                           0,
                           0};
    Sweep(CaseOf(u), 1, u.what).Run();
}

// Not mended yet: a block that a new place fills over an old place, spoilt for good inside that
// copy; the second run keeps the spoilt byte.
const Review kUniformStillBroken[] = {
    {"a region fills a block and moves to a block of its own; another region's new place fills "
     "that block, which so goes out once, before the lists; its write is spoilt for good inside "
     "that copy, and the second run carries the other region's bytes as the first region's data",
     {.runs = {k64Of4KB},
      .regions = {{{0x9000, 0x1000}, {0x20000, 0x1000}}, {{0x30000, 0x1000}, {0x9000, 0x1000}}},
      .flashList = 0x100,
      .imageList = 0x100},
     {},
     false,
     FaultKind::CorruptForGood,
     0x9000,
     1},
};

TEST(CarryPromise, DISABLED_HoldsWhereBytesAgreeAndStillBreaks)
{
    std::ranges::for_each(kUniformStillBroken, RunReview);
}

TEST(CarryPromise, DISABLED_HoldsWhereItStillBreaks)
{
    std::ranges::for_each(kStillBroken, RunFound);
}

} // namespace
} // namespace support
