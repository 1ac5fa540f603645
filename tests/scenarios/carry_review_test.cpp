// Layouts on which carried data is still lost, or a carry-over refused with nothing at stake. Each
// expected flash is worked out from the layout alone: the new image, with each move's old bytes at
// its new place and each kept range as the old flash has it.
#include "scenarios/update_board.h"

#include <functional>
#include <memory>

namespace support {
namespace {

constexpr int kPowerLossStatus = 137;
constexpr uint8_t kWriteRom = 0x15;

Bytes RomWithRegions(const char* version, const std::vector<Span>& regions,
                     std::optional<size_t> tableOffset = {})
{
    RomSpec spec{.version = version, .tableOffset = tableOffset};
    for (const Span& region : regions)
        spec.items.areas.push_back({kMovableAreaType, At(region.offset), region.size});
    return MakeRom(spec);
}

// An update that carries data, and the flash that one clean run of it leaves.
class Carry : public UpdateBoard {
public:
    Carry(std::string_view keys, Bytes flash, Bytes newImage, Arguments command)
        : UpdateBoard(keys, std::move(flash)), options(std::move(command))
    {
        image = std::move(newImage);
    }

    void Move(Span from, uint32_t to) { moves_.emplace_back(from, to); }
    void Keep(Span span) { kept_.push_back(span); }

    Bytes Clean() const
    {
        Bytes flash = image;
        for (const auto& [from, to] : moves_)
            Patch(flash, to, Cut(OldFlash(), from.offset, from.size));
        return With(flash, OldFlash(), kept_);
    }

    RunResult Update() const { return UpdateBoard::Update(options); }

    Arguments options;

private:
    std::vector<std::pair<Span, uint32_t>> moves_;
    std::vector<Span> kept_;
};

using Build = std::function<std::unique_ptr<Carry>()>;

// Private regions listed in each build's version table and moved by -PRM.
std::unique_ptr<Carry> Regions(std::string_view keys, Bytes flash, Bytes image,
                               const std::vector<std::pair<Span, uint32_t>>& moves)
{
    auto board =
        std::make_unique<Carry>(keys, std::move(flash), std::move(image), Arguments{"-PRM"});
    for (const auto& [from, to] : moves)
        board->Move(from, to);
    return board;
}

// The number of the first 15h write of the block at `offset` in a run's trace; 0 if none.
uint32_t FirstWriteOf(const SmiTrace& trace, uint32_t offset)
{
    uint32_t number = 0;
    for (const uint32_t address : trace.Values(kWriteRom, "addr")) {
        ++number;
        if (address == At(offset))
            return number;
    }
    return 0;
}

// A firmware that names the flash's regions in another order, or a part of one at another
// address, while the image keeps them where they are: nothing moves, and what the firmware names
// is kept. Taking the firmware's list for the old places swaps or shifts the data instead.
TEST(CarryReview, AFirmwareListingTheRegionsOtherwiseMovesNothingWhenTheImageKeepsThem)
{
    const struct {
        const char* what;
        const char* keys;
        std::vector<Span> regions; // in both builds' lists
        std::vector<Span> kept;
    } cases[] = {
        {"in another order",
         "private = 0x2000, 0x100\nprivate = 0x1000, 0x100",
         {{0x1000, 0x100}, {0x2000, 0x100}},
         {{0x1000, 0x100}, {0x2000, 0x100}}},
        // A region that both builds list at one place keeps it whole, whatever the firmware names.
        {"a part of one", "private = 0x1010, 0x80", {{0x1000, 0x100}}, {{0x1000, 0x100}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Carry board(c.keys, RomWithRegions("1.00", c.regions), RomWithRegions("1.01", c.regions),
                    {"-PRM"});
        for (const Span& span : c.kept)
            board.Keep(span);
        const RunResult run = board.Update();
        EXPECT_EQ(run.status, 0) << run;
        board.ExpectUpdated(run, board.Clean());
    }
}

// The new image's list lies in block 1, below the flash's list in block 2, and the region moves
// from block 0 into block 2. Once block 1 is written the flash names the new place, so block 2
// must hold the data by then. A power loss on block 2 spoils no byte that only it held: the
// second run still finds the data at the old place.
TEST(CarryReview, ANewPlaceInTheBlockOfTheFlashsListSurvivesAPowerLossThere)
{
    const Span from{0x1000, 0x100};
    constexpr uint32_t kTo = 0x28000;
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "the firmware names the region" : "the firmware names none");
        const auto build = [&] {
            return Regions(named ? "private = 0x1000, 0x100" : "", RomWithRegions("1.00", {from}),
                           RomWithRegions("1.01", {{kTo, 0x100}}, 0x10000), {{from, kTo}});
        };
        const auto model = build();
        const RunResult clean = model->Update();
        model->ExpectUpdated(clean, model->Clean());
        const uint32_t number = FirstWriteOf(clean.trace, 0x20000);
        ASSERT_NE(number, 0u) << clean;

        const auto board = build();
        const std::string sound = board->AllKeys();
        board->Key("power_loss", {number});
        EXPECT_EQ(board->Update().status, kPowerLossStatus);
        board->files.WriteText("board.ini", sound);
        const RunResult again = board->Update();
        if (named) {
            EXPECT_EQ(again.status, 0) << again;
            board->ExpectUpdated(again, board->Clean());
        } else {
            // The failed block held the flash's list, and nothing else names the region: the
            // promise lets this run stop, and it must then write nothing.
            const Bytes left = board->Flash();
            EXPECT_EQ(again.status, kErrorBeforeFlash) << again;
            EXPECT_TRUE(again.Says("Region move failed  (the flash names no list)")) << again;
            EXPECT_EQ(again.trace.Count(0x15), 0u) << again;
            EXPECT_THAT(board->Flash(), SameBytes(left));
        }
    }
}

// The same layout, with block 2 skipped by the firmware: the data can never reach its new place.
// Each run must say so with status 5 and leave the old place as it is; none may end with status 0.
TEST(CarryReview, ANewPlaceThatTheFirmwareSkipsFailsEveryRunNotOnlyTheFirst)
{
    const Span from{0x1000, 0x100};
    const auto board = Regions(
        "private = 0x1000, 0x100\nskipped = 0x20000, 0x10000", RomWithRegions("1.00", {from}),
        RomWithRegions("1.01", {{0x28000, 0x100}}, 0x10000), {{from, 0x28000}});
    for (const char* run : {"first run", "second run"}) {
        SCOPED_TRACE(run);
        const RunResult result = board->Update();
        EXPECT_EQ(result.status, kWriteRomFail) << result;
        EXPECT_TRUE(result.Says("FFFE0000")) << "the skipped block's address\n" << result;
        EXPECT_EQ(Cut(board->Flash(), from.offset, from.size),
                  Cut(board->OldFlash(), from.offset, from.size));
    }
}

// -RM: block 0 holds $BBB's old place and $AAA's new one, and $BBB goes into block 2, which starts
// the version table. Block 2 must hold $BBB before block 0 is first written, or a power loss on
// block 0 leaves $BBB nowhere; an order that saves both exists (1, 2, 0, 3).
TEST(CarryReview, AnOldPlaceIsNotRiskedBeforeItsNewPlaceInTheVersionTablesBlockIsWritten)
{
    const auto build = [] {
        Bytes flash = MakeRom();
        Bytes image = MakeRom({.version = "1.01"});
        Patch(flash, 0x4000, TextBytes("$BBB"));
        Patch(flash, 0x30000, TextBytes("$AAA"));
        Patch(image, 0x21000, TextBytes("$BBB"));
        Patch(image, 0x8000, TextBytes("$AAA"));
        auto board = std::make_unique<Carry>(
            "move = 32, 0x4000, 0x1000, $BBB\nmove = 32, 0x30000, 0x1000, $AAA", std::move(flash),
            std::move(image), Arguments{"-RM"});
        board->Move({0x4000, 0x1000}, 0x21000);
        board->Move({0x30000, 0x1000}, 0x8000);
        return board;
    };
    const auto model = build();
    const RunResult clean = model->Update();
    model->ExpectUpdated(clean, model->Clean());
    const uint32_t number = FirstWriteOf(clean.trace, 0);
    ASSERT_NE(number, 0u) << clean;

    const auto board = build();
    const std::string sound = board->AllKeys();
    board->Key("power_loss", {number});
    EXPECT_EQ(board->Update().status, kPowerLossStatus);
    board->files.WriteText("board.ini", sound);
    const RunResult again = board->Update();
    EXPECT_EQ(again.status, 0) << again;
    board->ExpectUpdated(again, board->Clean());
}

// -RM, and every write from the first of one block on stores one wrong byte, in the middle of
// the block, which lies on an old place. The data already stands at its new place, written before
// that block: the second run must take it from there, not from the spoilt old place.
TEST(CarryReview, AWrongByteOnAnOldPlaceDoesNotReachItsNewPlace)
{
    const struct {
        const char* what;
        std::vector<std::pair<Span, uint32_t>> moves; // $AAA first, then $BBB
        uint32_t block;                               // whose writes are spoilt
    } cases[] = {
        // The order is 0, 3, 2, 1: block 1 holds the old place alone and is written last.
        {"an old place written over", {{{0x17F00, 0x200}, 0x30100}}, 0x10000},
        // Block 0 holds $BBB's old place and $AAA's new one, and goes out in its held form after
        // block 1 has taken $BBB.
        {"an old place held", {{{0x30000, 0x100}, 0x4000}, {{0x7F00, 0x200}, 0x10100}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto build = [&] {
            Bytes flash = MakeRom();
            Bytes image = MakeRom({.version = "1.01"});
            std::string keys;
            const char* tags[] = {"$AAA", "$BBB"};
            for (size_t i = 0; i < c.moves.size(); ++i) {
                const auto& [from, to] = c.moves[i];
                Patch(flash, from.offset, TextBytes(tags[i]));
                Patch(image, to, TextBytes(tags[i]));
                keys += "move = 32, " + std::to_string(from.offset) + ", " +
                        std::to_string(from.size) + ", " + tags[i] + '\n';
            }
            auto board =
                std::make_unique<Carry>(keys, std::move(flash), std::move(image), Arguments{"-RM"});
            for (const auto& [from, to] : c.moves)
                board->Move(from, to);
            return board;
        };
        const auto model = build();
        const RunResult clean = model->Update();
        model->ExpectUpdated(clean, model->Clean());
        const uint32_t number = FirstWriteOf(clean.trace, c.block);
        ASSERT_NE(number, 0u) << clean;

        const auto board = build();
        const std::string sound = board->AllKeys();
        board->Key("corrupt", {number, 0});
        EXPECT_EQ(board->Update().status, kWriteRomFail);
        board->files.WriteText("board.ini", sound);
        const RunResult again = board->Update();
        EXPECT_EQ(again.status, 0) << again;
        board->ExpectUpdated(again, board->Clean());
    }
}

// -RM on 4 KB blocks. Blocks 1000h and 2000h each hold one move's old place and the other's new
// one, so no order saves both of those. Apart from them, block 4000h holds $CCC's new place and
// block 3000h its old one: 4000h must go first. A power loss on the first write of 3000h costs
// nothing that only it held, since $CCC could stand at its new place by then.
TEST(CarryReview, AWaitElsewhereInThePartDoesNotUndoTheOrderOfOtherBlocks)
{
    const struct {
        const char* tag;
        Span from;
        uint32_t to;
    } areas[] = {
        {"$AAA", {0x1100, 0x100}, 0x2100}, {"$BBB", {0x2400, 0x100}, 0x1400},
        {"$CCC", {0x3100, 0x100}, 0x4100}, {"$FFF", {0x8100, 0x100}, 0x3400},
        {"$EEE", {0x4400, 0x100}, 0x9100},
    };
    const auto build = [&] {
        Bytes flash = MakeRom();
        Bytes image = MakeRom({.version = "1.01"});
        std::string keys = "blocks = 0x1000, 64\n";
        for (const auto& area : areas) {
            Patch(flash, area.from.offset, TextBytes(area.tag));
            Patch(image, area.to, TextBytes(area.tag));
            keys += "move = 32, " + std::to_string(area.from.offset) + ", " +
                    std::to_string(area.from.size) + ", " + area.tag + '\n';
        }
        auto board =
            std::make_unique<Carry>(keys, std::move(flash), std::move(image), Arguments{"-RM"});
        for (const auto& area : areas)
            board->Move(area.from, area.to);
        return board;
    };
    const auto model = build();
    const RunResult clean = model->Update();
    model->ExpectUpdated(clean, model->Clean());
    const uint32_t number = FirstWriteOf(clean.trace, 0x3000);
    ASSERT_NE(number, 0u) << clean;

    const auto board = build();
    const std::string sound = board->AllKeys();
    board->Key("power_loss", {number});
    EXPECT_EQ(board->Update().status, kPowerLossStatus);
    board->files.WriteText("board.ini", sound);
    const RunResult again = board->Update();
    EXPECT_EQ(again.status, 0) << again;
    board->ExpectUpdated(again, board->Clean());
}

// A first run, no fault before it. The old place's block is erased in the flash, as a region that
// was never used sits in free space, while the new build has bytes there: that is no trace of an
// earlier run. The erased bytes are the data, and go to the new place.
TEST(CarryReview, AnErasedOldPlaceOnAFirstRunIsCarriedAsIt)
{
    constexpr const char* kBlocks = "blocks = 0x1000, 64\n";
    const auto erasedBlock = [](Bytes flash) {
        return Patched(std::move(flash), 0x8000, Bytes(0x1000, 0xFF));
    };
    const std::pair<const char*, Build> cases[] = {
        {"-PRM, a region of a whole block",
         [&] {
             return Regions(std::string(kBlocks) + "private = 0x8000, 0x1000",
                            erasedBlock(RomWithRegions("1.00", {{0x8000, 0x1000}})),
                            RomWithRegions("1.01", {{0x15000, 0x1000}}),
                            {{{0x8000, 0x1000}, 0x15000}});
         }},
        {"-PRM, a region in a block of free space",
         [&] {
             return Regions(std::string(kBlocks) + "private = 0x8000, 0x800",
                            erasedBlock(RomWithRegions("1.00", {{0x8000, 0x800}})),
                            RomWithRegions("1.01", {{0x15000, 0x800}}),
                            {{{0x8000, 0x800}, 0x15000}});
         }},
        {"-RM, an area of a whole block",
         [&] {
             Bytes image = MakeRom({.version = "1.01"});
             Patch(image, 0x15000, TextBytes("$OEM"));
             auto board = std::make_unique<Carry>(
                 std::string(kBlocks) + "move = 32, 0x8000, 0x1000, $OEM", erasedBlock(MakeRom()),
                 std::move(image), Arguments{"-RM"});
             board->Move({0x8000, 0x1000}, 0x15000);
             return board;
         }},
    };
    for (const auto& [what, build] : cases) {
        SCOPED_TRACE(what);
        const auto board = build();
        const RunResult run = board->Update();
        EXPECT_EQ(run.status, 0) << run;
        board->ExpectUpdated(run, board->Clean());
    }
}

// A first run of -RM with a new build that differs from the flash only where the area goes: its
// new place in block 0 below the old one, which the image repeats as the machine has it. Nothing
// has been written, and the area belongs at its new place.
TEST(CarryReview, AnAreaIsCarriedOnAFirstRunWhereBothBuildsShareTheirBlocks)
{
    Bytes flash = MakeRom();
    Patch(flash, 0x11100, TextBytes("$OEM"));
    Bytes image = Patched(flash, 0x800, TextBytes("$OEM"));
    Carry board("move = 32, 0x11100, 0x200, $OEM", std::move(flash), std::move(image), {"-RM"});
    board.Move({0x11100, 0x200}, 0x800);
    const RunResult run = board.Update();
    EXPECT_EQ(run.status, 0) << run;
    board.ExpectUpdated(run, board.Clean());
}

// The firmware names one region, the BIOS, over the whole part, so the flash is read through
// memory, where a locked block reads as erased. A place in such a block cannot be carried: the
// run must stop before writing, as it does where the flash is read through 14h.
TEST(CarryReview, APlaceInALockedBlockIsRefusedWhereverTheFlashIsReadFrom)
{
    const Span from{0x1000, 0x100};
    const struct {
        const char* what;
        const char* lock;
    } cases[] = {
        {"the new place", "locked = 0x30000, 0x10000"},
        {"the old place", "locked = 0, 0x10000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateBoard board(std::string("region = 1, 0, 0x40000, 1\nprivate = 0x1000, 0x100\n") +
                              c.lock,
                          RomWithRegions("1.00", {from}));
        board.image = RomWithRegions("1.01", {{0x31000, 0x100}});
        const RunResult run = board.Update({"-PRM"});
        board.ExpectRefused(run, "it lies in a locked block", kErrorBeforeFlash);
    }
}

// On a platform that takes signed images only, direct flash writes the blocks from the signed
// file, which cannot hold the carried region. That is known once the plan is made: the refusal
// must come before the question of -U, the password and the hook before writing (CL 1).
TEST(CarryReview, ASignedImageThatCannotCarryIsRefusedBeforeTheQuestion)
{
    UpdateBoard board("enable = direct\nenable = capsule\npassword = Sesame\n"
                      "private = 0x1000, 0x100",
                      RomWithRegions("1.00", {{0x1000, 0x100}}));
    board.image =
        MakeSecureImage({.bios = RomWithRegions("1.01", {{0x31000, 0x100}}), .ini = "[UI]\r\n"});
    board.Settings("[PasswordCheck]\nPasswordCheckEnable=1\n");
    const RunResult run = board.Update({"-DF", "-PRM", "-U"}, "y\nSesame\n");
    EXPECT_EQ(run.status, kErrorBeforeFlash) << run;
    EXPECT_TRUE(board.FlashUnchanged());
    EXPECT_FALSE(run.Says("Dangerous! Do you want to flash BIOS? (Y/N)")) << run;
    EXPECT_EQ(run.trace.Count(0x43), 0u) << run;
    for (const std::string& line : run.trace.Lines(0x1A))
        EXPECT_THAT(line, testing::StartsWith("smi 1A cl=02 ")) << run;
}

// The firmware protects a place that no list names besides the region that moves. The flash's
// list names that region, so the old place is known; the other place is kept, as every place
// that the firmware names and nothing moves is kept. Nothing is at stake.
TEST(CarryReview, AFirmwareThatProtectsMoreThanTheListNamesDoesNotStopAMove)
{
    const auto board =
        Regions("private = 0x1000, 0x100\nprivate = 0x3000, 0x100",
                RomWithRegions("1.00", {{0x1000, 0x100}}),
                RomWithRegions("1.01", {{0x5000, 0x100}}), {{{0x1000, 0x100}, 0x5000}});
    board->Keep({0x3000, 0x100});
    const RunResult run = board->Update();
    EXPECT_EQ(run.status, 0) << run;
    board->ExpectUpdated(run, board->Clean());
}

// A private entry wholly outside the part keeps no block, as an area there keeps none: a plain
// update has nothing at stake.
TEST(CarryReview, APrivateEntryOutsideThePartDoesNotStopAnUpdate)
{
    UpdateBoard board("private = 0x50000, 0x100");
    const RunResult run = board.Update();
    EXPECT_EQ(run.status, 0) << run;
    board.ExpectUpdated(run, board.image);
}

} // namespace
} // namespace support
