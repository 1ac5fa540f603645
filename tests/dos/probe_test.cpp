// The parts of the DOS layer that the tool's flow does not reach. The steps are in host/probe.cpp.
#include "dos/emulator.h"
#include "sim/screen.h"

#include <iterator>
#include <sstream>

using namespace support;
using namespace std::string_literals;
using namespace testing;

namespace {

std::string Probe(const Board& board, const std::string& step, const RunOptions& options = {})
{
    const RunResult run = board.Run({step}, Emulated("dos_probe", options));
    EXPECT_EQ(run.status, 0) << run;
    EXPECT_EQ(run.err, "");
    return run.out;
}

TEST(DosLayer, ReachesMsrsAndCpuId)
{
    EXPECT_EQ(Probe(Board("msr = 0x1B, 0xFEE00900, 0x12"), "processor"),
              "12FEE00900\n123456789ABCDEF\nSampleMaker1 1\n");
}

TEST(DosLayer, ReachesPortsInEachWidth)
{
    const Board board("io = 0x300, 0x91\nio = 0x301, 0x92\nio = 0x302, 0x93\nio = 0x303, 0x94");
    EXPECT_EQ(Probe(board, "ports"), "91 9291 94939291\n310:1:81\n311:2:8283\n312:4:84858687\n");
}

TEST(DosLayer, RepeatsEachStringTransferAtOnePort)
{
    const Board board("io = 0x300, 0x91\nio = 0x301, 0x92\nio = 0x302, 0x93\nio = 0x303, 0x94");
    EXPECT_EQ(Probe(board, "port-strings"),
              "91 91 0 9291 9291 0 94939291 94939291 0\n"
              "310:1:81\n310:1:82\n311:2:8384\n311:2:8586\n312:4:8788898A\n312:4:8B8C8D8E\n");
}

TEST(DosLayer, CopiesUnalignedRangesOfAnySizeAndRefusesImpossibleOnes)
{
    EXPECT_EQ(Probe(Board(), "memory"), "11111111 000\n");
}

TEST(DosLayer, GivesNoConventionalBlockThatItCannotReach)
{
    EXPECT_EQ(Probe(Board(), "no-descriptors"), "FF 0\nFF 0\nFF 0\n");
}

TEST(DosLayer, ReadsRedirectedInputToItsEnd)
{
    EXPECT_EQ(Probe(Board(), "redirected", {.input = "\0yone\r\ntwo"s}),
              "<0><79>[one][two][ended]<1B>");
}

TEST(DosLayer, EditsTypedLinesAndDropsScanCodes)
{
    const std::string f9 = "\0C"s;
    const std::string typed = f9 + "n" + "\bsex\bc" + f9 + "ret\r" + "ax\bb\r" + "no\x03" + "y";
    EXPECT_EQ(Probe(Board(), "keyboard", {.input = typed}),
              "<0><6E>[secret]ax\b \bb\n[ab][ended]<79>");
}

TEST(DosLayer, PaintsAndMovesTheCursor)
{
    std::string expected;
    sim::Screen terminal([&](std::string_view text) { expected += text; }, true);
    terminal.Clear();
    terminal.SetCursor({0, 0});
    terminal.ShowCursor(false);
    terminal.PaintRows(0x4F, 2);
    for (const char character : "a       b \n"s)
        terminal.Write({&character, 1});
    terminal.Write("c", 0x01);
    terminal.SetCursor({3, 17});
    terminal.ShowCursor(true);
    EXPECT_EQ(Probe(Board(), "screen"), expected + "3,17");
}

// Without the BIOS's wait the refresh toggle of port 61h times it, and the DOS clock where the bit
// stands still. No wait is ever shorter than asked.
struct WaitCase {
    const char* name;
    const char* board;
    const char* step;
    uint64_t slack; // microseconds that a wait may take beyond what was asked
};

void PrintTo(const WaitCase& row, std::ostream* stream)
{
    *stream << row.name;
}

class DosLayerWaits : public testing::TestWithParam<WaitCase> {};

TEST_P(DosLayerWaits, TakeWhatWasAsked)
{
    const WaitCase& row = GetParam();
    std::istringstream lines(Probe(Board(row.board), row.step));
    int waits = 0;
    for (uint64_t asked = 0, took = 0; lines >> asked >> took; ++waits)
        EXPECT_THAT(took, AllOf(Ge(asked), Le(asked + row.slack))) << asked;
    EXPECT_EQ(waits, 3);
}

constexpr uint64_t kMillisecond = 1000;

INSTANTIATE_TEST_SUITE_P(
    , DosLayerWaits,
    testing::Values(WaitCase{"ByTheBios", "", "waits", 0},
                    WaitCase{"ByTheRefreshToggle", "bios_wait = 0", "waits", kMillisecond},
                    WaitCase{"ByAToggleThatReadsMiss", "bios_wait = 0", "waits-on-slow-reads",
                             UINT32_MAX},
                    WaitCase{"ByTheDosClock", "bios_wait = 0", "waits-on-a-standing-toggle",
                             200 * kMillisecond}),
    testing::PrintToStringParamName());

TEST(DosLayer, TellsTheTime)
{
    EXPECT_EQ(Probe(Board("time = 1000"), "time"), "1061");
}

TEST(DosLayer, HandlesFilesAndFolders)
{
    const Board board;
    for (const char* name : {"work/one.txt", "work/two.txt", "gone.txt"})
        board.disk.WriteText(name, name);
    EXPECT_EQ(Probe(board, "files", {.folder = board.disk.Path("work")}),
              "1100 0 1 10 C:\\work\nPress any key to continue . . .\n");
    EXPECT_THAT(board.disk.Files(), ElementsAre("work/New/MOVED.TXT", "work/two.txt"));
    EXPECT_EQ(board.disk.ReadText("work/two.txt"), "work/two.txt");
}

} // namespace
