// Finding the interface, and the rules that decide whether a run may use it.
#include "support/board.h"

namespace {

using namespace support;
using testing::ElementsAre;

using Arguments = std::vector<std::string>;

RunResult Update(const Board& board, Arguments options = {})
{
    board.disk.Write("NEW.FD", MakeRom({.version = "1.01"}));
    options.insert(options.begin(), "NEW.FD");
    return board.Run(options);
}

RunResult ShowCurrent(const Board& board, Arguments options = {})
{
    options.push_back("-SC");
    return board.Run(options);
}

TEST(Presence, ShowsTheBoardsModelAndVersion)
{
    const RunResult run = ShowCurrent(Board("model = FALCON\nversion = 2.31\next_info = B7"));
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.Says("Current BIOS Model Name : FALCON\n")) << run;
    EXPECT_TRUE(run.Says("Current BIOS Version    : 2.31\n")) << run;
    EXPECT_TRUE(run.Says("Current BIOS Build      : B7\n")) << run;
    EXPECT_THAT(run.trace.Functions(), ElementsAre(0x19, 0x10, 0x1F, 0x1C, 0x11, 0x1F, 0x16));
}

TEST(Presence, SpeaksThroughTheBoardsOwnPortAndValue)
{
    const Board board("smi = 0x82F, 0x47");
    const RunResult run = Update(board);
    EXPECT_EQ(run.trace.how, "restart") << run;
    EXPECT_THAT(board.Flash(), SameBytes(board.disk.Read("NEW.FD")));
}

TEST(Presence, WithoutTablesNothingIsCalled)
{
    const RunResult run = ShowCurrent(Board().SetMemory(0xF0000, Bytes(16)));
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(run.trace.calls.empty()) << run;
}

TEST(Presence, TheVersionGate)
{
    constexpr const char* kTooOld = "K4RKVT version cannot be used on this platfrom.";
    const struct {
        const char* keys;
        const char* refusal;
        size_t completions;
    } cases[] = {
        {"interface = 0x1503", kTooOld, 1},
        {"interface = 0x1000", kTooOld, 1},
        {"interface = 0x1504", nullptr, 1},
        {"interface = 0x1405", nullptr, 1},
        {"interface = 0x1600", nullptr, 1},
        {"supported = 0", "cannot support this version of flash utility.", 1},
        {"fail = 0x10, 0xEF, 1, 1", "KOVRA failed.  (10h)", 0},
    };
    for (const auto& row : cases) {
        const RunResult run = ShowCurrent(Board(row.keys));
        EXPECT_EQ(run.status != 0, row.refusal != nullptr) << run;
        EXPECT_TRUE(run.Says(row.refusal ? row.refusal : "SAMPLE")) << run;
        EXPECT_EQ(run.trace.Count(0x16), row.completions) << run;
    }

    const Board old("interface = 0x1503");
    old.disk.WriteText("platform.ini", "[UI]\nVersionInfo=1\n");
    EXPECT_EQ(ShowCurrent(old).status, 0);
}

TEST(Presence, EachVendorsPowerRules)
{
    constexpr int kNoAc = 101, kNoBattery = 102, kLow = 103;
    constexpr const char* kTessel = "System must plug-in AC cord";
    const struct {
        const char* vendor;
        uint64_t ac, battery;
        Arguments options;
        int status;
        const char* shown = "SAMPLE";
    } cases[] = {
        {"default", 1, 255, {}, 0},
        {"default", 0, 100, {}, kNoAc, "requires AC power to avoid"},
        {"default", 0, 20, {"-ACB"}, 0},
        {"default", 0, 255, {"-ACB"}, kNoAc, "requires AC power and a charged battery"},
        {"default", 1, 101, {"-AB"}, kNoBattery, "requires a charged battery"},
        {"default", 1, 19, {"-AB"}, kLow, "Battery Too Low"},
        {"default", 0, 255, {"-AC"}, 0},
        {"default", 0, 20, {"-AC", "-AB"}, 0},
        {"default", 0, 255, {"-AC", "-AB"}, kNoBattery, "requires a charged battery"},
        {"default", 0, 19, {"-AC", "-AB"}, kLow, "19% < battery bound 20%"},
        {"kesh", 1, 20, {}, 0},
        {"kesh", 0, 100, {}, kNoAc, "An External power adapter must be connected."},
        {"kesh", 1, 255, {}, kNoBattery, "Battery must be installed."},
        {"kesh", 1, 19, {}, kLow, "Battery capacity too low."},
        {"kesh", 0, 255, {"-FORCEIT"}, 0},
        {"kesh", 0, 255, {"-AC"}, 0},
        {"kesh", 0, 20, {"-AC", "-AB"}, 0},
        {"kesh", 0, 19, {"-AC", "-AB"}, kLow, "Battery capacity too low."},
        {"tessel", 1, 255, {}, 0},
        {"tessel", 0, 100, {"-ACB"}, kNoAc, kTessel},
        {"tessel", 1, 255, {"-AB"}, kNoBattery, kTessel},
        {"tessel", 0, 19, {"-AC", "-AB"}, kLow, kTessel},
        {"tessel", 0, 255, {"-AC"}, 0},
        {"arvo", 0, 50, {"-ACB"}, 0},
        {"lunet", 0, 50, {}, kNoAc, "requires AC power to avoid"},
        {"morrow", 1, 19, {"-AB"}, kLow, "Battery Too Low"},
    };
    for (const auto& row : cases) {
        Board board(std::string("vendor = ") + row.vendor);
        board.Key("ac", {row.ac}).Key("battery", {row.battery});
        board.disk.WriteText("platform.ini", "[ReturnCodeDefinition]\nRETURN_AC_NOT_CONNECT=101\n"
                                             "[ReturnErrorCode]\nBatteryNotConnect=102\n"
                                             "BatteryCapacityNotEnough=103\n");
        SCOPED_TRACE(board.AllKeys() + testing::PrintToString(row.options));
        const RunResult run = ShowCurrent(board, row.options);
        EXPECT_EQ(run.status, row.status) << run;
        EXPECT_TRUE(run.Says(row.shown)) << run;
    }
}

TEST(Presence, AntiTheftStatesHoldWithoutTheAcCheckToo)
{
    const struct {
        const char* keys;
        const char* refusal;
    } cases[] = {
        {"anti_theft = 0x81", "The system is in stolen mode."},
        {"anti_theft = 0x87", "Please un-enroll the client"},
        {"anti_theft = 0xC3", "The timer is not enough"},
        {"anti_theft = 0x81\ninterface = 0x1805", "stolen mode"},
        {"fail = 0x1C, 0x01, 1, 0", "KOVRA failed.  (1Ch)"},
        {"anti_theft = 0xC7", nullptr},
        {"anti_theft = 0x80", nullptr},
        {"anti_theft = 0x01", nullptr},
        {"anti_theft = 0x81\ninterface = 0x1804", nullptr},
        {"fail = 0x1C, 0xEF, 1, 0", nullptr},
    };
    for (const auto& row : cases) {
        const RunResult run = ShowCurrent(Board(row.keys), {"-AC"});
        EXPECT_EQ(run.status != 0, row.refusal != nullptr) << run;
        EXPECT_TRUE(run.Says(row.refusal ? row.refusal : "SAMPLE")) << run;
    }
}

TEST(Presence, TheFilterRefusesOptionsAndOverrulesSettings)
{
    const Board board("filter = 0, 0, 0, 0, 0, 0, 0, 0x01\narea = 2, 0, 0x10000");
    const RunResult refused = Update(board, {"-N", "-ALL"});
    EXPECT_NE(refused.status, 0);
    EXPECT_TRUE(refused.Says("Not supported argument on current platform.  (-ALL)")) << refused;
    EXPECT_TRUE(board.FlashUnchanged());

    board.disk.WriteText("platform.ini", "[ForceFlash]\nALL=1\n[FlashComplete]\nAction=1\n");
    EXPECT_EQ(Update(board).trace.how, "restart");
    EXPECT_THAT(board.Flash(),
                SameBytes(WithRangeOf(board.disk.Read("NEW.FD"), board.OldFlash(), 0, 64_KB)));
}

TEST(Presence, VendorOptionsWorkLikeTypedOnes)
{
    const Board board("region = 2, 0, 0x10000, 1\nregion = 1, 0x10000, 0x30000, 1");
    board.disk.WriteText("vendor.opt", "-bios -n");
    const RunResult run = Update(board);
    EXPECT_EQ(run.trace.how, "exit") << run;
    EXPECT_THAT(board.Flash(),
                SameBytes(WithRangeOf(board.disk.Read("NEW.FD"), board.OldFlash(), 0, 64_KB)));
}

TEST(Presence, VendorOptionsYieldToTheUserAndTheFirmware)
{
    const struct {
        const char* keys;
        Arguments options;
    } cases[] = {{"", {"-DAM"}}, {"platform_flags = 0x40000000, 0", {}}, {"filter = 0", {}}};
    for (const auto& row : cases) {
        const Board board(row.keys);
        board.disk.WriteText("vendor.opt", "-n");
        EXPECT_EQ(Update(board, row.options).trace.how, "restart") << row.keys;
    }
}

TEST(Presence, ABadVendorOptionStopsTheRun)
{
    const Board board;
    board.disk.WriteText("vendor.opt", "-n -nonsense");
    const RunResult run = Update(board);
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(run.Says("(-nonsense)")) << run;
    EXPECT_TRUE(board.FlashUnchanged());
}

// Only OEM Arvo has a message of its own for a missing profile region.
TEST(Presence, TheOemIdRevisesOnlyTheDefaultVendor)
{
    const std::pair<const char*, bool> cases[] = {
        {"rsdp_oem = VOLTIX", true},
        {"rsdp_oem = VOLTIY", false},
        {"rsdp_oem = VOLTIX\nvendor = tessel", false},
    };
    for (const auto& [keys, arvo] : cases) {
        const RunResult run = Update(Board(keys), {"-PBI:A"});
        EXPECT_TRUE(run.Says(arvo ? "ABCT BIOS structure" : "type not found.  (0xA)")) << run;
    }
}

} // namespace
