// What a run shows and logs, and what it must not.
#include "scenarios/front_end_scenario.h"

using namespace support;
using namespace testing;

namespace {

class Screen : public FrontEndScenario {};
class Logging : public FrontEndScenario {};

constexpr const char* kLog = "VelmoraFlash.Log";

size_t Occurrences(std::string_view text, std::string_view piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

TEST_F(Screen, HelpIsAllThatTheRunDoes)
{
    for (const char* option : {"-?", "/H", "-z"}) {
        const RunResult run = Run({"NEW.FD", "-q", option});
        EXPECT_EQ(run.status, 0);
        EXPECT_THAT(run.out, HasSubstr("\nUSAGE:Updrix filename [Option]\n"));
        EXPECT_EQ(Occurrences(run.out, "\n        -"), 86U);
        EXPECT_EQ(Occurrences(run.out, "\n Press a key to continue"), 5U);
        EXPECT_THAT(run.trace.calls, IsEmpty());
    }
}

TEST_F(Screen, AMistypedOptionIsNamedAndTheFirmwareIsNotCalled)
{
    for (const std::string option : {"-nosuch", "-ft:O3", "-e:0,10000"}) {
        const RunResult run = Run({"NEW.FD", option});
        EXPECT_EQ(run.status, 4);
        EXPECT_THAT(run.out, EndsWith("Error: Invalid command.  (" + option + ")\n"));
        EXPECT_THAT(run.trace.calls, IsEmpty());
    }
}

TEST_F(Screen, MessageFileIsNeverAFormat)
{
    Put("msg_eng.ini", "[MESSAGE_OPEN_FILE_FAILED]\nMessage=%n%s%999999d 100%%\n"
                       "[MESSAGE_PAUSE_WARNING]\nMessage=Key %s%n\n"
                       "[MESSAGE_14H_COMPARE_FAIL]\nMessage=%s at %X %X%n\n"
                       "[MESSAGE_AC_TIP_2]\nType=-7\nTitle=TitleFFFFFFFF\nMessage=" +
                           std::string(900, '%') + "\n[TitleStringTable]\nTitle001=%n\n");
    EXPECT_THAT(Run({"%N%S.FD"}).out, EndsWith("%n: %n%s%999999d 100%  (path=\"%N%S.FD\")\n"));

    Put("platform.ini", "[FlashComplete]\nPause=1\n");
    EXPECT_THAT(Run({"NEW.FD"}).out, HasSubstr("Key %s%n"));

    board.Keys("corrupt = 1, 0");
    EXPECT_THAT(Run({"NEW.FD"}).out, HasSubstr("%n: %s at FFFC0000 %X%n \n"));
}

TEST_F(Screen, AnImagesVersionIsNeverAFormat)
{
    board.Keys("vendor = kesh");
    board.disk.Write("NEW.FD", MakeRom({.version = "%n%s%n"}));
    EXPECT_THAT(Run({"NEW.FD", "-sb"}).out, HasSubstr("New BIOS Version    : %n%s%n\n"));
    EXPECT_THAT(Run({"NEW.FD", "-db"}).out, HasSubstr("BIOS with \"%n%s%n\" BIOS"));
}

TEST_F(Screen, PipedOutputHasNoEscapeSequences)
{
    Put("msg_eng.ini", "[MESSAGE_AC_TIP_2]\nMessage=\x1B[2JMind the cable\n");
    EXPECT_THAT(Run({"NEW.FD"}).out,
                AllOf(HasSubstr("Mind the cable"), HasSubstr(" 100%\n"), Not(HasSubstr("\x1B"))));

    board.Keys("vendor = kesh\nac = 0");
    EXPECT_THAT(Run({"NEW.FD"}).out,
                AllOf(HasSubstr("╗\n║An External power adapter"), Not(HasSubstr("\x1B"))));
}

TEST_F(Screen, QuietModeShowsErrorsAlone)
{
    EXPECT_EQ(Run({"NEW.FD", "-q", "-u"}).out, "");
    EXPECT_THAT(board.Flash(), SameBytes(image));
    EXPECT_EQ(Run({"none.fd", "-q"}).out, "Error: Open file failed.  (path=\"NONE.FD\")\n");
}

TEST_F(Logging, IsOffByDefault)
{
    Run({"NEW.FD"});
    EXPECT_THAT(board.disk.Files(), ElementsAre("NEW.FD"));
}

TEST_F(Logging, TheFileHoldsOneRunUpToItsCodeOrItsRestart)
{
    Put("platform.ini", "[Log_file]\nFlag=1\nFileName=run.log\n");
    EXPECT_EQ(Run({"NEW.FD"}).trace.how, "restart");
    EXPECT_THAT(board.disk.ReadText("run.log"), EndsWith("===> FlashComplete_KVT():\n"));

    Put("platform.ini", "[Log_file]\nFlag=0\nFileName=run.log\n");
    board.Keys("ac = 0");
    Run({"NEW.FD", "-db"});
    EXPECT_THAT(board.disk.ReadText("run.log"),
                AllOf(Not(HasSubstr("FlashROM")),
                      EndsWith("<=== MainFlow2_InitAndFunctionWithKOVRA():call 10h fail.\n"
                               "    Error code : 34(0x00000022)\r\n")));
}

TEST_F(Logging, ErrorOutCollectsEveryRun)
{
    Run({"NEW.FD", "-n", "-dbp"});
    Run({"NEW.FD", "-n", "-dbp", "-db"});
    const std::string lines = board.disk.ReadText("error.out");
    EXPECT_EQ(Occurrences(lines, "<=== MainFlow():\n    Error code : 0(0x00000000)\r\n"), 2U);
    EXPECT_THAT(lines, Not(HasSubstr("KOVRA 13h FLASH")));
    EXPECT_EQ(board.disk.ReadText(kLog), "");
}

TEST_F(Logging, ALogThatCannotBeKeptDoesNotStopTheUpdate)
{
    std::filesystem::create_symlink("/dev/full", board.disk.Path("full.log"));
    for (const std::string name : {"none\\run.log", "full.log"}) {
        Put("platform.ini", "[Log_file]\nFlag=1\nFileName=" + name);
        const RunResult run = Run({"NEW.FD", "-n"});
        EXPECT_EQ(run.status, 0) << run;
        EXPECT_EQ(run.Says("Error: error.out cannot create."), name != "full.log");
        EXPECT_THAT(board.Flash(), SameBytes(image));
    }
}

class Passwords : public FrontEndScenario {
protected:
    Passwords() { board.Keys("password = zqxj"); }

    // The hex dumps of the log would show it as digits, or as 16-bit text.
    void ExpectHidden(const RunResult& run) const
    {
        const std::string all = run.out + run.err + board.disk.ReadText(kLog);
        for (const char* form : {"zqxj", "ZQXJ", "7A 71", "78 6A", "z.q.", "x.j."})
            EXPECT_THAT(all, Not(HasSubstr(form)));
    }

    const std::string settings = "[Log_file]\nFlag=1\n[PasswordCheck]\nPasswordCheckEnable=1\n";
};

TEST_F(Passwords, ReachOnlyTheFirmware)
{
    Put("platform.ini", settings);
    ExpectHidden(Run({"NEW.FD", "-pwd:zqxj"}));
    EXPECT_THAT(board.Flash(), SameBytes(image));

    const RunResult wrong = Run({"NEW.FD", "-pwd:zqxj2"});
    EXPECT_TRUE(wrong.Says("Incorrect password.")) << wrong;
    ExpectHidden(wrong);

    board.Keys("vendor = lunet");
    ExpectHidden(Run({"NEW.FD", "/PASS:zqxj"}));
    EXPECT_THAT(board.Flash(), SameBytes(image));

    board.Keys("filter = 0xFF");
    const RunResult filtered = Run({"NEW.FD", "-pass:zqxj"});
    EXPECT_TRUE(filtered.Says("current platform.  (-pass:********)")) << filtered;
    ExpectHidden(filtered);
}

TEST_F(Passwords, AreHiddenByAPackageToo)
{
    const RunOptions package = Package({.command = "-pwd:zqxj -n", .ini = settings});
    const RunResult run = Run({}, package);
    EXPECT_TRUE(run.Says("Option : -pwd:******** -n\n")) << run;
    EXPECT_THAT(board.Flash(), SameBytes(image));
    ExpectHidden(run);

    const RunResult refused = Run({"-pass:zqxj"}, package);
    EXPECT_TRUE(refused.Says("Invalid command.  (-pass:********)")) << refused;
    ExpectHidden(refused);
}

} // namespace
