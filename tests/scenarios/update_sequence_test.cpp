// The plain update: its calls, its questions, and what it does when the flash fails.
#include "scenarios/update_board.h"

namespace support {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

TEST(PlainUpdate, MakesItsCallsInOrder)
{
    UpdateBoard board;
    board.image = With(board.image, board.OldFlash(), {{0, 64_KB}, {192_KB, 64_KB}});
    const RunResult run = board.Update();
    board.ExpectUpdated(run, board.image);

    // A function that the firmware lacks is tried five times, and 17h once more.
    const std::vector<std::pair<std::vector<int>, int>> steps = {
        {{0x19, 0x10, 0x1F, 0x1C, 0x13}, 1}, // board type, presence, anti-theft, part
        {{0x17}, 6},                         // is the image just the BIOS region?
        {{0x48}, 1},                         // capsules?
        {{0x4C}, 5},                         // OEM secure flash?
        {{0x11}, 1},
        {{0x00}, 5}, // Secure Boot?
        {{0x12, 0x13}, 1},
        {{0x17}, 6}, // the image's regions
        {{0x1E}, 5}, // secure-data areas
        {{0x1A}, 1},
        {{0x41}, 5},                         // PFAT?
        {{0x1F, 0x14}, 1},                   // an equal block
        {{0x1F, 0x14, 0x15, 0x1F, 0x14}, 1}, // compare, write, verify
        {{0x1F, 0x14}, 1},
        {{0x1F, 0x14, 0x15, 0x1F, 0x14}, 1}, // the version table
        {{0x1A, 0x1F, 0x16}, 1},
    };
    std::vector<int> expected;
    for (const auto& [functions, times] : steps) {
        for (int i = 0; i < times; ++i)
            expected.insert(expected.end(), functions.begin(), functions.end());
    }
    EXPECT_THAT(run.trace.Functions(), ElementsAreArray(expected));
    EXPECT_THAT(run.trace.Values(0x15, "addr"), ElementsAre(At(64_KB), At(128_KB)));
    EXPECT_THAT(run.trace.Values(0x1A, "cl"), ElementsAre(1, 2));
    EXPECT_THAT(run.trace.Values(0x1A, "ch"), ElementsAre(0, 1));
    EXPECT_EQ(run.trace.calls.back().line, "smi 16 action=02 cmos=00 mode=00 status=00");
    EXPECT_TRUE(run.Says("               Current BIOS Model name: SAMPLE\n"
                         "               New     BIOS Model name: SAMPLE\n\n"
                         "               Current BIOS version: 1.00\n"
                         "               New     BIOS version: 1.01\n"))
        << run;
}

TEST(PlainUpdate, HoldsBackEveryBlockThatStartsAVersionTable)
{
    UpdateBoard board;
    Patch(board.image, 0, TextBytes("$BVDT"));
    Patch(board.image, 64_KB + 1, TextBytes("$BVDT"));
    const RunResult run = board.Update();
    board.ExpectUpdated(run, board.image);
    EXPECT_THAT(run.trace.Values(0x15, "addr"),
                ElementsAre(At(64_KB), At(192_KB), At(0), At(128_KB)));
}

TEST(PlainUpdate, CanBeRunAgainAfterAPowerLoss)
{
    UpdateBoard board("power_loss = 3");
    EXPECT_EQ(board.Update().trace.how, "power-loss");

    board.Keys("power_loss = 99");
    const RunResult again = board.Update();
    EXPECT_TRUE(again.Says("Current BIOS version: 1.00")) << again;
    board.ExpectUpdated(again, board.image);
    EXPECT_THAT(again.trace.Values(0x15, "addr"), ElementsAre(At(192_KB), At(128_KB)));
}

TEST(PlainUpdate, WritesEqualBlocksOnlyWhenNothingIsCompared)
{
    UpdateBoard board;
    board.image = board.OldFlash();
    EXPECT_EQ(board.Update().trace.Count(0x15), 0u);

    const RunResult blind = board.Update({"-DC"});
    board.ExpectUpdated(blind, board.image);
    EXPECT_EQ(blind.trace.Count(0x15), 4u);
    EXPECT_EQ(blind.trace.Count(0x14), 0u);
}

TEST(PlainUpdate, EndsAsTheOptionsSay)
{
    for (const auto& [option, how] : {std::pair{"-N", "exit"}, {"-S", "power-off"}}) {
        UpdateBoard board;
        const RunResult run = board.Update({option});
        EXPECT_EQ(run.trace.how, how) << run;
        EXPECT_EQ(run.status, 0);
        EXPECT_THAT(board.Flash(), SameBytes(board.image));
    }
}

TEST(PlainUpdate, PassesOverBlocksThatTheFirmwareLocksOrSkips)
{
    for (const char* keys : {"locked = 0x10000, 0x10000", "fail = 0x15, 0x29, 2, 1"}) {
        SCOPED_TRACE(keys);
        UpdateBoard board(keys);
        board.ExpectUpdated(board.Update(), With(board.image, board.OldFlash(), {{64_KB, 64_KB}}));
    }
}

TEST(PlainUpdate, TakesAPartThatIsLargerThanItsBuffers)
{
    UpdateBoard board("area = 2, 0x17F0100, 0x100", MakeRom({.size = 24_MB}));
    board.image = With(board.OldFlash(), MakeRom({.version = "1.01", .size = 24_MB}),
                       {{0, 1}, {24_MB - 128_KB, 128_KB}});
    const RunResult run = board.Update({"-PRM", "-RA"});
    board.ExpectUpdated(run, With(board.image, board.OldFlash(), {{0x17F0100, 0x100}}));
    EXPECT_THAT(run.trace.Values(0x15, "addr"), ElementsAre(0xFE800000, 0xFFFF0000, 0xFFFE0000));
}

TEST(PlainUpdate, LogsWhatBecameOfEachBlock)
{
    UpdateBoard board("area = 2, 0, 0x10000\nlocked = 0x10000, 1");
    board.image = With(board.image, board.OldFlash(), {{192_KB, 64_KB}});
    board.Settings("[Log_file]\nFlag=1\nFileName=RUN.LOG\n");
    board.Update();
    const std::string log = board.disk.ReadText("RUN.LOG");
    for (const char* line :
         {"[Table 0]  Table Addr: FFFC0000, Size: 10000, Rsvd: 1",
          "0xfffc0000, Size = 0x00010000, State = Reserved (skip write rom)",
          "0xfffd0000, Size = 0x00010000, State = ME lock (skip write rom)",
          "0xfffe0000, Size = 0x00010000, State = Write success.",
          "0xffff0000, Size = 0x00010000, State = Data the same (skip write rom)"})
        EXPECT_THAT(log, testing::HasSubstr(line));
}

TEST(FailingFlash, ABadWriteIsRepeated)
{
    UpdateBoard board("corrupt = 1, 2");
    const RunResult run = board.Update();
    board.ExpectUpdated(run, board.image);
    EXPECT_EQ(run.trace.Count(0x15), 6u);
}

TEST(FailingFlash, EndsTheUpdateWithoutARestart)
{
    const struct {
        const char* keys;
        const char* message;
        size_t writes;
    } cases[] = {
        {"fail = 0x15, 0x25, 2, 0", "(15h)", 1 + 3 * 5},
        {"fail = 0x15, 0x25, 4, 0", "(15h)", 3 + 3 * 5}, // the block that was held back
        {"corrupt = 2, 0", "read compare fail after write. Address: FFFD0000", 1 + 3},
        {"fail = 0x14, 0x24, 3, 0", "Read fail before write. Address: FFFD0000", 1},
        {"fail = 0x14, 0x24, 2, 0", "Read fail before write. Address: FFFC0000", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        UpdateBoard board(c.keys);
        const RunResult run = board.Update();
        EXPECT_EQ(run.status, kWriteRomFail) << run;
        EXPECT_TRUE(run.Says(c.message)) << run;
        EXPECT_EQ(run.trace.Count(0x15), c.writes);
        EXPECT_THAT(run.trace.Values(0x1A, "ch"), ElementsAre(0, 2));
        EXPECT_THAT(run.trace.Values(0x16, "action"), ElementsAre(0));
        EXPECT_EQ(Cut(board.Flash(), 128_KB, 64_KB), Cut(board.OldFlash(), 128_KB, 64_KB));
    }
}

TEST(BeforeTheWrite, TheUserMayBeAsked)
{
    UpdateBoard board;
    const RunResult no = board.Update({"-U"}, "n");
    board.ExpectRefused(no, "Exit by user.", kCancelled);
    EXPECT_THAT(no.trace.Lines(0x1A), ElementsAre("smi 1A cl=02 ch=02 status=00"));
    EXPECT_THAT(no.trace.Values(0x1F, "code"), ElementsAre(1, 7, 0));

    const RunResult yes = board.Update({"-U"}, "y");
    EXPECT_TRUE(yes.Says("Dangerous! Do you want to flash BIOS? (Y/N)")) << yes;
    EXPECT_THAT(yes.trace.Values(0x1F, "code"), testing::Contains(8));
    board.ExpectUpdated(yes, board.image);

    for (const char* option : {"-NOCONFIRM", "-Q"}) {
        UpdateBoard unasked;
        unasked.ExpectUpdated(unasked.Update({"-U", option}), unasked.image);
    }
}

TEST(BeforeTheWrite, TheDelayOfTheSettingsPasses)
{
    const auto clockWith = [](std::string_view seconds) {
        UpdateBoard board;
        board.Settings("[UI]\nDelayBeforeFlash=" + std::string(seconds));
        return board.Update().trace.clockMs;
    };
    EXPECT_EQ(clockWith("3") - clockWith("0"), 3000u);
}

TEST(BeforeTheWrite, ThePasswordMustBeRight)
{
    UpdateBoard board("password = secret");
    board.Settings("[PasswordCheck]\nPasswordCheckEnable=1\n");
    board.ExpectRefused(board.Update({}, "a\nb\nc\n"), "Incorrect password.", kErrorBeforeFlash);
    board.ExpectUpdated(board.Update({"-PWD:secret"}), board.image);

    UpdateBoard lunet("vendor = lunet\npassword = secret\npassword_tries = 0");
    lunet.ExpectRefused(lunet.Update({}, "a\nb\nc\nsecret\n"), "Input password 3 times fail.",
                        kErrorBeforeFlash);
    lunet.ExpectUpdated(lunet.Update({"-PASS:wrong"}, "b\nsecret\n"), lunet.image);
}

TEST(BeforeTheWrite, TheFirmwareCanStopTheUpdate)
{
    const struct {
        const char* keys;
        Arguments options;
        const char* message;
        int status;
    } cases[] = {
        {"fail = 0x11, 1, 1, 0", {}, "Platform version not found", kFailed},
        {"fail = 0x12, 0x22, 1, 0", {}, "Platform MAP not found.", kFailed},
        {"fail = 0x13, 0x23, 2, 0", {}, "Cannot get flash part information.", kFailed},
        {"blocks = 0x10000, 3", {}, "Cannot get flash part information.", kFailed},
        {"blocks = 0x100, 0x8001", {}, "FLASH_TABLE_SIZE out of bound.", kFailed},
        {"", {"-ALP"}, "(-alp)", kFailed},
        {"fail = 0x1A, 1, 1, 0", {}, "before write process fail", kErrorBeforeFlash},
        {"fail = 0x1B, 0x27, 1, 0", {"-MC"}, "(1Bh)", kErrorBeforeFlash},
        {"enable = capsule", {}, "only supports to flash secure BIOS", kErrorBeforeFlash},
        {"enable = capsule\nvendor = arvo", {}, "same type of BIOS (v2.x)", kErrorBeforeFlash},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        UpdateBoard board(c.keys);
        const RunResult run = board.Update(c.options);
        board.ExpectRefused(run, c.message, c.status);
        EXPECT_EQ(run.trace.calls.back().function, 0x16);
    }
}

} // namespace
} // namespace support
