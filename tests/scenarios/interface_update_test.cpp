// The firmware's maps, hooks and completion call in the course of an update.
#include "support/board.h"

#include <numeric>

namespace {

using namespace support;
using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;

using Arguments = std::vector<std::string>;

constexpr uint32_t kBase = FlashAddress(256_KB, 0);
constexpr std::string_view kUserGuid = "01234567-89ab-cdef-0123-456789abcdef";

Bytes NewImage()
{
    return MakeRom({.version = "1.01"});
}

RunResult Update(const Board& board, Arguments options = {}, const std::string& input = "")
{
    board.disk.Write("NEW.FD", NewImage());
    options.insert(options.begin(), "NEW.FD");
    return board.Run(options, {.input = input});
}

testing::Matcher<const Bytes&> NewImageKeeping(const Board& board, size_t offset, size_t size)
{
    return SameBytes(WithRangeOf(NewImage(), board.OldFlash(), offset, size));
}

TEST(FirmwareMaps, ABlockMapThatIsNotThePartIsRefused)
{
    const auto expectRefusal = [](const Board& board) {
        const RunResult run = Update(board);
        EXPECT_NE(run.status, 0);
        EXPECT_TRUE(run.Says("Cannot get flash part information.")) << run;
        EXPECT_EQ(run.trace.Count(0x15), 0u);
    };
    for (const char* keys : {"blocks = 0x10000, 3", "blocks = 0x10000, 5", "blocks = 0, 0"})
        expectRefusal(Board(keys));
    expectRefusal(Board("", {}));
}

TEST(FirmwareMaps, EveryPrivateRangeIsKept)
{
    Board board;
    Bytes expected = NewImage();
    for (uint32_t offset = 0; offset < 30 * 4_KB; offset += 4_KB) {
        board.Key("private", {offset, 0x100});
        expected = WithRangeOf(expected, board.OldFlash(), offset, 0x100);
    }
    EXPECT_EQ(Update(board).trace.how, "restart");
    EXPECT_THAT(board.Flash(), SameBytes(expected));
}

TEST(FirmwareMaps, TheVersionTableCanStandInForTheProtectionMap)
{
    Board board("area = 2, 0, 0x10000");
    board.disk.WriteText("platform.ini", "[ForceFlash]\nUseBvdtRomMap=1\n");
    EXPECT_TRUE(Update(board).Says("Platform MAP not found."));
    EXPECT_TRUE(board.FlashUnchanged());

    board.SetFlash(MakeRom({.items = {.areas = {{2, kBase + 68_KB, 4_KB}}}}));
    const RunResult run = Update(board);
    EXPECT_EQ(run.trace.Count(0x12), 0u) << run;
    EXPECT_THAT(board.Flash(), NewImageKeeping(board, 68_KB, 4_KB));
}

TEST(FirmwareMaps, TheUsersGuidIsOnlyForTheUsersVariable)
{
    const std::string guidOption = "-LG:" + std::string(kUserGuid);
    Board board("map = 6, 0x10000, 0x10000, 0");
    board.SetVariable("SetupMode", kGlobalGuidText, {0}).SetVariable("SetupMode", kUserGuid, {7});
    board.Run({"SetupMode", "-RB:OUT.BIN", guidOption});
    EXPECT_EQ(board.disk.Read("OUT.BIN"), Bytes{7});

    board.Run({"SetupMode", "-EV", guidOption});
    ASSERT_FALSE(board.Variable("SetupMode", kUserGuid));
    EXPECT_EQ(Update(board, {guidOption}).trace.how, "restart");
    EXPECT_THAT(board.Flash(), NewImageKeeping(board, 64_KB, 64_KB));
}

TEST(Hooks, TheModelCheckSeesEachPieceAtItsOwnAddress)
{
    const RunResult run = Update(Board("fail = 0x1B, 0x28, 1, 2"), {"-MC", "-RT:1,0"});
    EXPECT_THAT(run.trace.Values(0x1B, "addr"), ElementsAre(kBase, kBase + 4_KB, kBase + 8_KB));
    EXPECT_EQ(run.trace.how, "restart") << run;

    EXPECT_EQ(Update(Board("fail = 0x1B, 0xEF, 1, 0"), {"-MC"}).trace.how, "restart");

    const Board refusing("fail = 0x1B, 0x27, 1, 0");
    const RunResult refused = Update(refusing, {"-MC"});
    EXPECT_EQ(refused.trace.Count(0x1B), 64 * 5u);
    EXPECT_TRUE(refused.Says("QOVL: Cannot skip module check.")) << refused;
    EXPECT_NE(refused.status, 0);
    EXPECT_TRUE(refusing.FlashUnchanged());
}

TEST(Hooks, TheSettingsGoOverAsThreeListsBackToBack)
{
    const Board board;
    board.disk.WriteText("platform.ini", "[AC_Adapter]\nFlag=1\nBatteryBound=30\n");
    Update(board);
    EXPECT_EQ(board.files.ReadText("received/settings.txt"),
              "[AC_Adapter][AC_Adapter][Flag][BatteryBound][1][30]");
}

// Running the tool also checks that no conventional memory was leaked.
TEST(Hooks, OnlyTheFunctionsThatAnUpdateNeedsCanStopIt)
{
    const std::pair<uint64_t, bool> cases[] = {
        {0x10, true},  {0x11, true},  {0x12, true},  {0x13, true},  {0x14, true},  {0x15, true},
        {0x17, false}, {0x19, false}, {0x1D, false}, {0x1E, false}, {0x1F, false},
    };
    for (const auto& [function, needed] : cases) {
        Board board;
        board.Key("fail", {function, 0x25, 1, 0});
        board.disk.WriteText("platform.ini", "[AC_Adapter]\nFlag=1\n");
        const RunResult run = Update(board, {"-RT:2,0"});
        EXPECT_EQ(run.status != 0, needed) << run;
        EXPECT_EQ(run.Says("KOVRA failed."), needed) << run;
        EXPECT_THAT(board.Flash(), SameBytes(needed ? board.OldFlash() : NewImage()));
    }
}

TEST(Completion, ActionAndModeFollowOptionsFirmwareAndVendor)
{
    constexpr const char* kKesh = "vendor = kesh";
    const struct {
        const char* keys;
        Arguments options;
        const char* call;
        const char* input = "";
    } cases[] = {
        {"", {}, "action=02 cmos=00 mode=00"},
        {"", {"-N"}, "action=00 cmos=00 mode=00"},
        {"", {"-S", "-ALL"}, "action=01 cmos=00 mode=01"},
        {"", {"-ALL", "-RVA"}, "action=02 cmos=00 mode=00"},
        {"map = 6, 0, 0x10000, 0", {"-SPN", "-ALL"}, "action=02 cmos=00 mode=02"},
        {"permit = 1, 0, 1", {}, "action=00"},
        {"permit = 1, 0, 3", {}, "action=01"},
        {kKesh, {"-NOPAUSE", "-N", "-ALL"}, "action=02 cmos=00 mode=00"},
        {kKesh, {"-NOPAUSE", "-WIPECLEAN"}, "action=02 cmos=00 mode=01"},
        {kKesh, {"-NOPAUSE", "-WIPECLEAN", "-RVA"}, "action=02 cmos=00 mode=00"},
        {"vendor = kesh\nmap = 6, 0, 0x10000, 0", {"-FACTORY"}, "action=00 cmos=00 mode=00"},
        {kKesh, {"-NOREBOOT"}, "action=00", "y"},
        {kKesh, {"-FORCEIT", "-N"}, "action=02", "yy\n"},
        {kKesh, {"-FORCEIT"}, "action=00", "yn\n"},
        {"vendor = kesh\nboard_type = SERVER", {"-NOPAUSE", "-RET2DOS"}, "action=00"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.keys + testing::PrintToString(row.options));
        const Board board(row.keys);
        board.disk.WriteText("platform.ini", "[CommonFlash]\nSwitchString=\n");
        const RunResult run = Update(board, row.options, row.input);
        EXPECT_THAT(run.trace.Lines(0x16), ElementsAre(HasSubstr(row.call))) << run;
        EXPECT_FALSE(board.FlashUnchanged()) << run;
    }
}

TEST(Completion, AFirmwareThatCannotRestartSaysOnlyThat)
{
    const RunResult run = Update(Board("fail = 0x16, 0xEF, 1, 0"));
    EXPECT_TRUE(run.Says("ShutDown/Reboot not support.")) << run;
    EXPECT_FALSE(run.Says("KOVRA failed."));
    EXPECT_EQ(run.trace.Count(0x16), 5u);
}

TEST(Completion, OnlyAPowerOffSetsTheWakeAlarm)
{
    const Board board("time = 1710504000"); // noon of 15 March 2024
    board.disk.WriteText("platform.ini", "[AutoWakeup]\nFlag=1\nInterval=45000\n");
    EXPECT_EQ(Update(board).trace.how, "restart");
    EXPECT_FALSE(board.files.Has("cmos.bin"));

    board.files.Write("flash.bin", board.OldFlash());
    EXPECT_EQ(Update(board, {"-S"}).trace.how, "power-off");
    const Bytes cmos = board.files.Read("cmos.bin");
    EXPECT_THAT((Bytes{cmos.at(5), cmos.at(3), cmos.at(0x0B)}), ElementsAre(0x00, 0x30, 0x20));
}

Bytes AcpiTable(std::string_view signature, const Bytes& body)
{
    return Concat({TextBytes(signature), Le32(36 + body.size()), Bytes(28), body});
}

// Tables of the board's own: a root pointer in the last paragraph below 1 MB, so that its table
// address lies past 1 MB, and an FADT that names the SMI port and the PM1 event block.
void PlaceTablesAtTheTopOfTheBiosArea(Board& board)
{
    constexpr uint32_t kRsdt = 2_MB;
    constexpr uint32_t kFadt = 2_MB + 0x100;
    Bytes rsdp = Concat({TextBytes("RSD PTR "), Bytes(7), {0}, Le32(kRsdt)});
    rsdp[8] = -std::accumulate(rsdp.begin(), rsdp.end(), 0);
    Bytes fadt = Patched(Bytes(109 - 36), 48 - 36, Concat({Le32(0xB2), Bytes(4), Le32(0x400)}));
    fadt[88 - 36] = 4;
    board.SetMemory(0xFFFF0, rsdp)
        .SetMemory(kRsdt, AcpiTable("RSDT", Le32(kFadt)))
        .SetMemory(kFadt, AcpiTable("FACP", fadt));
}

TEST(Completion, TheWakeAlarmFindsARootPointerInTheLastParagraphOfTheBiosArea)
{
    Board board("time = 1710504000"); // noon of 15 March 2024
    PlaceTablesAtTheTopOfTheBiosArea(board);
    board.disk.WriteText("platform.ini", "[AutoWakeup]\nFlag=1\nInterval=45000\n");
    const RunResult run = Update(board, {"-S"});
    EXPECT_EQ(run.trace.how, "power-off") << run;
    EXPECT_THAT(board.Flash(), SameBytes(NewImage()));
    const Bytes cmos = board.files.Read("cmos.bin");
    // The seconds count the run's own time too.
    EXPECT_THAT((Bytes{cmos.at(5), cmos.at(3), cmos.at(0x0B)}), ElementsAre(0x00, 0x30, 0x20));
}

TEST(Completion, TheCmosIsClearedOnlyOnRequestOrAfterAnUpdate)
{
    const struct {
        const char* keys;
        Arguments arguments;
        bool cleared;
    } cases[] = {
        {"", {"-C"}, true},
        {"", {"NEW.FD"}, true},
        {"", {"NEW.FD", "-CM", "-N"}, true},
        {"", {"-SC"}, false},
        {"", {"-SC", "-CM"}, false},
        {"ac = 0", {"NEW.FD", "-CM"}, false},
        {"model = OTHER", {"NEW.FD", "-CM"}, false},
        {"fail = 0x15, 0x25, 2, 0", {"NEW.FD", "-CM"}, false},
    };
    for (const auto& row : cases) {
        const Board board(row.keys);
        board.files.Write("cmos.bin", Bytes(256, 0x5A));
        board.disk.Write("NEW.FD", NewImage());
        board.disk.WriteText("platform.ini", "[Others]\nClearCMOS=1\n[Platform_Check]\nFlag=1\n");
        const RunResult run = board.Run(row.arguments);
        EXPECT_THAT(board.files.Read("cmos.bin"), Each(row.cleared ? 0 : 0x5A)) << run;
    }
}

} // namespace
