// The whole tool on the DOS layer must do the same as the ordinary build does on an equal board.
#include "dos/emulator.h"

using namespace support;
using namespace std::string_literals;
using namespace testing;

namespace {

Bytes Signed(const Bytes& bios)
{
    return MakeSecureImage({.bios = bios, .ini = "[UI]\r\nSilent=0\r\n"});
}

void CopyFiles(const TempFolder& from, const TempFolder& to)
{
    for (const std::string& name : from.Files())
        to.Write(name, from.Read(name));
}

void ExpectSameFiles(const TempFolder& actual, const TempFolder& expected,
                     std::string_view apart = "")
{
    ASSERT_EQ(actual.Files(), expected.Files());
    for (const std::string& name : expected.Files()) {
        if (name != apart) {
            EXPECT_THAT(actual.Read(name), SameBytes(expected.Read(name))) << name;
        }
    }
}

// All but the clock.
std::vector<std::string> TraceLines(const SmiTrace& trace)
{
    std::vector<std::string> lines;
    for (const TracedCall& call : trace.calls)
        lines.push_back(call.line);
    lines.push_back("end how=" + trace.how + " leaked=" + std::to_string(trace.leaked));
    return lines;
}

class DosBuild : public testing::Test {
protected:
    DosBuild() { board.disk.Write("NEW.FD", image); }

    // Gives the run of the DOS build, whose results are then in `board`.
    RunResult RunBoth(const std::vector<std::string>& arguments, const std::string& input = "")
    {
        const Board twin;
        CopyFiles(board.files, twin.files);
        CopyFiles(board.disk, twin.disk);
        const RunResult expected = twin.Run(arguments, {.input = input});
        RunResult run = board.Run(arguments, Emulated("k4rkvt", {.input = input}));

        EXPECT_EQ(run.status, expected.status);
        EXPECT_EQ(run.out, expected.out);
        EXPECT_EQ(run.err, stillHeld);
        // Every SMI in order, how the run ended and how long it waited.
        EXPECT_THAT(TraceLines(run.trace), ElementsAreArray(TraceLines(expected.trace)));
        const uint64_t waited = expected.trace.clockMs;
        EXPECT_THAT(run.trace.clockMs,
                    AllOf(Ge(waited), Le(waited + slackMsPerSmi * expected.trace.calls.size())));
        ExpectSameFiles(board.files, twin.files, "trace.log");
        ExpectSameFiles(board.disk, twin.disk);
        return run;
    }

    Board board{"time = 1700000000"};
    const Bytes image = MakeRom({.version = "1.01"});
    // What the program may still hold of the DPMI host at its end.
    std::string stillHeld;
    // How much longer than the ordinary build's the waits of the DOS build may be, for each SMI.
    uint64_t slackMsPerSmi = 0;
};

TEST_F(DosBuild, FindsTheInterfaceAndUpdatesTheBoard)
{
    board.Keys("smi = 0x1B2, 0xD7\narea = 2, 0x10000, 0x1000");
    const RunResult run = RunBoth({"new.fd"});
    EXPECT_EQ(run.trace.how, "restart") << run;
    EXPECT_THAT(board.Flash(), SameBytes(WithRangeOf(image, board.OldFlash(), 0x10000, 0x1000)));
}

// Without the BIOS's wait the update still waits what it asks for, give or take a millisecond for
// each of its waits; the DOS clock alone would make a wait of 10 ms one of 80 ms or more.
TEST_F(DosBuild, WaitsAsLongAsAskedWhereTheBiosRefusesToWait)
{
    board.Keys("bios_wait = 0");
    slackMsPerSmi = 1;
    // Each microsecond of a wait is a read of port 61h for the host to answer: one try of each
    // call, without a pause after a refusal, keeps the run short.
    const RunResult run = RunBoth({"new.fd", "-RT:1,0"});
    EXPECT_EQ(run.trace.how, "restart") << run;
    EXPECT_THAT(board.Flash(), SameBytes(image));
}

TEST_F(DosBuild, SavesTheRom)
{
    RunBoth({"C:\\OLD.FD", "-O"});
    EXPECT_THAT(board.disk.Read("OLD.FD"), SameBytes(board.OldFlash()));
}

TEST_F(DosBuild, ReadsAVariable)
{
    const Bytes data = TextBytes("Some data\x80\xDB\x01");
    board.SetVariable("Sample", kDefaultGuidText, data);
    RunBoth({"Sample", "-RB:VAR.BIN"});
    EXPECT_THAT(board.disk.Read("VAR.BIN"), SameBytes(data));
}

TEST_F(DosBuild, DumpsCmos)
{
    board.files.Write("cmos.bin", RandomBytes(256));
    RunBoth({"CMOS.BIN", "-CR"});
    EXPECT_THAT(board.disk.Read("CMOS.BIN"), SameBytes(RandomBytes(256)));
}

TEST_F(DosBuild, HandsOverACapsule)
{
    const Bytes capsule = Signed(image);
    board.Keys("enable = capsule").disk.Write("NEW.FD", capsule);
    const RunResult run = RunBoth({"NEW.FD"});
    EXPECT_THAT(board.Received("capsule.bin"), SameBytes(capsule)) << run;
    EXPECT_THAT(board.Flash(), SameBytes(image));
}

// The image is larger than a limit in bytes can cover, and starts inside a page.
TEST_F(DosBuild, FillsTheOemSecureWindow)
{
    const Bytes bios = MakeRom({.version = "1.01", .size = 1_MB});
    const Bytes secure = Signed(bios);
    board.Keys("enable = oem-secure\nsecure_window = 0x70001234").SetFlash(MakeRom({.size = 1_MB}));
    board.disk.Write("NEW.FD", secure);
    stillHeld = "mappings held: 2\n"; // the window stays mapped, after the check and after the run
    const RunResult run = RunBoth({"NEW.FD"});
    EXPECT_THAT(board.Received("capsule.bin"), SameBytes(secure)) << run;
    EXPECT_THAT(board.Flash(), SameBytes(bios));
}

TEST_F(DosBuild, AsksForConfirmationAndPassword)
{
    board.Keys("password = open sesame");
    board.disk.WriteText("platform.ini",
                         "[UI]\nConfirm=1\n[PasswordCheck]\nPasswordCheckEnable=1\n");
    for (const char* refused : {"", "n", "ywrong\r\n"}) {
        RunBoth({"NEW.FD", "-U"}, refused);
        EXPECT_TRUE(board.FlashUnchanged()) << refused;
    }
    const RunResult run = RunBoth({"NEW.FD", "-U"}, "ywrong\r\nopen sesame\r\n");
    EXPECT_THAT(board.Flash(), SameBytes(image)) << run;
    EXPECT_FALSE(run.Says("sesame"));
}

TEST_F(DosBuild, RefusesAWindowsDosBox)
{
    board.Keys("dos_version = 5, 50");
    const RunResult run = RunBoth({"NEW.FD"});
    EXPECT_TRUE(run.Says("DOS") && run.trace.calls.empty()) << run;
}

TEST_F(DosBuild, FindsThePackageBehindItsOwnProgram)
{
    RunOptions options = Emulated("k4rkvt");
    options.program = board.disk.WriteProgram(
        "update.exe", MakePackage(ReadHostFile(options.program), {.images = {{"NEW.FD", image}}}));
    const RunResult run = board.Run({}, options);
    EXPECT_THAT(board.Flash(), SameBytes(image)) << run;
}

struct DpmiFailure {
    const char* name;
    const char* calls;
    bool updates;
    const char* says = "";
    const char* stillHeld = "";
};

void PrintTo(const DpmiFailure& failure, std::ostream* stream)
{
    *stream << failure.name;
}

class DosBuildOnAFailingHost : public DosBuild, public testing::WithParamInterface<DpmiFailure> {};

TEST_P(DosBuildOnAFailingHost, ReleasesWhatItTook)
{
    board.Keys("enable = capsule\ndpmi_fail = "s + GetParam().calls);
    board.disk.Write("NEW.FD", Signed(image));
    stillHeld = GetParam().stillHeld;
    const RunResult run = RunBoth({"NEW.FD"});
    EXPECT_THAT(board.Flash(), SameBytes(GetParam().updates ? image : board.OldFlash())) << run;
    EXPECT_TRUE(run.Says(GetParam().says)) << run;
}

constexpr DpmiFailure kFailures[] = {
    {"NoConventionalMemory", "conventional, 1, 0", false, "Allocate physical memory with size"},
    {"ConventionalMemoryRunsOut", "conventional, 3, 0", false,
     "Allocate physical memory with size"},
    {"NoMappingForTheTables", "mapping, 1, 0", false},
    {"NoMappingForTheCapsule", "mapping, 9, 0", false, "(48h)"},
    {"NoDescriptorForTheTables", "descriptor, 1, 0", false},
    {"NoDescriptorForTheCapsule", "descriptor, 9, 0", false, "(48h)"},
    {"BlocksRunOut", "block, 3, 0", false, "(48h)"},
    {"NoLocks", "lock, 1, 0", true},
    {"ABlockCannotBeFreed", "free-block, 2, 1", true, "", "blocks held: 1\n"},
};

INSTANTIATE_TEST_SUITE_P(, DosBuildOnAFailingHost, testing::ValuesIn(kFailures));

} // namespace
