// The simulated PC as a process: its board, its standard streams and the ways a run ends.
#include "support/board.h"

#include <gtest/gtest-spi.h>

using namespace support;
using testing::HasSubstr;

namespace {

RunResult Probe(const Board& board, const std::vector<std::string>& steps)
{
    return board.Run(steps, {.program = PROBE_PATH});
}

TEST(SimProcess, EveryEndingCompletesOutputAndTrace)
{
    const struct {
        std::vector<std::string> steps;
        int status;
        const char* trace;
    } cases[] = {
        {{"notice", "restart", "notice"},
         0,
         "smi 1F code=02 status=00\nsmi 16 action=02 cmos=00 mode=00 status=00\n"
         "end how=restart clock_ms=25 leaked=0\n"},
        {{}, 3, "end how=exit clock_ms=25 leaked=0\n"},
        {{"write"},
         137,
         "smi 15 addr=FFFF0000 size=00010000 status=25\nend how=power-loss clock_ms=25 leaked=0\n"},
    };
    const Board board("power_loss = 1");
    for (const auto& expected : cases) {
        const RunResult run = Probe(board, expected.steps);
        EXPECT_EQ(run.status, expected.status) << run;
        EXPECT_EQ(run.out, "started\n");
        EXPECT_EQ(board.files.ReadText("trace.log"), expected.trace);
    }
    EXPECT_THAT(board.Flash(), SameBytes(Patched(board.OldFlash(), 192_KB, Bytes(64_KB, 0xFF))));
}

TEST(SimProcess, LeaksAndSignalsFailTheTestThatRunsIntoThem)
{
    const Board board;
    EXPECT_NONFATAL_FAILURE(Probe(board, {"leak", "restart"}), "leaked=1");
    EXPECT_NONFATAL_FAILURE(Probe(board, {"notice", "interrupt"}), "died");
    EXPECT_THAT(board.files.ReadText("trace.log"), HasSubstr("status=00\nend how=exit"));
}

TEST(SimProcess, BadKeysEndWithStatus70AndNameTheLine)
{
    for (const char* line :
         {"colour = red", "ac", "ac = 2", "battery = 256", "features = 0x", "vendor = nobody",
          "smi = 0xB2", "locked = 1, 2, 3", "locked = 1, 2,", "private = 0x1FF, 16",
          "blocks = 100, 4", "fail = 0x15, 0x25, 0, 1", "dword = 0x100000000, 1", "ac = -1"}) {
        const RunResult run = Probe(Board(std::string("# comment\nac = 0 # too\r\n") + line), {});
        EXPECT_EQ(run.status, 70) << line;
        EXPECT_THAT(run.err, testing::AllOf(HasSubstr("line 3"), HasSubstr(line)));
    }
}

TEST(SimProcess, WithoutABoardOnlyARunThatLooksForFirmwareIsToldOfOne)
{
    EXPECT_EQ(RunTool({}, {.program = PROBE_PATH}).err, "");
    EXPECT_THAT(RunTool({"notice"}, {.program = PROBE_PATH}).err, HasSubstr("KOVRA_BOARD"));
}

TEST(SimProcess, KeysComeFromStandardInputUntilItEnds)
{
    const RunResult run = RunTool({"ask", "ask"}, {.input = "ysecret\r\n", .program = PROBE_PATH});
    EXPECT_EQ(run.out, "started\n121secret27?");
}

} // namespace
