// How a run ends: its exit status, the last call to the firmware, and the pause of -EP.
#include "scenarios/front_end_scenario.h"

using namespace support;
using namespace testing;

namespace {

class ExitStatus : public FrontEndScenario {};

constexpr std::string_view kAllCodes =
    "[ReturnErrorCode]\nErrorBeforeFlash=104\nWriteROMFail=5,105\nBatteryNotConnect=108\n"
    "BatteryCapacityNotEnough=109\n"
    "[ReturnCodeDefinition]\nRETURN_SUCCESSFUL=132\nRETURN_AC_NOT_CONNECT=134\n"
    "RETURN_USER_CONFIRM_CANCEL=135\nRETURN_NEED_REBOOT=137\n";
constexpr std::string_view kPause = "Error occurred, press any key to exit.";

struct Failure {
    const char* keys;
    std::vector<std::string> arguments;
    int byDefault;
    int configured;
    size_t completionCalls;
};

const Failure kFailures[] = {
    {"fail = 0x10, 0x01, 1, 0", {"NEW.FD"}, 4, 104, 0},
    {"supported = 0", {"NEW.FD"}, 4, 104, 1},
    {"fail = 0x15, 0x25, 1, 0", {"NEW.FD"}, 5, 105, 1},
    {"battery = 255", {"NEW.FD", "-acb"}, 8, 108, 1},
    {"battery = 5", {"NEW.FD", "-acb"}, 9, 109, 1},
    {"ac = 0", {"NEW.FD"}, 34, 134, 1},
    {"", {"NEW.FD", "-u"}, 35, 135, 1},
    // These have no code of their own.
    {"", {"MISSING.FD"}, 1, 1, 0},
    {"filter = 0", {"NEW.FD", "-all"}, 1, 1, 0},
    {"fail = 0x11, 0x01, 1, 0", {"-sc"}, 1, 1, 1},
    {"", {"-rmp"}, 1, 1, 1},
    {"", {"-cr"}, 1, 1, 0},
    {"", {"NONE\\CMOS.BIN", "-cr"}, 1, 1, 0},
    {"", {"MISSING.BIN", "-cw"}, 1, 1, 0},
};

TEST_F(ExitStatus, AFailureNeverExitsAsASuccess)
{
    for (const Failure& failure : kFailures) {
        SCOPED_TRACE(failure.keys + PrintToString(failure.arguments));
        const Board pc(failure.keys);
        pc.disk.Write("NEW.FD", image);
        const RunResult run = pc.Run(failure.arguments);
        EXPECT_EQ(run.status, failure.byDefault) << run;
        EXPECT_THAT(run.trace.Values(0x16, "action"),
                    AllOf(SizeIs(failure.completionCalls), Each(0)));
        EXPECT_FALSE(run.Says(kPause));

        pc.disk.WriteText("platform.ini", kAllCodes);
        EXPECT_EQ(pc.Run(failure.arguments).status, failure.configured);
        EXPECT_TRUE(pc.FlashUnchanged());
    }
}

TEST_F(ExitStatus, SuccessHasTwoCodes)
{
    EXPECT_EQ(Run({"NEW.FD", "-n"}).status, 0);

    Put("platform.ini", kAllCodes);
    EXPECT_EQ(Run({"CMOS.BIN", "-cr"}).status, 132);
    EXPECT_EQ(Run({"-sc"}).status, 137);
    EXPECT_EQ(Run({"NEW.FD", "-n"}).status, 137);
    EXPECT_THAT(board.Flash(), SameBytes(image));
}

TEST_F(ExitStatus, AKeyMayStandBehindEqualsSigns)
{
    Put("platform.ini", "[ReturnCodeDefinition]\n=RETURN_NEED_REBOOT=5\n");
    EXPECT_EQ(Run({"-sc"}).status, 5);
    EXPECT_EQ(Run({"NEW.FD", "-n"}).status, 5);
    EXPECT_THAT(board.Flash(), SameBytes(image));
}

TEST_F(ExitStatus, ZeroIsHonouredAndOneLeavesTheCodeToTheNextReport)
{
    board.Keys("ac = 0");
    Put("platform.ini", "[ReturnCodeDefinition]\nRETURN_AC_NOT_CONNECT=0\n");
    EXPECT_EQ(Run({"NEW.FD"}).status, 0);

    Put("platform.ini", "[ReturnCodeDefinition]\nRETURN_AC_NOT_CONNECT=1\nRETURN_NEED_REBOOT=1\n"
                        "RETURN_SUCCESSFUL=132\n");
    EXPECT_EQ(Run({"NEW.FD"}).status, 4);
    EXPECT_EQ(Run({"NEW.FD", "-ac", "-n"}).status, 132);
}

TEST_F(ExitStatus, TheDefaultsHoldUntilTheSettingsAreRead)
{
    Put("platform.ini", kAllCodes);
    EXPECT_EQ(Run({"-?"}).status, 0);
    EXPECT_EQ(Run({"-nosuch"}).status, 4);
}

TEST_F(ExitStatus, AFailedCompletionCallFailsTheRunUnlessTheFirmwareLacksIt)
{
    for (const auto& [answer, status] : {std::pair{0x01U, 1}, {0xEFU, 137}}) {
        Board pc;
        pc.Key("fail", {0x16, answer, 1, 0});
        pc.disk.Write("NEW.FD", image);
        pc.disk.WriteText("platform.ini", kAllCodes);
        const RunResult run = pc.Run({"NEW.FD"});
        EXPECT_EQ(run.status, status) << run;
        EXPECT_EQ(run.Says("ShutDown/Reboot not support."), answer == 0xEF);
        EXPECT_THAT(pc.Flash(), SameBytes(image));

        // An action has ended the same way.
        for (const Arguments& action : {Arguments{"-sc"}, {"NEW.FD", "-sb"}, {"OUT.FD", "-g"}}) {
            SCOPED_TRACE(PrintToString(action));
            const RunResult done = pc.Run(action);
            EXPECT_EQ(done.status, status) << done;
            EXPECT_THAT(done.trace.Values(0x16, "action"), AllOf(Not(IsEmpty()), Each(0)));
        }
    }
}

TEST_F(ExitStatus, APcWithoutTheInterfaceIsAnErrorBeforeFlash)
{
    const RunResult run = RunTool({"-sc"});
    EXPECT_EQ(run.status, 4) << run;
    EXPECT_THAT(run.err, HasSubstr("KOVRA_BOARD"));
}

TEST_F(ExitStatus, ADosBoxIsRefusedBeforeAnythingElse)
{
    board.Keys("dos_version = 5, 50");
    const RunResult run = Run({"NEW.FD", "-nosuch"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.out, EndsWith("Error: Please run 'K4RKVT-D.exe' in pure DOS environment! \n"));
    EXPECT_THAT(run.trace.calls, IsEmpty());

    board.Keys("dos_version = 5, 0");
    EXPECT_EQ(Run({"NEW.FD"}).trace.how, "restart");
}

TEST_F(ExitStatus, OnlyAFailurePausesForTheKey)
{
    for (const Arguments& arguments :
         {Arguments{"-ep", "-nosuch"}, {"MISSING.FD", "-ep"}, {"NEW.FD", "-ep", "-u"}})
        EXPECT_THAT(Run(arguments).out, EndsWith(std::string(kPause) + '\r'));

    for (const Arguments& arguments :
         {Arguments{"-ep", "-sc"}, {"NEW.FD", "-ep", "-n"}, {"MISSING.FD", "-ep", "-q"}})
        EXPECT_THAT(Run(arguments).out, Not(HasSubstr(kPause)));
}

TEST_F(ExitStatus, ASaveThatDoesNotFitOnTheDiskFails)
{
    // The limit counts blocks of 512 bytes: room for the output, but not for the ROM.
    const RunOptions smallDisk{
        .launcher = {"sh", "-c", "trap '' XFSZ; ulimit -f 200; exec \"$@\"", "sh"}};
    Put("OLD.FD", "precious");
    for (const char* name : {"OLD.FD", "SAVED.FD"}) {
        const RunResult run = Run({name, "-g"}, smallDisk);
        EXPECT_EQ(run.status, 1) << run;
        EXPECT_THAT(run.out, AllOf(HasSubstr("write failed"), Not(HasSubstr("Complete!"))));
    }
    EXPECT_EQ(board.disk.ReadText("OLD.FD"), "precious");
    EXPECT_THAT(board.disk.Files(), ElementsAre("NEW.FD", "OLD.FD"));
}

TEST_F(ExitStatus, ASaveThatFailsOnlyOnCloseFails)
{
    std::filesystem::create_symlink("/dev/full", board.disk.Path("CMOS.BIN"));
    const RunResult run = Run({"CMOS.BIN", "-cr"});
    EXPECT_EQ(run.status, 1) << run;
    EXPECT_THAT(run.out, AllOf(HasSubstr("write failed"), Not(HasSubstr("success"))));
}

// Only a missing settings file may stand for the defaults.
TEST_F(ExitStatus, SettingsThatCannotBeOpenedStopTheRun)
{
    const Board pc;
    pc.disk.Write("NEW.FD", image);
    std::filesystem::create_directory(pc.disk.Path("platform.ini"));

    const RunResult run = pc.Run({"NEW.FD"});
    EXPECT_NE(run.status, 0) << run;
    EXPECT_THAT(run.out, HasSubstr("Read file failed.  (path=\"platform.ini\")"));
    EXPECT_TRUE(pc.FlashUnchanged());
}

TEST_F(ExitStatus, AFileThatCannotBeReadWholeStopsTheRun)
{
    // The kernel gives its attribute files the size of a page, whatever they hold.
    const char* attribute = "/sys/devices/system/cpu/online";
    if (!std::filesystem::exists(attribute) || std::filesystem::file_size(attribute) < 4096)
        GTEST_SKIP() << "no file here is shorter than it claims";

    for (const std::string name : {"NEW.FD", "platform.ini", "command.ini"}) {
        const Board pc;
        pc.disk.Write("NEW.FD", image);
        for (const char* settings : {"platform.ini", "command.ini"})
            pc.disk.WriteText(settings, "[FDFile]\nFileName=NEW.FD\n");
        std::filesystem::remove(pc.disk.Path(name));
        std::filesystem::create_symlink(attribute, pc.disk.Path(name));

        const RunResult run = pc.Run({});
        EXPECT_NE(run.status, 0) << run;
        EXPECT_THAT(run.out, HasSubstr("Read file failed.  (path=\"" + name + "\")"));
        EXPECT_TRUE(pc.FlashUnchanged()) << name;
    }
}

} // namespace
