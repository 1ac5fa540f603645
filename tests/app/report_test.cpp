// Messages, console, boxes, progress, help and the log.
#include "app/front_end_test.h"
#include "app/report/boxes.h"
#include "app/report/console.h"
#include "app/report/progress.h"
#include "app/report/usage.h"
#include "lib/runtime.h"
#include "lib/text.h"

using namespace testing;

namespace {

class Messages : public FrontEndTest {};
class Console : public FrontEndTest {};
class Log : public FrontEndTest {};

std::string Repeat(std::string_view piece, int count)
{
    std::string text;
    while (count-- > 0)
        text += piece;
    return text;
}

size_t Columns(std::string_view utf8)
{
    return std::ranges::count_if(utf8, [](char c) { return (c & 0xC0) != 0x80; });
}

TEST_F(Messages, PrintByTheirType)
{
    const auto showAll = [] {
        ShowPathMessage(MESSAGE_OPEN_FILE_FAILED, "100%s");
        ShowMessage(MESSAGE_READ_FILE_SUCCESSFULLY);
        ShowMessageWithPrefix(MESSAGE_PAUSE_WARNING);
        ShowMessage(MESSAGE_AC_TIP_2);
    };
    const std::string loud = "Error: Open file failed.  (path=\"100%s\")\n"
                             "Read file successfully. \n"
                             "Warnning: Please press any key to continue. \n";
    EXPECT_EQ(Screen(showAll), loud + Repeat(" ", 34) + "Information\n" + Repeat(" ", 23) +
                                   "Please do not remove the AC power \n");
    g_IniSettings.UI.Silent = 1;
    EXPECT_EQ(Screen(showAll), loud);
    EXPECT_THAT(GetMessageText(MESSAGE_DESP_KOVRA_ACCESS_PROHIBITED), EndsWith("EBX='$K4R')'"));
}

TEST_F(Messages, FileReplacesTypeTextAndTitle)
{
    LoadMessageIni("[MESSAGE_KOVRA]\nMessage= \"one\\ntwo\"\n[MESSAGE_]\nType=3\nTitle=Title5\n"
                   "[MESSAGE_SAME_ID]\nTitle=Title100\n[MESSAGE_FACP]\nTitle=T\n"
                   "[MESSAGE_SMI_CMD]\nTitle=Title\n"
                   "[MESSAGE_SEEK_FAILED]\nTitle=Title +4\n[MESSAGE_READ_FAILED]\nTitle=Title-1\n"
                   "[MESSAGE_NULL_ARGUMENT]\nTitle=\"Title\\n0x3\"\n"
                   "[TitleStringTable]\nTitle001=Fehler\n");
    EXPECT_EQ(Screen([] { ShowMessage(MESSAGE_KOVRA, " (%Xh)", 0x15); }),
              "Fehler: one\r\ntwo  (15h)\n");
    for (const int number : {14, 15, 36, 39, 125, 126}) {
        EXPECT_EQ(GetMessageType(static_cast<MessageId>(number)), SHOW_AS_PLAIN);
        EXPECT_EQ(GetMessageTitle(static_cast<MessageId>(number)), "Warning (Battery Too Low)");
    }
    EXPECT_EQ(GetMessageTitle(MESSAGE_SAME_ID), "Fehler");
    EXPECT_EQ(GetMessageTitle(MESSAGE_FACP), "Fehler");
    EXPECT_EQ(GetMessageTitle(MESSAGE_SMI_CMD), "Warning");
    EXPECT_EQ(GetMessageTitle(MESSAGE_SEEK_FAILED), "Warning (No Battery Connected)");
    EXPECT_EQ(GetMessageTitle(MESSAGE_READ_FAILED), "Fehler");
    EXPECT_EQ(GetMessageTitle(MESSAGE_NULL_ARGUMENT), "Warning");
}

TEST_F(Messages, OutsideTextIsNeverAFormat)
{
    const auto showSizes = [] { ShowMessageWithValues(MESSAGE_ROM_SIZE_INCORRECT, {0xAB, 0xCD}); };
    EXPECT_THAT(Screen(showSizes), EndsWith("File size: AB     Current BIOS size: cd. \n"));

    LoadMessageIni("[MESSAGE_ROM_SIZE_INCORRECT]\nMessage=%n %x %X %%X %s %x %X 5%\n"
                   "[MESSAGE_OPEN_FILE_FAILED]\nMessage=%s%n 100%%\n"
                   "[TitleStringTable]\nTitle001=%n\n");
    EXPECT_EQ(Screen(showSizes), "%n: %n %x AB %X %s cd %X 5% \n");
    EXPECT_EQ(Screen([] { ShowMessage(MESSAGE_OPEN_FILE_FAILED, " (%s)", "a"); }),
              "%n: %s%n 100%  (a)\n");
    EXPECT_EQ(Screen([] { AskYesNo("Replace 1.0%n%s?"); }), "Replace 1.0%n%s?");
}

TEST_F(Messages, BatteryFiguresAreFilledInEachTime)
{
    EXPECT_THAT(Screen([] { ShowBatteryBelowBoundMessage(20, 15); }),
                HasSubstr("percentage 15% < battery bound 20% \n"));

    LoadMessageIni(AsText(support::ReadHostFile(K4R_EXAMPLES "/msg_eng.ini")));
    for (const uint8_t life : {7, 8})
        EXPECT_THAT(Screen([life] { ShowBatteryBelowBoundMessage(30, life); }),
                    AllOf(HasSubstr("Warning (Battery Too Low)\n"),
                          HasSubstr(Format("is at %d%%. Charge it to 30%% or more.", life))));
}

TEST_F(Console, CentredLines)
{
    for (const auto& [length, blanks] : {std::pair{78, 1}, {79, 0}, {80, 0}, {300, 0}}) {
        const std::string text = Repeat("x", length);
        EXPECT_EQ(Screen([&] { PrintCentered("%s", text.c_str()); }),
                  Repeat(" ", blanks) + text + "\n");
    }
}

TEST_F(Console, PromptsReadOneKeyUnlessQuiet)
{
    Type("ynCy12");
    EXPECT_TRUE(AskYesNo("?"));
    EXPECT_FALSE(AskYesNo("?"));
    EXPECT_TRUE(AskContinue("?"));
    EXPECT_FALSE(AskContinue("?"));

    g_IniSettings.UI.Silent = 1;
    EXPECT_EQ(Screen([] {
                  EXPECT_TRUE(AskYesNo("?") && AskContinue("?"));
                  WaitAnyKey("?");
                  ShowToolBanner(true);
                  ShowFlashProgress("Updating Block", 0xFFFF0000, 0x10000, 0x10000);
                  ShowAcAdapterErrorBox(); // still takes a key
              }),
              "");
    EXPECT_EQ(LibGetch(), '2');
}

TEST_F(Console, BannerTip)
{
    EXPECT_THAT(Screen([] { ShowToolBanner(); }), HasSubstr("Please do not remove the AC power"));
    ASSERT_TRUE(Parse({"-dam"}));
    ApplyArgsToIniSettings();
    EXPECT_THAT(Screen([] { ShowToolBanner(); }),
                AllOf(HasSubstr("(RVL) 100.00.08.12\n"), Not(HasSubstr("Information"))));
    SetVendorId(kVendorTessel);
    EXPECT_THAT(Screen([] { ShowToolBanner(true); }), HasSubstr("Do Not Remove the AC Power"));
}

TEST_F(Console, BoxRowsFillTheScreenWidth)
{
    const std::string boxes = Screen([] {
        ShowModelMismatchBox(Repeat("N", 70), "Old%s");
        ShowBatteryMissingBox();
        ShowAcDcRequiredBox();
        ShowBatteryTooLowBox();
    });
    const std::vector<std::string_view> rows = SplitTokens(boxes, "\n");
    ASSERT_EQ(rows.size(), 7U + 6 + 6 + 6);
    EXPECT_THAT(rows, Each(ResultOf(Columns, 80)));
    EXPECT_EQ(rows[0], "╔" + Repeat("═", 37) + " ERROR " + Repeat("═", 34) + "╗");
    EXPECT_EQ(rows[1], "║Cannot use a \"" + Repeat("N", 58) + "\" BIOS║");
    EXPECT_EQ(rows[2], "║In a \"Old%s\"" + Repeat(" ", 66) + "║");
    EXPECT_EQ(rows[6], "╚" + Repeat("═", 78) + "╝");
}

TEST_F(Console, ProgressIsRightForEveryPartSize)
{
    const struct {
        uint32_t address, partSize;
        int percent;
    } cases[] = {
        {0xFF000000, 16 * kMegabyte, 0},   {0xFFFF0000, 16 * kMegabyte, 100},
        {0xFEFF0000, 64 * kMegabyte, 75},  {0xFFFF0000, 64 * kMegabyte, 100},
        {0xF7FF0000, 256 * kMegabyte, 50},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            Screen([&] { ShowFlashProgress("Reading Block", c.address, 0x10000, c.partSize); }),
            Format("                        Reading Block at %Xh        \n", c.address) +
                "          0%         25%          50%         75%          100%\n           " +
                Repeat("█", c.percent / 2) + Repeat("░", 50 - c.percent / 2) +
                Format("     %02d%%\n", c.percent));
}

TEST_F(Console, ProgressIsRedrawnInPlaceOnATerminal)
{
    terminal = true;
    Boot();
    ShowFlashProgress("Updating Block", 0xFFFE0000, 0x10000, 0x20000);
    EXPECT_THAT(Screen([] { ShowFlashProgress("Updating Block", 0xFFFF0000, 0x10000, 0x20000); }),
                StartsWith("\r\x1B[3A"));
}

TEST_F(Console, HelpHasSixPages)
{
    const std::string help = Screen(DisplayUsage);
    const std::string pause = "\n Press a key to continue\n        ";
    std::vector<std::string> pageStarts;
    for (size_t at = help.find(pause); at != std::string::npos; at = help.find(pause, at + 1))
        pageStarts.push_back(help.substr(at + pause.size(), 4));
    EXPECT_THAT(pageStarts, ElementsAre("-DC ", "-EDT", "-G  ", "-Q  ", "-VRT"));
}

TEST_F(Log, IsOffByDefault)
{
    ASSERT_TRUE(OpenLogFile());
    WriteLog("line\n");
    EXPECT_THAT(board.disk.Files(), IsEmpty());

    ReadPlatformIniSettings(true, "[Log_file]\nFlag=1\nFileName=none\\a.log\n");
    EXPECT_FALSE(OpenLogFile());
}

TEST_F(Log, OptionWinsAndASecondOpenKeepsTheLines)
{
    Put("run.log", "an earlier run\n");
    ASSERT_TRUE(Parse({"-db"}));
    ReadPlatformIniSettings(true, "[Log_file]\nFlag=0\nFileName=run.log\n");
    ASSERT_TRUE(OpenLogFile());
    {
        LogScope log("Step");
        ASSERT_TRUE(OpenLogFile());
        LogToFile("size %X\n", 255);
        DumpHex(AsBytes("0123456789abcdefz{\x1F "));
        EXPECT_FALSE(log.Fail("100%s"));
    }
    CloseDebugLogFile();
    EXPECT_EQ(Contents("run.log"),
              "===> Step():\n"
              "size FF\n"
              "0000:  30 31 32 33 34 35 36 37-38 39 61 62 63 64 65 66     0123456789abcdef\n"
              "0010:  7A 7B 1F 20                                         z.. \n"
              "<=== Step():100%s\n");
}

TEST_F(Log, ErrorOutIsAppendedTo)
{
    Put("error.out", "an earlier run\n");
    g_ArgOptions.bLogToFile = g_ArgOptions.bLogToErrorOut = true;
    ASSERT_TRUE(OpenLogFile());
    WriteLog("line %d\n", 1);
    LogToFile("only for the log file\n");
    EXPECT_EQ(Contents("error.out"), "an earlier run\nline 1\n");
    EXPECT_EQ(Contents("VelmoraFlash.Log"), "");
}

} // namespace
