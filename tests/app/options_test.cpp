// The command line, the option filter, and keeping passwords out of sight.
#include "app/config/option_filter.h"
#include "app/config/option_values.h"
#include "app/config/platform_names.h"
#include "app/front_end_test.h"

using namespace testing;
using Arguments = std::vector<std::string>;

namespace {

class CommandLine : public FrontEndTest {};
class OptionFilter : public FrontEndTest {};

const ArgOptions& options = g_ArgOptions;
const IniSettings& ini = g_IniSettings;

TEST_F(CommandLine, FirstArgumentIsAFileOrAVariable)
{
    ASSERT_TRUE(Parse({"dir/image.bin", "/ALL", "", "-bios -n"}));
    EXPECT_EQ(options.szImageName, "DIR\\IMAGE.BIN");
    EXPECT_THAT(tokens, ElementsAre("/ALL", "-bios", "-n"));
    EXPECT_TRUE(options.bFlashAll && options.bFlashBios && options.bNoReboot);

    ASSERT_TRUE(Parse({"BootOrder", "-rv"}));
    EXPECT_EQ(options.szImageName, "BootOrder");
    ASSERT_TRUE(Parse({"-pwd:secret", "-rv"}));
    EXPECT_EQ(options.szImageName, "");

    EXPECT_FALSE(Parse({"image.bin", "-n", "other.bin"}));
    EXPECT_THAT(screen, HasSubstr("must put as first argument."));
}

TEST_F(CommandLine, PackageOptionsComeFirst)
{
    EXPECT_FALSE(Parse({"-writehdrfile"}));
    EXPECT_EQ(screen, "Error: -writehdrfile only supported in one package mode. \n");

    SetSinglePackageMode(true);
    ASSERT_TRUE(Parse({"-writehdrfile"}, "\t-all  -n"));
    EXPECT_THAT(tokens, ElementsAre("-all", "-n", "-writehdrfile"));
    EXPECT_EQ(options.szImageName, "No File.");
}

TEST_F(CommandLine, Values)
{
    ASSERT_TRUE(
        Parse({"-e:10, 0x2000,FFFF0000", "-ft:fe", "-sp:20", "-pbi:1A", "-r7", "-beep:440",
               "-i:C:\\FLASH", "-cms:a/b.bin", "-ac", "-pn", "-noconfirmation", "-base:", "-oemcus",
               "CusWord", "-rt:0A,64", "-g:8BE4DF61-93CA-11D2-AA0D-00E098032B8C"}));
    EXPECT_EQ(options.dwFixedOffset, 0x10U);
    EXPECT_EQ(options.dwFixedSize, 0x2000U);
    EXPECT_EQ(options.dwFixedAddress, 0xFFFF0000U);
    EXPECT_TRUE(options.abForceFlashType[0xFE] && options.abSpecialType[0x20]);
    EXPECT_EQ(options.dwProtectRegionType, 0x1AU);
    EXPECT_EQ(std::ranges::count(options.abSmbiosType, true), 1);
    EXPECT_TRUE(options.bPreserveSmbios && options.abSmbiosType[7]);
    EXPECT_EQ(options.dwBeepFrequency, 440U);
    EXPECT_EQ(g_szIniFolder, "C:\\FLASH\\");
    EXPECT_EQ(options.szFilePath, "a\\b.bin");
    EXPECT_FALSE(options.bCheckAc);
    EXPECT_EQ(options.byFlashPartKind, FLASH_PART_NON_SPI);
    EXPECT_TRUE(options.bNoConfirm);
    EXPECT_EQ(options.szCustomWord, "CusWord");
    EXPECT_EQ(g_dwSMIErrorRetry, 10U);
    EXPECT_EQ(g_dwSMIErrorRetryDelay, 100U);
    EXPECT_EQ(g_VariableGuid.Data1, 0x8BE4DF61U);

    ASSERT_TRUE(Parse({"-e:,,", "-rt:0"}));
    EXPECT_EQ(options.dwFixedOffset | options.dwFixedSize | options.dwFixedAddress, 0U);
    EXPECT_EQ(g_dwSMIErrorRetry, 1U);
    EXPECT_EQ(g_dwSMIErrorRetryDelay, 0U);
}

TEST_F(CommandLine, MistypedOptionsAreRefusedAndSelectNothing)
{
    for (const std::string& token : Arguments{"-nosuch",
                                              "-",
                                              "-alll",
                                              "-base:1",
                                              "-r300",
                                              "-r4294967296",
                                              "-rx",
                                              "-ft:",
                                              "-ft:zz",
                                              "-ft:1g",
                                              "-ft:FF",
                                              "-ft:100000000",
                                              "-sp:",
                                              "-sp:o6",
                                              "-sp:X",
                                              "-pbi:",
                                              "-pbi:boot",
                                              "-e:0,1000",
                                              "-e:0,1000,",
                                              "-e:O,1000,FFFF0000",
                                              "-e:0,1,2,3",
                                              "-e:0,1,1FFFF0000",
                                              "-edt",
                                              "-edt3f:a",
                                              "-edtdf:a",
                                              "-edt4q:a",
                                              "-edt5s:\"open",
                                              "-vrt:1234567890",
                                              "-ec:" + std::string(128, 'a')}) {
        SCOPED_TRACE(token);
        EXPECT_FALSE(Parse({token, "-all"}));
        EXPECT_THAT(screen, EndsWith("Error: Invalid command.  (" + token + ")\n"));
    }
    EXPECT_THAT(options.abForceFlashType, Each(false));
    EXPECT_THAT(options.abSpecialType, Each(false));
    EXPECT_FALSE(options.bFlashAll || options.bFixedUpdate || options.bProtectRegionFlash);

    EXPECT_FALSE(Parse({"-evg:1-2-3"}));
    EXPECT_THAT(screen, HasSubstr("Variable GUID format is incorrect."));
}

TEST_F(CommandLine, Limits)
{
    EXPECT_TRUE(Parse({"-ec:" + std::string(127, 'a')}));
    EXPECT_TRUE(Parse({"Name", "-wv:" + std::string(251, 'a')}));
    EXPECT_TRUE(Parse(Arguments(9, "-edt4w:1")));

    for (const Arguments& arguments : {Arguments{"Name", "-wv:" + std::string(252, 'a')},
                                       Arguments{std::string(1024, 'a')}, Arguments{"-edt4w:1"}}) {
        EXPECT_FALSE(Parse(arguments));
        EXPECT_THAT(screen, HasSubstr("Invalid command."));
    }
}

TEST_F(CommandLine, ABlankInAValueDoesNotEndTheToken)
{
    for (const Arguments& arguments : {
             Arguments{"-edt5s:Input string.", "-edtcdw:0x12345678"},
             Arguments{"-edt5s:\"Input string.\"", "-edtcdw:\"0x12345678\""},
             Arguments{"-edt5s:\"Input", "string.\"", "-edtcdw:\"0x12345678\""},
         }) {
        Reset();
        ASSERT_TRUE(Parse(arguments));
        EXPECT_THAT(options.CustomizeDataList,
                    ElementsAre(FieldsAre(5, CUSTOMIZE_FORMAT_STRING, "Input string."),
                                FieldsAre(12, CUSTOMIZE_FORMAT_DWORD, "0x12345678")));
        EXPECT_TRUE(ChkFilterTbl(ByteVector{0x00, 0x10}, tokens));
    }

    ASSERT_TRUE(Parse({"-pwd:a\"b", "-n"}));
    EXPECT_EQ(options.szPassword, "a\"b");
    EXPECT_TRUE(options.bNoReboot);
}

TEST_F(CommandLine, OnlyTheFirstTokenOfAnOptionFileMayLackASign)
{
    EXPECT_TRUE(ParseArg("k4rkvt", 1));
    EXPECT_FALSE(options.bAnyOption);
    EXPECT_FALSE(ParseArg("k4rkvt", 3));
}

TEST_F(CommandLine, ModelNameList)
{
    EXPECT_FALSE(Parse({"-pmcaf:"}));
    EXPECT_THAT(screen, HasSubstr("Open file failed.  (path=\"Platform.DOS\")"));

    Put("Platform.DOS", "[x]\r\nPlatformName1=A 1\r\nplatformname =B\nOther=C\nPlatformName = D");
    ASSERT_TRUE(Parse({"-pmcaf:"}));
    EXPECT_THAT(PlatformNameList(), ElementsAre("A 1", "B", " D"));
}

TEST_F(CommandLine, Aliases)
{
    Put("VENDOR.ARG", "/early=-s\r\n[OEM_ARGUMENTS]\r\n/whole=-all\r\n/stay -n\r\n");
    LoadVendorArgAliases();
    ASSERT_TRUE(Parse({"/WHOLE", "/stay"}));
    EXPECT_THAT(tokens, ElementsAre("-all", "-n"));
    EXPECT_FALSE(Parse({"/early"}));
    FreeArgAliasList();
    EXPECT_FALSE(Parse({"/whole"}));
}

TEST(OptionValues, HexBytesComeInFours)
{
    EXPECT_THAT(GetArgHexBytes("1-2a-FF-0"), Optional(ElementsAre(0x01, 0x2A, 0xFF, 0x00)));
    for (const char* text : {"1-2-3", "1-2-333-4", "1-2-3-4-5"})
        EXPECT_EQ(GetArgHexBytes(text), std::nullopt) << text;
}

TEST_F(CommandLine, PasswordsReachNeitherScreenNorLog)
{
    g_ArgOptions.bLogToFile = true;
    ASSERT_TRUE(OpenLogFile());

    for (const Arguments& arguments : {
             Arguments{"-pass:secret" + std::string(60, 'x')},
             Arguments{"-pwd:secret" + std::string(300, 'x')},
             Arguments{"-pwd:my", "secret"},
             Arguments{"-q\r\n-PWD:secret"},
         }) {
        EXPECT_FALSE(Parse(arguments));
        EXPECT_THAT(screen, AllOf(HasSubstr("Error: "), Not(HasSubstr("secret"))));
    }

    ASSERT_TRUE(Parse({"/Pwd:my -secret"}));
    EXPECT_EQ(options.szPassword, "my -secret");
    EXPECT_THAT(Screen([&] { EXPECT_FALSE(ChkFilterTbl(ByteVector{0xFF}, tokens)); }),
                EndsWith("current platform.  (/Pwd:********)\n"));

    CloseDebugLogFile();
    EXPECT_THAT(Contents("VelmoraFlash.Log"),
                AllOf(HasSubstr("pcToken - /Pwd:********, pcTokenBuf - -Pwd:\n"),
                      Not(HasSubstr("secret"))));
}

TEST(MaskPasswords, KeepsTheRestOfTheLine)
{
    for (const auto& [line, masked] : std::vector<std::pair<const char*, const char*>>{
             {"-all -n", "-all -n"},
             {"-all -pwd:abc -n /PASS:x", "-all -pwd:******** -n /PASS:********"},
             {"-pwd:\"a -b c\" -n", "-pwd:******** -n"},
             {"-pwd:two words -n", "-pwd:******** -n"},
             {"-pwd:\"never -closed", "-pwd:********"},
         })
        EXPECT_EQ(MaskPasswords(line), masked);
}

TEST_F(OptionFilter, PermitsOptionsBitByBit)
{
    const struct {
        ByteVector filter;
        const char* token;
        bool permitted;
    } cases[] = {
        {{}, "-q", true},
        {{0xFF}, "-q", false},
        {{0x01}, "/ALL", true},
        {{0x01}, "-b", false},
        {{0x00}, "-forceit", true},
        {{0xFF}, "-n", false},
        {{0, 0x10}, "-EDT4F:logo.jpg", true},
        {{0, 0, 0, 0x01}, "-ec:dir/file.bin", true},
        {{0, 0, 0, 0x01}, "-ec", false},
    };
    for (const auto& [filter, token, permitted] : cases) {
        std::string rejected;
        EXPECT_EQ(ChkFilterTblArgv(filter, Arguments{token}, rejected), permitted) << token;
        EXPECT_EQ(rejected, permitted ? "" : token);
    }
}

TEST_F(OptionFilter, ForcesSettings)
{
    ASSERT_TRUE(Parse({"-all", "-b", "-me", "-ac", "-n", "-skipsbp", "-unvs", "-ecbp", "-ecv"}));
    ApplyArgsToIniSettings();
    ChkFilterTblIni({});
    EXPECT_TRUE(ini.EngineeringErrorDisable.SkipSecureBootProtectionCheck);

    ChkFilterTblIni(ByteVector(8, 0xFF));
    EXPECT_FALSE(ini.EngineeringErrorDisable.SkipSecureBootProtectionCheck);
    EXPECT_FALSE(ini.SecurityFlashFactoryUpdate.UpdateNvStorage);
    EXPECT_TRUE(ini.UpdateEC.EC_Verify);
    EXPECT_EQ(ini.FlashComplete.Action, 0U);

    ChkFilterTblIni(ByteVector{0x02, 0x00, 0x00, 0x10});
    EXPECT_EQ(ini.ForceFlash.ALL, 0U);
    EXPECT_EQ(ini.ForceFlash.Type[0], 1U);
    EXPECT_EQ(ini.Region.ME, 0U);
    EXPECT_EQ(ini.AC_Adapter.Flag, 1U);
    EXPECT_EQ(ini.FlashComplete.Action, 2U);
    EXPECT_FALSE(ini.UpdateEC.EC_Verify);
    EXPECT_EQ(ini.UpdateEC.Flag, 1U);

    ChkFilterTblIni(ByteVector{0xFF, 0xFF, 0xFF, 0xEF});
    EXPECT_EQ(ini.UpdateEC.Flag, 0U);
}

} // namespace
