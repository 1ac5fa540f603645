// The promise of the block-write path, held against a model that knows bytes and no ranges.
//
// A byte changes only if the run asked for it, the file gives it a value and no keep rule covers
// it; and after a successful run every such byte holds that value. Each seed makes one board, one
// file and one command line, and once more with a firmware call that goes wrong. K4R_PROMISE_RUNS
// sets the number of seeds.
#include "scenarios/update_board.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>

namespace support {
namespace {

constexpr int kDefaultRuns = 320;
constexpr int kShards = 8;

enum AreaKind : uint8_t { VARIABLES = 2, NV_STORAGE = 6, OEM_DATA = 0x10, FACTORY_COPY = 0x16 };
constexpr uint8_t kBiosRegion = 1;
constexpr const char* kRegionOptions[] = {"-DESC", "-BIOS", "-ME", "-GBE", "-PDR"};
constexpr uint32_t kTableOffset = 0x10; // of the private-region tables
constexpr uint32_t kTablesEnd = 0x100;  // they lie below this
constexpr std::string_view kMoveTag = "$MOV";

enum class Mode { WholeFile, RegionFile, ProtectedArea, UpdateBlock };

struct Area {
    uint8_t type;
    Span span;
};

struct Case {
    uint32_t size = 0;
    std::vector<Span> blocks;
    std::vector<Span> privateRegions;
    std::vector<Area> areas;
    std::vector<Area> regions;
    std::vector<Area> map;
    std::optional<Span> lock;
    bool secureBoot = false;

    Mode mode = Mode::WholeFile;
    std::set<std::string> options;
    std::set<uint8_t> forced;
    std::set<uint8_t> secureData;
    std::set<uint8_t> selectedRegions;
    uint8_t chosenArea = 0;

    std::vector<Span> newPrivateRegions; // with -PRM
    std::optional<Span> taggedArea;      // with -RM
    std::optional<Span> smbios;          // with -RA: one record, behind its tag

    Bytes flash;
    Bytes image;
    std::vector<Span> inFile; // the pieces of the image that the file holds
    Bytes file;

    bool Has(const std::string& option) const { return options.contains(option); }
};

std::string Hex(uint32_t value)
{
    std::ostringstream text;
    text << std::hex << std::uppercase << value;
    return text.str();
}

bool Holds(Span span, uint32_t offset)
{
    return offset >= span.offset && offset - span.offset < span.size;
}

bool Overlap(Span a, Span b)
{
    return Holds(a, b.offset) || Holds(b, a.offset);
}

// The private regions as a version table lists them, in a part of that size.
Bytes TableOf(uint32_t partSize, const std::vector<Span>& regions)
{
    std::vector<AreaSpec> entries;
    for (const Span& span : regions)
        entries.push_back({kMovableAreaType, FlashAddress(partSize, span.offset), span.size});
    return MakeAreaTable(entries);
}

class Generator {
public:
    explicit Generator(uint32_t seed) : random_(seed) {}

    Case Make()
    {
        MakeBlocks();
        MakeMaps();
        MakeContents();
        ChooseOptions();
        ChooseMode();
        AddCarryOvers();
        AddLock();
        MakeFile();
        return c_;
    }

private:
    uint32_t Below(size_t bound) { return random_() % bound; }
    bool OneIn(uint32_t n) { return Below(n) == 0; }

    uint32_t OneOf(std::initializer_list<uint32_t> values)
    {
        return values.begin()[Below(values.size())];
    }

    // Faults live at the edges of blocks, so half of all offsets are on one or next to one.
    uint32_t Offset()
    {
        if (OneIn(2))
            return Below(c_.size + 1);
        const Span block = c_.blocks[Below(c_.blocks.size())];
        return std::min(block.offset + block.size + Below(3) - 1, c_.size);
    }

    Span AnySpan()
    {
        const uint32_t start = OneIn(12) ? 0 : std::min(Offset(), c_.size - 1);
        uint32_t end = c_.size;
        for (uint32_t tries = Below(8); tries > 0; --tries) {
            if (const uint32_t offset = Offset(); offset > start)
                end = std::min(end, offset);
        }
        return {start, end - start};
    }

    Span SmallSpan(uint32_t size)
    {
        return {kTablesEnd + Below(c_.size - kTablesEnd - size), size};
    }

    void MakeBlocks()
    {
        for (uint32_t runs = 1 + Below(4); runs > 0 || c_.size<16_KB; runs -= runs> 0) {
            const uint32_t size = OneOf({0x100, 0x300, 1_KB, 4_KB, 4_KB, 8_KB, 64_KB});
            for (uint32_t n = size == 64_KB ? 1 : 1 + Below(6); n > 0; --n, c_.size += size)
                c_.blocks.push_back({c_.size, size});
        }
    }

    void MakeMaps()
    {
        for (uint32_t n = Below(3); n > 0; --n) {
            // A low byte of FFh would end the firmware's list.
            Span span = OneIn(2) ? AnySpan() : SmallSpan(1 + Below(0x400));
            span.offset -= span.offset % 0x100 == 0xFF;
            c_.privateRegions.push_back(span);
        }
        for (uint32_t n = Below(5); n > 0; --n)
            c_.areas.push_back({uint8_t(OneOf({0, VARIABLES, 5, OEM_DATA, 0x21})), AnySpan()});
        for (const uint8_t type : {VARIABLES, VARIABLES, NV_STORAGE, OEM_DATA, FACTORY_COPY}) {
            if (!OneIn(4))
                c_.map.push_back({type, AnySpan()});
        }
        c_.secureBoot = !c_.map.empty() && !OneIn(3);

        std::set<uint32_t> ends = {c_.size};
        for (uint32_t n = Below(6); n > 0; --n)
            ends.insert(std::max(Offset(), 1u));
        uint32_t start = 0;
        for (const uint32_t end : ends) {
            c_.regions.push_back({uint8_t(Below(5)), {start, end - start}});
            start = end;
        }
    }

    void MakeContents()
    {
        c_.flash = RandomBytes(c_.size, random_());
        c_.image = RandomBytes(c_.size, random_());
        for (const Span& block : c_.blocks) {
            if (OneIn(5))
                c_.image = With(c_.image, c_.flash, {block});
            else if (OneIn(6))
                Patch(c_.image, block.offset, TextBytes("$BVDT"));
        }
    }

    void ChooseOptions()
    {
        for (const char* option : {"-ALL", "-RVA", "-SSB", "-UNVS", "-UFC", "-DC"}) {
            if (OneIn(6))
                c_.options.insert(option);
        }
        for (const char* option : {"-FF", "-ALP"}) {
            if (OneIn(12) && !c_.Has("-FF"))
                c_.options.insert(option);
        }
        if (OneIn(4)) {
            const uint8_t type = OneOf({0, VARIABLES, 5, 0x21});
            c_.forced.insert(type);
            c_.options.insert("-FT:" + Hex(type));
        }
        const std::pair<uint8_t, const char*> secureData[] = {{VARIABLES, "-SPV"},
                                                              {NV_STORAGE, "-SPN"},
                                                              {OEM_DATA, "-SPO"},
                                                              {FACTORY_COPY, "-SP:16"}};
        const bool any = OneIn(5);
        for (const auto& [type, option] : secureData) {
            if (any && OneIn(2)) {
                c_.secureData.insert(type);
                c_.forced.insert(type);
                c_.options.insert(option);
            }
        }
    }

    void SelectRegion(uint8_t type)
    {
        c_.selectedRegions.insert(type);
        c_.options.insert(kRegionOptions[type]);
    }

    const Area* ChoosableArea(uint8_t type) const
    {
        const auto area = std::ranges::find(c_.areas, type, &Area::type);
        return c_.forced.contains(type) || c_.Has("-ALP") ? nullptr : &*area;
    }

    void ChooseMode()
    {
        const uint32_t dice = Below(8);
        const Area* area =
            c_.areas.empty() ? nullptr : ChoosableArea(c_.areas[Below(c_.areas.size())].type);
        if (dice == 0) {
            c_.mode = Mode::UpdateBlock;
            c_.inFile = {AnySpan()};
        } else if (dice == 1 && area != nullptr) {
            c_.mode = Mode::ProtectedArea;
            c_.chosenArea = area->type;
            c_.options.insert("-PBI:" + Hex(area->type));
            const Span span = area->span;
            c_.inFile = {{span.offset, OneIn(2) ? span.size : 1 + Below(span.size)}};
        } else if (dice <= 3) {
            ChooseRegionFile();
        } else {
            c_.inFile = {{0, c_.size}};
            for (uint32_t n = dice == 4 ? 1 + Below(3) : 0; n > 0; --n)
                SelectRegion(Below(5));
        }
    }

    void ChooseRegionFile()
    {
        c_.mode = Mode::RegionFile;
        const uint8_t type = c_.regions[Below(c_.regions.size())].type;
        SelectRegion(type);
        if (type == kBiosRegion && OneIn(2))
            c_.options.erase(kRegionOptions[type]); // its size gives it away
        for (const Area& region : c_.regions) {
            if (region.type == type)
                c_.inFile.push_back(region.span);
        }
    }

    // Private regions and tagged areas that move are held to their promise by the property test
    // of carried data, which knows the order of writes and the judgement of a second run; here
    // only the records of -RA are carried.
    static constexpr bool kMovesData = false;

    void AddCarryOvers()
    {
        const bool wholeImage = c_.mode == Mode::WholeFile || c_.mode == Mode::UpdateBlock;
        if (kMovesData && wholeImage && !c_.privateRegions.empty() && OneIn(2)) {
            c_.options.insert("-PRM");
            for (const Span& old : c_.privateRegions) {
                const uint32_t place = OneIn(2) ? Offset() : old.offset + Below(0x40);
                c_.newPrivateRegions.push_back(
                    {OneIn(4) ? old.offset : std::min(place, c_.size - old.size), old.size});
            }
            Patch(c_.flash, kTableOffset, TableOf(c_.size, c_.privateRegions));
            Patch(c_.image, kTableOffset, TableOf(c_.size, c_.newPrivateRegions));
        }
        if (kMovesData && wholeImage && OneIn(5)) {
            c_.options.insert("-RM");
            // The area begins with its tag.
            c_.taggedArea = SmallSpan(4 + Below(0x400));
            Patch(c_.flash, c_.taggedArea->offset, TextBytes(kMoveTag));
            Patch(c_.image, SmallSpan(c_.taggedArea->size).offset, TextBytes(kMoveTag));
        }
        if (OneIn(4)) {
            c_.options.insert("-RA");
            const Bytes area = MakeSmbiosArea({{1, RandomBytes(Below(0x300), random_())}});
            const uint32_t tag = SmallSpan(area.size()).offset / 4 * 4;
            c_.smbios = {tag + 4, static_cast<uint32_t>(area.size() - 5)};
            Patch(c_.flash, tag, area);
            Patch(c_.image, tag, OneIn(3) ? Bytes(area.size(), 0xFF) : TextBytes("$DMI"));
        }
    }

    // Only a part with several regions has locks. The tool must be able to read its tables.
    void AddLock()
    {
        const Span block = c_.blocks[Below(c_.blocks.size())];
        const bool holdsSmbios =
            c_.smbios && Overlap(block, {c_.smbios->offset - 4, c_.smbios->size + 5});
        if (OneIn(4) && c_.regions.size() > 1 && block.offset != 0 && !holdsSmbios)
            c_.lock = block;
    }

    void MakeFile()
    {
        const uint32_t lead = c_.mode == Mode::UpdateBlock ? Below(2) * Below(0x1800) : 0;
        c_.file = RandomBytes(lead);
        for (const Span& span : c_.inFile)
            Extend(c_.file, Cut(c_.image, span.offset, span.size));
        if (c_.mode != Mode::UpdateBlock)
            return;
        c_.file.resize((c_.file.size() + 4_KB - 1) / 4_KB * 4_KB, 0xEE);
        const Span span = c_.inFile.front();
        c_.options.insert("-E:" + Hex(lead) + ',' + Hex(span.size) + ',' +
                          Hex(FlashAddress(c_.size, span.offset)));
    }

    std::mt19937 random_;
    Case c_;
};

// What must become of a case, worked out for one byte at a time.
class Model {
public:
    explicit Model(const Case& c) : c_(c), values_(c.size)
    {
        for (uint32_t i = 0; i < c.size; ++i) {
            if (IsInFile(i))
                values_[i] = c.image[i];
        }
        if (c.mode != Mode::UpdateBlock)
            CarryOver();
        refused = refused || AsksForNothing() || ChosenAreaIsPrivate() || LosesData() || KeepsAll();
        // The firmware's geometry is refused with no code of its own.
        status = !refused ? 0 : ChosenAreaIsPrivate() ? kFailed : kErrorBeforeFlash;

        flash = c.flash;
        for (uint32_t i = 0; i < c.size && !refused; ++i) {
            if (IsWritten(i) && !IsLocked(i))
                flash[i] = values_[i];
        }
        if (!refused)
            ListWrites();
    }

    bool refused = false;
    int status = 0;
    Bytes flash;
    std::vector<uint32_t> writes;

private:
    struct Move {
        Span from;
        Span to;
    };

    template <typename Predicate>
    static bool AnyByte(Span span, Predicate holds)
    {
        for (uint32_t i = span.offset; i < span.offset + span.size; ++i) {
            if (holds(i))
                return true;
        }
        return false;
    }

    static bool IsIn(const std::vector<Area>& areas, const std::set<uint8_t>& types, uint32_t i)
    {
        return std::ranges::any_of(
            areas, [&](const Area& area) { return Holds(area.span, i) && types.count(area.type); });
    }

    bool IsInFile(uint32_t i) const
    {
        return std::ranges::any_of(c_.inFile, [&](Span span) { return Holds(span, i); });
    }

    bool IsLocked(uint32_t i) const { return c_.lock && Holds(*c_.lock, i); }

    bool IsAsked(uint32_t i) const
    {
        if (!IsInFile(i) || c_.mode == Mode::UpdateBlock)
            return IsInFile(i);
        if (!c_.secureData.empty())
            return IsIn(c_.map, c_.secureData, i);
        return c_.selectedRegions.empty() || IsIn(c_.regions, c_.selectedRegions, i);
    }

    bool IsInSecureBootArea(uint8_t type, uint32_t i) const
    {
        return c_.secureBoot && std::ranges::any_of(c_.map, [&](const Area& area) {
                   return area.type == type && Holds(area.span, i);
               });
    }

    bool IsProtected(uint32_t i) const
    {
        return std::ranges::any_of(c_.areas, [&](const Area& area) {
            return Holds(area.span, i) && !c_.forced.contains(area.type) &&
                   (!all_ || (area.type == VARIABLES && keepVariables_));
        });
    }

    bool IsPrivate(uint32_t i) const
    {
        return std::ranges::any_of(c_.privateRegions, [&](Span span) { return Holds(span, i); }) &&
               std::ranges::none_of(privateMoves_, [&](Move move) { return Holds(move.from, i); });
    }

    bool IsKept(uint32_t i) const
    {
        if (!keepRules_ || (newFactoryCopy_ && IsInSecureBootArea(FACTORY_COPY, i)) ||
            (newNvStorage_ && IsInSecureBootArea(NV_STORAGE, i)))
            return false;
        return (keepNvStorage_ && IsInSecureBootArea(NV_STORAGE, i)) || IsProtected(i) ||
               IsPrivate(i);
    }

    bool IsWritten(uint32_t i) const { return IsAsked(i) && !IsKept(i); }

    void Copy(Move move)
    {
        for (uint32_t i = 0; i < move.from.size; ++i)
            values_[move.to.offset + i] = c_.flash[move.from.offset + i];
    }

    void CarryOver()
    {
        for (size_t k = 0; k < c_.newPrivateRegions.size(); ++k) {
            const Move move{c_.privateRegions[k], c_.newPrivateRegions[k]};
            (move.from.offset == move.to.offset ? staying_ : privateMoves_).push_back(move);
        }
        if (privateMoves_.empty())
            staying_.clear();
        moves_ = privateMoves_;

        // With -ALP the firmware is not asked for its areas.
        if (c_.taggedArea && !c_.Has("-ALP")) {
            const auto tag =
                std::search(values_.begin(), values_.end(), kMoveTag.begin(), kMoveTag.end());
            const Span to{static_cast<uint32_t>(tag - values_.begin()), c_.taggedArea->size};
            // Once written, an old place with the tag would be taken for the area.
            const bool tagAtOldPlace =
                Cut(values_, c_.taggedArea->offset, kMoveTag.size()) == TextBytes(kMoveTag);
            refused = tag == values_.end() || (to.offset != c_.taggedArea->offset && tagAtOldPlace);
            if (refused)
                return;
            moves_.push_back({*c_.taggedArea, to});
            Copy(moves_.back());
        }
        CarrySmbios();
        for (const auto& moves : {staying_, privateMoves_}) {
            for (const Move& move : moves) {
                Copy(move);
                places_.push_back(move.to);
            }
        }
        if (moves_.size() > privateMoves_.size())
            places_.push_back(moves_.back().to);
    }

    // The record goes back to its place; into an erased one with its tag, before which the
    // image must be erased too, as behind it for the end mark.
    void CarrySmbios()
    {
        if (!c_.smbios)
            return;
        const Span area{c_.smbios->offset - 4, c_.smbios->size + 5};
        if (!AnyByte(area, [&](uint32_t i) { return IsWritten(i); }))
            return;
        const bool tagged = Cut(values_, area.offset, 4) == TextBytes("$DMI");
        const bool erased = std::ranges::all_of(Cut(values_, area.offset, area.size),
                                                [](uint8_t b) { return b == 0xFF; });
        refused = !tagged && !erased;
        records_ = tagged ? *c_.smbios : Span{area.offset, area.size - 1};
        Copy({*records_, *records_});
    }

    // Everything asked for is kept: no update can happen, so none may be reported.
    bool KeepsAll() const
    {
        return !AnyByte({0, c_.size}, [&](uint32_t i) { return IsWritten(i); });
    }

    bool AsksForNothing() const
    {
        const auto exists = [&](const Area& region) {
            return c_.selectedRegions.count(region.type);
        };
        return (!c_.selectedRegions.empty() && std::ranges::none_of(c_.regions, exists)) ||
               !AnyByte({0, c_.size}, [&](uint32_t i) { return IsAsked(i); });
    }

    bool ChosenAreaIsPrivate() const
    {
        return c_.mode == Mode::ProtectedArea &&
               AnyByte(std::ranges::find(c_.areas, c_.chosenArea, &Area::type)->span,
                       [&](uint32_t i) { return IsPrivate(i); });
    }

    bool LosesData() const
    {
        const auto locked = [&](uint32_t i) { return IsLocked(i); };
        // A region that keeps its place is carried all the same, so its bytes must be readable.
        const auto unreadable = [&](Move move) { return AnyByte(move.from, locked); };
        // The records and other carried data must not overwrite each other.
        const auto sharesRecords = [&](Span place) {
            return records_ && Overlap(place, *records_);
        };
        // The flash would go on naming old places that hold other data by then.
        const bool tableLost = std::ranges::any_of(privateMoves_,
                                                   [&](Move move) {
                                                       return AnyByte(move.from, [&](uint32_t i) {
                                                           return IsWritten(i);
                                                       });
                                                   }) &&
                               AnyByte(NewTable(), [&](uint32_t i) { return !IsWritten(i); });
        return tableLost || std::ranges::any_of(staying_, unreadable) ||
               std::ranges::any_of(places_, sharesRecords) ||
               std::ranges::any_of(moves_, [&](Move move) {
                   const auto shares = [&](Span place) { return Overlap(place, move.to); };
                   return std::ranges::count_if(places_, shares) > 1 ||
                          AnyByte(move.from, locked) || AnyByte(move.to, locked) ||
                          (move.from.offset != move.to.offset &&
                           AnyByte(move.from, [&](uint32_t i) { return IsWritten(i); }) &&
                           AnyByte(move.to, [&](uint32_t i) { return !IsWritten(i); }));
               });
    }

    Span NewTable() const
    {
        return {kTableOffset, uint32_t(TableOf(c_.size, c_.newPrivateRegions).size())};
    }
    Span OldTable() const
    {
        return {kTableOffset, uint32_t(TableOf(c_.size, c_.privateRegions).size())};
    }

    // New places first, then the lists that name them and the start of the version table, and
    // the old places last: a second run then finds all that was carried.
    int TurnOf(Span block) const
    {
        const auto holds = [&](Span span) { return span.size != 0 && Overlap(block, span); };
        if (std::ranges::any_of(
                moves_, [&](Move m) { return m.from.offset != m.to.offset && holds(m.from); }))
            return 2;
        const bool tables = !privateMoves_.empty() && (holds(OldTable()) || holds(NewTable()));
        return tables || Cut(flash, block.offset, 5) == TextBytes("$BVDT") ? 1 : 0;
    }

    void ListWrites()
    {
        const bool blind = c_.Has("-DC");
        const auto goesOut = [&](uint32_t i) {
            return blind ? IsWritten(i) && !IsLocked(i) : flash[i] != c_.flash[i];
        };
        for (const int turn : {0, 1, 2}) {
            for (const Span& block : c_.blocks) {
                if (TurnOf(block) == turn && AnyByte(block, goesOut))
                    writes.push_back(FlashAddress(c_.size, block.offset));
            }
        }
    }

    const Case& c_;
    const bool keepRules_ = (c_.mode == Mode::WholeFile || c_.mode == Mode::RegionFile) &&
                            c_.secureData.empty() && !c_.Has("-FF") && !c_.Has("-ALP");
    const bool all_ = c_.Has("-ALL");
    const bool keepVariables_ = c_.Has("-RVA");
    const bool keepNvStorage_ = !c_.Has("-SSB");
    const bool newNvStorage_ = c_.Has("-UNVS");
    const bool newFactoryCopy_ = c_.Has("-UFC");

    Bytes values_;                   // what each byte gets if it is written
    std::vector<Move> staying_;      // of the regions that keep it, while others move
    std::vector<Move> privateMoves_; // of the regions that change their place
    std::vector<Move> moves_;        // these, and that of the tagged area
    std::vector<Span> places_;       // of all that is carried over, moved or not
    std::optional<Span> records_;    // the SMBIOS records, when they are carried over
};

void BuildBoard(const Case& c, UpdateBoard& board)
{
    std::ostringstream keys;
    const auto at = [](Span span) { return "0x" + Hex(span.offset) + ", 0x" + Hex(span.size); };
    keys << "model = SAMPLE\nversion = 1\nfeatures = 0x80\next_flags = 1\n";
    for (const Span& block : c.blocks)
        keys << "blocks = " << block.size << ", 1\n";
    for (const Span& span : c.privateRegions)
        keys << "private = " << at(span) << '\n';
    for (const Area& area : c.areas)
        keys << "area = " << int{area.type} << ", " << at(area.span) << '\n';
    for (const Area& region : c.regions)
        keys << "region = " << int{region.type} << ", " << at(region.span) << ", 1\n";
    for (const Area& area : c.map)
        keys << "map = " << int{area.type} << ", " << at(area.span) << ", 0\n";
    if (c.taggedArea)
        keys << "move = 0x30, " << at(*c.taggedArea) << ", " << kMoveTag << '\n';
    if (c.lock)
        keys << "locked = " << at(*c.lock) << "\nskipped = " << at(*c.lock) << '\n';
    if (c.secureBoot)
        board.SetVariable("SetupMode", kGlobalGuidText, {0});
    board.Keys(keys.str());
    board.image = c.file;
}

class Promise : public testing::TestWithParam<int> {};

TEST_P(Promise, HoldsToTheByte)
{
    const char* const wanted = std::getenv("K4R_PROMISE_RUNS");
    const int runs = wanted != nullptr ? std::atoi(wanted) : kDefaultRuns;
    int changes = 0;
    int refusals = 0;
    for (int seed = GetParam(); seed < runs && !HasFailure(); seed += kShards) {
        const Case c = Generator(seed).Make();
        const Model model(c);
        UpdateBoard board("", c.flash);
        BuildBoard(c, board);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + testing::PrintToString(c.options) +
                     '\n' + board.AllKeys());

        const RunResult run = board.Update({c.options.begin(), c.options.end()});
        EXPECT_THAT(board.Flash(), SameBytes(model.flash));
        EXPECT_EQ(run.trace.how, model.refused ? "exit" : "restart") << run;
        EXPECT_EQ(run.status, model.status) << run;
        std::vector<uint32_t> writes;
        for (const TracedCall& call : run.trace.Calls(0x15)) {
            if (call.status == 0)
                writes.push_back(call["addr"]);
        }
        EXPECT_EQ(writes, model.writes);
        changes += model.flash != c.flash;
        refusals += model.refused;
    }
    // A generator that made mostly hopeless cases would prove little.
    EXPECT_GE(changes, runs / kShards / 2);
    RecordProperty("changes", changes);
    RecordProperty("refusals", refusals);
}

// A read or a write that fails once, in all the tries of one call, or for good; or a write that
// stores a wrong byte, once or for good.
struct Fault {
    std::string key;
    uint32_t corruptedWrite = 0; // the number of the first spoilt write, if any
};

Fault MakeFault(uint32_t seed)
{
    std::mt19937 random(~seed);
    const uint32_t first = 1 + random() % 12;
    const uint32_t count = std::array{1, 6, 0}[random() % 3];
    const std::string calls = std::to_string(first) + ", " + std::to_string(count);
    switch (random() % 3) {
    case 0:
        return {"fail = 0x14, 0x24, " + calls};
    case 1:
        return {"fail = 0x15, 0x24, " + calls};
    default:
        return {"corrupt = " + std::to_string(first) + (count == 0 ? ", 0" : ", 1"), first};
    }
}

// The block of the nth write that reached the flash.
Span SpoiltBlock(const Case& c, const SmiTrace& trace, uint32_t write)
{
    for (const TracedCall& call : trace.Calls(0x15)) {
        if (call.status != 0 || --write != 0)
            continue;
        const uint32_t offset = call["addr"] - FlashAddress(c.size, 0);
        return *std::ranges::find_if(c.blocks, [&](Span block) { return Holds(block, offset); });
    }
    return {0, 0};
}

// A run that meets a fault succeeds with the right contents, or fails without a restart and with
// each block as it was or as a successful run would have left it. The block of a write that
// stored a wrong byte holds what a successful run would have left, but for that byte, which the
// simulated part spoils in the middle of the block.
TEST_P(Promise, SurvivesAFaultyFirmware)
{
    const char* const wanted = std::getenv("K4R_PROMISE_RUNS");
    const int runs = wanted != nullptr ? std::atoi(wanted) : kDefaultRuns;
    int failures = 0;
    for (int seed = GetParam(); seed < runs && !HasFailure(); seed += kShards) {
        const Case c = Generator(seed).Make();
        const Fault fault = MakeFault(seed);
        // Nothing would notice the wrong byte.
        if (fault.corruptedWrite != 0 && c.Has("-DC"))
            continue;
        const Model model(c);
        UpdateBoard board("", c.flash);
        BuildBoard(c, board);
        board.Keys(fault.key);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + testing::PrintToString(c.options) +
                     '\n' + board.AllKeys());

        const RunResult run = board.Update({c.options.begin(), c.options.end()});
        const Bytes flash = board.Flash();
        if (run.status == 0) {
            EXPECT_FALSE(model.refused) << run;
            EXPECT_EQ(run.trace.how, "restart") << run;
            EXPECT_THAT(flash, SameBytes(model.flash));
            continue;
        }
        ++failures;
        EXPECT_EQ(run.trace.how, "exit") << run;
        // Only this status sends the user to run the update again.
        if (flash != c.flash) {
            EXPECT_EQ(run.status, kWriteRomFail) << run;
        }
        const Span spoilt =
            fault.corruptedWrite != 0 ? SpoiltBlock(c, run.trace, fault.corruptedWrite) : Span{};
        for (const Span& block : c.blocks) {
            const Bytes now = Cut(flash, block.offset, block.size);
            Bytes written = Cut(model.flash, block.offset, block.size);
            if (block.offset == spoilt.offset && spoilt.size != 0)
                written[block.size / 2] = static_cast<uint8_t>(~written[block.size / 2]);
            if (now != Cut(c.flash, block.offset, block.size) && now != written) {
                ADD_FAILURE() << "a block neither old nor new at offset " << std::hex
                              << block.offset << '\n'
                              << run;
                break;
            }
        }
    }
    RecordProperty("failures", failures);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Promise, testing::Range(0, kShards));

} // namespace
} // namespace support
