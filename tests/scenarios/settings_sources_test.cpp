// Where a run takes its options and settings from, and which source wins.
#include "scenarios/front_end_scenario.h"

using namespace support;
using namespace testing;

namespace {

class Sources : public FrontEndScenario {};

TEST_F(Sources, TheHelpsExampleReachesTheFirmwareHoweverItIsQuoted)
{
    board.Keys("filter = 0x00, 0x10");
    Put("logo.jpg", "a picture");
    for (const Arguments& arguments : {
             Arguments{"-edt4f:logo.jpg", "-edt5s:Input string."},
             {"-edt4f:logo.jpg", "-edt5s:\"Input string.\""},
             {"-edt4f:logo.jpg", "-edt5s:\"Input", "string.\""},
         }) {
        std::filesystem::remove_all(board.files.Path("received"));
        const RunResult run = Run(arguments);
        EXPECT_EQ(run.status, 0) << run;
        EXPECT_EQ(board.Received("data-04.bin"), TextBytes("a picture"));
        EXPECT_EQ(board.Received("data-05.bin"), Utf16Bytes("Input string."));
        EXPECT_TRUE(board.FlashUnchanged());
    }
}

TEST_F(Sources, CommandIniCountsOnlyWithoutArguments)
{
    Put("command.ini", "[FDFile]\r\nFileName=NEW.FD\r\n");
    Put("platform.ini", "");
    EXPECT_EQ(Run({}).trace.how, "restart");

    Put("platform.ini", "[FlashComplete]\r\nAction=1"); // without a line end
    EXPECT_EQ(Run({}).trace.how, "power-off");
    EXPECT_THAT(board.Flash(), SameBytes(image));

    EXPECT_EQ(Run({"-n"}).status, 1);
    EXPECT_TRUE(board.FlashUnchanged());
}

TEST_F(Sources, TheIniFolderTakesThePlaceOfTheCurrentOne)
{
    Put("platform.ini", "[FlashComplete]\nAction=0\n");
    Put("msg_eng.ini", "[MESSAGE_AC_TIP_2]\nMessage=From here\n");
    Put("cfg/platform.ini", "[FlashComplete]\nAction=1\n");
    Put("cfg/msg_eng.ini", "[MESSAGE_AC_TIP_2]\nMessage=From the folder\n");
    for (const auto& [option, folder] :
         {std::pair<std::string, std::string>{"-i:CFG", "CFG\\"}, {"/I:C:\\cfg\\", "C:\\cfg\\"}}) {
        const RunResult run = Run({"NEW.FD", option});
        EXPECT_EQ(run.trace.how, "power-off") << run;
        EXPECT_THAT(run.out, AllOf(StartsWith("Read file successfully.  (path=\"" + folder +
                                              "platform.ini\")\n"),
                                   HasSubstr("From the folder")));
    }
}

// Without a platform.ini, a secure image's own settings are read when the rest has been settled.
class SecureImageSettings : public FrontEndScenario {
protected:
    SecureImageSettings() { board.Keys("enable = capsule"); }

    void PutImage(const std::string& settings)
    {
        board.disk.Write("SIGNED.FD", MakeSecureImage({.bios = image, .ini = settings}));
    }

    const std::string powerOff =
        "[FlashSecureBiosOverride]\nEnableFlashSecureBiosOverride=1\nAction=2\n";
};

TEST_F(SecureImageSettings, YieldToPlatformIniAndToTheFilter)
{
    PutImage(powerOff);
    EXPECT_EQ(Run({"SIGNED.FD"}).trace.how, "power-off");

    Put("cfg/platform.ini", "[UI]\n");
    EXPECT_EQ(Run({"SIGNED.FD", "-i:cfg"}).trace.how, "restart");

    board.Keys("filter = 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF");
    EXPECT_EQ(Run({"SIGNED.FD"}).trace.how, "restart");
    EXPECT_THAT(board.Flash(), SameBytes(image));
}

TEST_F(SecureImageSettings, YieldToTheBoardRules)
{
    PutImage("[UI]\nConfirm=1\n");
    EXPECT_EQ(Run({"SIGNED.FD", "-u"}).status, 35);

    EXPECT_FALSE(Run({"SIGNED.FD", "-u", "-noconfirm"}).Says("Dangerous!"));
    EXPECT_THAT(board.Flash(), SameBytes(image));

    board.Keys("vendor = kesh\nboard_type = MFG");
    EXPECT_FALSE(Run({"SIGNED.FD", "-u", "-nopause"}).Says("Dangerous!"));
    EXPECT_THAT(board.Flash(), SameBytes(image));
}

TEST_F(SecureImageSettings, CannotNameAnotherImageThanTheRulesChose)
{
    board.disk.Write("OTHER.FD", MakeSecureImage({.bios = MakeRom({.version = "1.02"})}));
    PutImage(powerOff + "[FDFile]\nFileName=OTHER.FD\n");
    Put("command.ini", "[MULTI_FD]\nFlag=1\nFD#01=ID,SAMPLE,SIGNED.FD\n");
    const RunResult run = Run({});
    EXPECT_EQ(run.trace.how, "power-off") << run;
    EXPECT_THAT(board.Flash(), SameBytes(image));
}

} // namespace
