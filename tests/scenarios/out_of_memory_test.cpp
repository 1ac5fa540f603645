// A heap that runs out: the run ends as a failed allocation ends it, and its status tells whether
// the flash may be half written.
#include "scenarios/update_board.h"

namespace support {
namespace {

using testing::ElementsAre;

constexpr std::string_view kAllocationFailed = "Allocate Memory failed.";
constexpr int kAborted = 134;

// Message 9, the firmware's sequence closed without an after-action, and an ordinary end.
void ExpectEndedForLackOfMemory(const RunResult& run, int status)
{
    EXPECT_NE(run.status, kAborted);
    EXPECT_EQ(run.status, status) << run;
    EXPECT_TRUE(run.Says(kAllocationFailed)) << run;
    EXPECT_EQ(run.trace.how, "exit");
    EXPECT_EQ(run.trace.leaked, 0);
    EXPECT_THAT(run.trace.Values(0x16, "action"), ElementsAre(0)) << run;
}

TEST(OutOfMemory, BeforeAnyWriteLeavesTheFlashAndAFailureWithoutCode)
{
    UpdateBoard board("heap_full = 0x12, 1");
    const RunResult run = board.Update();
    ExpectEndedForLackOfMemory(run, kFailed);
    EXPECT_EQ(run.trace.Count(0x15), 0u);
    EXPECT_THAT(board.Flash(), SameBytes(board.OldFlash()));
}

TEST(OutOfMemory, WhileTheDatabaseIsReadEndsAnAction)
{
    Board board("heap_full = 0x00, 1");
    board.SetVariable("db", kDbGuidText, Bytes(400000, 0x5A));
    board.disk.WriteText("platform.ini", "[Others]\nUpdateVariableDB=1\n");
    const RunResult run = board.Run({"-SC"});
    ExpectEndedForLackOfMemory(run, kFailed);
    EXPECT_FALSE(run.Says("Current BIOS")) << run;
    EXPECT_EQ(run.trace.Count(0x01), 0u);
}

// The status sends the user to run the same command again, and that finishes the update.
TEST(OutOfMemory, AfterABlockWriteSaysWriteRomFail)
{
    const struct {
        const char* settings;
        int status;
    } cases[] = {
        {"", kWriteRomFail},
        {"[ReturnErrorCode]\nWriteROMFail=21\n", 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        UpdateBoard board("heap_full = 0x15, 1");
        board.image = With(board.image, board.OldFlash(), {{0, 64_KB}, {192_KB, 64_KB}});
        board.Settings(c.settings);
        const RunResult run = board.Update();
        ExpectEndedForLackOfMemory(run, c.status);
        EXPECT_THAT(run.trace.Values(0x15, "addr"), ElementsAre(At(64_KB)));
        EXPECT_THAT(board.Flash(),
                    SameBytes(With(board.OldFlash(), board.image, {{64_KB, 64_KB}})));

        board.Keys("heap_full = 0x15, 999");
        board.ExpectUpdated(board.Update(), board.image);
    }
}

// The BIOS is the same, so the first write of the run is one of the special area.
TEST(OutOfMemory, AfterAWriteOfTheSpecialAreaSaysWriteRomFail)
{
    UpdateBoard board("heap_full = 0x31, 1");
    board.files.Write("special.bin", Bytes(256_KB));
    board.image = board.OldFlash();
    board.disk.Write("ME.BIN", RandomBytes(128_KB));
    const RunResult run = board.Update({"-cm:ME.BIN"});
    ExpectEndedForLackOfMemory(run, kWriteRomFail);
    EXPECT_EQ(run.trace.Count(0x15), 0u);
    EXPECT_EQ(run.trace.Count(0x31), 1u);
}

} // namespace
} // namespace support
