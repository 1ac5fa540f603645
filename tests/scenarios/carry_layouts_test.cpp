// Carried data on layouts where places share blocks with each other and with the lists: a second
// run after one faulted write ends as one clean run, and a carry-over is refused only where data is
// at stake, with the reason.
#include "scenarios/update_board.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace support {
namespace {

constexpr const char* kMoveFailed = "Region move failed";
constexpr int kPowerLossStatus = 137;
constexpr uint8_t kWriteRom = 0x15;
constexpr uint8_t kFailure = 0x24;
// Where MakeRom puts the version table, and with it either build's list of private regions.
constexpr uint32_t kTableBlock = 0x20000;

Bytes RomWithRegions(const char* version, const std::vector<Span>& regions,
                     std::optional<size_t> tableOffset = {})
{
    RomSpec spec{.version = version, .tableOffset = tableOffset};
    for (const Span& region : regions)
        spec.items.areas.push_back({kMovableAreaType, At(region.offset), region.size});
    return MakeRom(spec);
}

// A board whose update carries data, and the flash that one clean update leaves there: worked
// out from the layout alone.
class CarryBoard : public UpdateBoard {
public:
    CarryBoard(std::string_view keys, Bytes flash, Bytes newImage, Arguments command)
        : UpdateBoard(keys, std::move(flash)), options(std::move(command))
    {
        image = std::move(newImage);
    }

    // The old flash's bytes at `from` go to `to`, whatever the new image has there.
    void Carry(Span from, uint32_t to) { carried_.emplace_back(from, to); }
    void Keep(Span span) { kept_.push_back(span); }
    // The file holds this piece of the image only.
    void HoldOnly(Span piece) { piece_ = piece; }

    Bytes Clean() const
    {
        Bytes flash = image;
        for (const auto& [from, to] : carried_)
            Patch(flash, to, Cut(OldFlash(), from.offset, from.size));
        return With(flash, OldFlash(), kept_);
    }

    RunResult Update(std::string typed = "") const
    {
        disk.Write("NEW.FD", piece_ ? Cut(image, piece_->offset, piece_->size) : image);
        Arguments arguments = options;
        arguments.insert(arguments.begin(), "NEW.FD");
        return Run(arguments, {.input = std::move(typed)});
    }

    Arguments options;

private:
    std::vector<std::pair<Span, uint32_t>> carried_;
    std::vector<Span> kept_;
    std::optional<Span> piece_;
};

using Build = std::function<std::unique_ptr<CarryBoard>()>;

// Private regions that each build lists in its version table, paired by index. The firmware names
// the old places too, unless `named` is false.
std::unique_ptr<CarryBoard> RegionBoard(std::string_view keys, const std::vector<Span>& from,
                                        const std::vector<Span>& to, bool named = true)
{
    auto board = std::make_unique<CarryBoard>(keys, RomWithRegions("1.00", from),
                                              RomWithRegions("1.01", to), Arguments{"-PRM"});
    for (size_t i = 0; i < from.size(); ++i) {
        if (named)
            board->Key("private", {from[i].offset, from[i].size});
        board->Carry(from[i], to[i].offset);
    }
    return board;
}

struct TaggedArea {
    const char* tag;
    Span from;
    uint32_t to;
};

// Areas that begin with their tag. The firmware names the old places; the new ones are where the
// new image has the tags.
std::unique_ptr<CarryBoard> TaggedBoard(std::string_view keys, const std::vector<TaggedArea>& areas)
{
    Bytes flash = MakeRom();
    Bytes image = MakeRom({.version = "1.01"});
    std::string moves;
    for (const TaggedArea& area : areas) {
        Patch(flash, area.from.offset, TextBytes(area.tag));
        Patch(image, area.to, TextBytes(area.tag));
        moves += "move = 32, " + std::to_string(area.from.offset) + ", " +
                 std::to_string(area.from.size) + ", " + area.tag + '\n';
    }
    auto board = std::make_unique<CarryBoard>(std::string(keys) + '\n' + moves, std::move(flash),
                                              std::move(image), Arguments{"-RM"});
    for (const TaggedArea& area : areas)
        board->Carry(area.from, area.to);
    return board;
}

// The number of the 15h write of the block at `offset`, its first or its last, counted as the
// board counts them; 0 when the run did not write the block.
uint32_t WriteNumber(const SmiTrace& trace, uint32_t offset, bool last)
{
    uint32_t number = 0;
    uint32_t found = 0;
    for (const uint32_t address : trace.Values(kWriteRom, "addr")) {
        ++number;
        if (address == At(offset) && (found == 0 || last))
            found = number;
    }
    return found;
}

enum class Fault { PowerLoss, FailsForGood };

struct SecondRunCase {
    const char* what;
    Build build;
    Fault fault;
    uint32_t block; // the block whose write the fault hits
    bool lastWrite = false;
};

// Each of these lost carried data, most of them with status 0. The fault spoils no byte that only
// that block held, so the second run owes the clean run's flash exactly.
TEST(CarryLayouts, ASecondRunAfterAFaultedWriteEndsAsOneCleanRun)
{
    const SecondRunCase cases[] = {
        // The old place spans three 4 KB blocks, and the first of them is erased after the new
        // place and the lists are written: the data stands at its new place by then.
        {"an old place over several blocks",
         [] {
             return RegionBoard("blocks = 0x1000, 64", {{0x8000, 0x3000}}, {{0x15000, 0x3000}});
         },
         Fault::PowerLoss, 0x8000},
        // Block 1 holds $AAA's two places and $BBB's new one; block 0, $BBB's old place, may be
        // freed only once block 1 holds $BBB.
        {"one block with one move's old place and another's new place",
         [] {
             return TaggedBoard(
                 "", {{"$AAA", {0x12000, 0x1000}, 0x1A000}, {"$BBB", {0x4000, 0x1000}, 0x16000}});
         },
         Fault::PowerLoss, 0},
        // Until the lists' block is written, the flash names the old places, block 0 among them,
        // and they must still hold the data.
        {"the lists' block holding an old place, and another old place below it",
         [] {
             return RegionBoard("", {{0x28000, 0x100}, {0x1000, 0x100}},
                                {{0x31000, 0x100}, {0x32000, 0x100}});
         },
         Fault::FailsForGood, kTableBlock},
        // The lists' block is erased, and the firmware still names the old place in it. The data
        // stands at its new place, written before.
        {"an old place in the lists' block, erased",
         [] {
             return RegionBoard("", {{0x28000, 0x100}}, {{0x31000, 0x100}});
         },
         Fault::PowerLoss, kTableBlock},
        // Once the lists are written, a firmware that names no region leaves the flash's list as
        // the only word on where the region is: its new place must hold it by then.
        {"both places of one move in one block",
         [] {
             return RegionBoard("", {{0x1000, 0x100}}, {{0x5000, 0x100}}, false);
         },
         Fault::FailsForGood, 0, true},
    };
    for (const SecondRunCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto model = c.build();
        const RunResult clean = model->Update();
        model->ExpectUpdated(clean, model->Clean());
        const uint32_t number = WriteNumber(clean.trace, c.block, c.lastWrite);
        ASSERT_NE(number, 0u) << clean;

        const auto board = c.build();
        const std::string sound = board->AllKeys();
        if (c.fault == Fault::PowerLoss)
            board->Key("power_loss", {number});
        else
            board->Key("fail", {kWriteRom, kFailure, number, 0});
        const RunResult faulted = board->Update();
        EXPECT_EQ(faulted.status, c.fault == Fault::PowerLoss ? kPowerLossStatus : kWriteRomFail)
            << faulted;

        board->files.WriteText("board.ini", sound);
        const RunResult again = board->Update();
        EXPECT_EQ(again.status, 0) << again;
        board->ExpectUpdated(again, board->Clean());
    }
}

// The new place lies in a block that the firmware skips, so the data can go nowhere: no block of
// the old place may be written, nor the lists. Block 0, which holds neither, goes first.
TEST(CarryLayouts, ANewPlaceInASkippedBlockStopsTheMoveWithTheOldPlaceIntact)
{
    constexpr const char* kSkipped = "skipped = 0x30000, 0x10000";
    const Span from{0x10110, 0x500};
    const std::pair<const char*, Build> cases[] = {
        {"-PRM",
         [&] {
             return RegionBoard(kSkipped, {from}, {{0x30220, 0x500}});
         }},
        {"-RM",
         [&] {
             return TaggedBoard(kSkipped, {{"$OEM", from, 0x30220}});
         }},
    };
    for (const auto& [what, build] : cases) {
        SCOPED_TRACE(what);
        const auto board = build();
        const RunResult run = board->Update();
        EXPECT_EQ(run.status, kWriteRomFail) << run;
        EXPECT_EQ(run.trace.how, "exit");
        EXPECT_TRUE(run.Says(kMoveFailed)) << run;
        EXPECT_TRUE(run.Says("FFFF0000")) << "the skipped block's address\n" << run;
        EXPECT_THAT(board->Flash(), SameBytes(With(board->OldFlash(), board->image, {{0, 64_KB}})));
    }
}

// Runs that the former checks refused although nothing was at stake. Each ends as the carry-over
// rules have it.
TEST(CarryLayouts, CarryOversWithNothingAtStakeSucceed)
{
    const std::pair<const char*, Build> cases[] = {
        // The flash's list names the firmware's places in another order, or covers them.
        {"the firmware's list in another order",
         [] {
             return RegionBoard("private = 0x2000, 0x100\nprivate = 0x1000, 0x100",
                                {{0x1000, 0x100}, {0x2000, 0x100}},
                                {{0x5000, 0x100}, {0x6000, 0x100}}, false);
         }},
        {"the firmware naming part of a region",
         [] {
             return RegionBoard("private = 0x1000, 0x80", {{0x1000, 0x100}}, {{0x5000, 0x100}},
                                false);
         }},
        // The lock covers the ME region, not the version table: the firmware's list stands in
        // for the flash's, and the file holds the BIOS region only.
        {"a lock elsewhere, and no list in the flash",
         [] {
             auto board = std::make_unique<CarryBoard>(
                 "locked = 0, 0x10000\nregion = 2, 0, 0x10000, 1\n"
                 "region = 1, 0x10000, 0x30000, 1\nprivate = 0x11000, 0x100",
                 MakeRom(), RomWithRegions("1.01", {{0x15000, 0x100}}), Arguments{"-PRM"});
             board->Carry({0x11000, 0x100}, 0x15000);
             board->Keep({0, 0x10000});
             board->HoldOnly({0x10000, 0x30000});
             return board;
         }},
        // The flash's area need not begin with the tag, nor hold anything: it is taken from
        // where the firmware says.
        {"an area without its tag",
         [] {
             auto board = TaggedBoard("", {{"$OEM", {0x1100, 0x200}, 0x8000}});
             board->SetFlash(MakeRom());
             return board;
         }},
        {"an erased area",
         [] {
             auto board = TaggedBoard("", {{"$OEM", {0x1100, 0x200}, 0x8000}});
             board->SetFlash(Patched(MakeRom(), 0x1100, Bytes(0x200, 0xFF)));
             return board;
         }},
        // The first occurrence of the tag is the new place.
        {"the image's tag at the old place too",
         [] {
             auto board = TaggedBoard("", {{"$OEM", {0x1100, 0x200}, 0x800}});
             Patch(board->image, 0x1100, TextBytes("$OEM"));
             return board;
         }},
        // What stays in a locked block needs no copy, and the block is not written.
        {"a region that stays in a locked block",
         [] {
             auto board = RegionBoard("locked = 0, 1", {{0x100, 0x80}, {0x10000, 0x80}},
                                      {{0x100, 0x80}, {0x10100, 0x80}});
             board->Keep({0, 64_KB});
             return board;
         }},
        {"an area that stays in a locked block",
         [] {
             auto board = TaggedBoard("locked = 0, 1", {{"$OEM", {0x100, 0x80}, 0x100}});
             board->Keep({0, 64_KB});
             return board;
         }},
        // Neither list is written, so the flash goes on naming the old place: it is kept as it
        // is, and the region is carried all the same.
        {"lists in a kept area",
         [] {
             auto board =
                 RegionBoard("area = 0, 0x20000, 0x10000", {{0x1000, 0x100}}, {{0x5000, 0x100}});
             board->Keep({0x1000, 0x100});
             board->Keep({kTableBlock, 64_KB});
             return board;
         }},
        // The image's list cannot be written, so the flash's, from its tag to its end mark, stays
        // with the old place that it names.
        {"the image's list in a locked block",
         [] {
             auto board = std::make_unique<CarryBoard>(
                 "locked = 0x30000, 0x10000\nprivate = 0x1000, 0x100",
                 RomWithRegions("1.00", {{0x1000, 0x100}}),
                 RomWithRegions("1.01", {{0x5000, 0x100}}, 0x30000), Arguments{"-PRM"});
             board->Carry({0x1000, 0x100}, 0x5000);
             board->Keep({0x1000, 0x100});
             board->Keep({0x30000, 64_KB});
             const Bytes tag = TextBytes("$KOVRA");
             const Bytes& flash = board->OldFlash();
             const auto list = std::ranges::search(flash, tag).begin() - flash.begin();
             board->Keep({static_cast<uint32_t>(list), static_cast<uint32_t>(tag.size() + 2 * 10)});
             return board;
         }},
    };
    for (const auto& [what, build] : cases) {
        SCOPED_TRACE(what);
        const auto board = build();
        board->ExpectUpdated(board->Update(), board->Clean());
    }
}

// Such a flash has no region to lose: nothing moves, and the image's regions are its own.
TEST(CarryLayouts, AFlashWithoutAListOnAFirmwareThatNamesNoneTakesTheImageAsItIs)
{
    UpdateBoard board("", MakeRom());
    board.image = RomWithRegions("1.01", {{0x10100, 0x20}});
    const RunResult run = board.Update({"-PRM"});
    EXPECT_TRUE(run.Says("Signature not found.  ($KOVRA)")) << run;
    EXPECT_EQ(run.status, 0) << run;
    board.ExpectUpdated(run, board.image);
}

// Each block is written once, in an order that lets a second run find the data: the new place,
// then the lists and the version table, then the old place.
TEST(CarryLayouts, MovesOnTheDirectPathFollowTheBlockOrder)
{
    const struct {
        const char* what;
        Build build;
        uint32_t newPlaceBlock;
        uint32_t oldPlaceBlock;
    } cases[] = {
        {"-PRM",
         [] {
             return RegionBoard("enable = direct", {{0x100, 0x80}}, {{0x30100, 0x80}});
         },
         0x30000, 0},
        {"-RM",
         [] {
             return TaggedBoard("enable = direct", {{"$OEM", {0x10110, 0x500}, 0x30220}});
         },
         0x30000, 0x10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto board = c.build();
        board->options.emplace_back("-DF");
        const RunResult run = board->Update();
        EXPECT_EQ(run.status, 0) << run;
        board->ExpectUpdated(run, board->Clean());
        const std::vector<uint32_t> writes = run.trace.Values(0x51, "addr");
        const auto turn = [&](uint32_t block) {
            return std::ranges::find(writes, At(block)) - writes.begin();
        };
        EXPECT_EQ(writes.size(), kPartSize / 64_KB) << run;
        EXPECT_LT(turn(c.newPlaceBlock), turn(kTableBlock)) << run;
        EXPECT_LT(turn(kTableBlock), turn(c.oldPlaceBlock)) << run;
    }
}

// Where data would be lost, the run stops before any write, and says why.
TEST(CarryLayouts, ARefusalNamesItsReason)
{
    const Bytes listed = RomWithRegions("1.00", {{0x100, 0x20}});
    const struct {
        const char* what;
        Bytes flash;
        const char* keys;
        Span region; // the image's
        const char* reason;
    } cases[] = {
        // As the flash is after a power loss in the block of its version table.
        {"no version table, and the firmware names no region",
         Patched(listed, kTableBlock, Bytes(64_KB, 0xFF)),
         "",
         {0x10100, 0x20},
         "the flash names no list"},
        {"a lock over the version table",
         listed,
         "private = 0x100, 0x20\nlocked = 0x20000, 0x10000",
         {0x10100, 0x20},
         "a lock hides the version table"},
        {"the firmware naming regions that the image does not pair with",
         MakeRom(),
         "private = 0x100, 0x20\nprivate = 0x200, 0x20",
         {0x10100, 0x20},
         "the firmware's list does not pair with the image's"},
        // Of its reason, only the message is settled.
        {"a region that would shrink", MakeRom(), "private = 0x100, 0x20", {0x10100, 0x10}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateBoard board(c.keys, c.flash);
        board.image = RomWithRegions("1.01", {c.region});
        const RunResult run = board.Update({"-PRM"});
        board.ExpectRefused(run, kMoveFailed, kErrorBeforeFlash);
        EXPECT_TRUE(run.Says(c.reason)) << c.reason << '\n' << run;
    }
}

// The user is not asked to confirm an update that will not happen, nor for the password, and the
// firmware's hook before writing (CL 1) does not run for it. Only the plan shows the loss here: the
// new place lies in a kept area.
TEST(CarryLayouts, ARefusalComesBeforeTheQuestionThePasswordAndTheHook)
{
    const auto board =
        RegionBoard("area = 2, 0x470, 0x100\npassword = Sesame", {{0x100, 0x80}}, {{0x400, 0x80}});
    board->Settings("[PasswordCheck]\nPasswordCheckEnable=1\n");
    board->options.emplace_back("-U");
    const RunResult run = board->Update("y\nSesame\n");
    board->ExpectRefused(run, kMoveFailed, kErrorBeforeFlash);
    EXPECT_FALSE(run.Says("Dangerous! Do you want to flash BIOS? (Y/N)")) << run;
    EXPECT_EQ(run.trace.Count(0x43), 0u) << run;
    for (const std::string& line : run.trace.Lines(0x1A))
        EXPECT_THAT(line, testing::StartsWith("smi 1A cl=02 ")) << run;
}

} // namespace
} // namespace support
