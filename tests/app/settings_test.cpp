// The INI reader, the settings and their layers, and the return code.
#include "app/config/ini_reader.h"
#include "app/config/return_code.h"
#include "app/front_end_test.h"

using namespace testing;
using namespace std::string_literals;

namespace {

class IniReader : public FrontEndTest {};
class Settings : public FrontEndTest {};

const IniSettings& ini = g_IniSettings;

TEST_F(IniReader, Syntax)
{
    const std::string longLine = ";" + std::string(1020, 'x');
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"[a]\r\nx=1", "1"},
        {"[A] junk\r\r\n\t X = 5 ; note \t\r\n", " 5 ; note"},
        {"[A]\rX  =5\r", "5"},
        {"[A]\nX==1=2\n", "1"},
        {"[A]\n=X=5\n", "5"},
        {"[A]\n\t==X = 5=6\n", " 5"},
        {"[A]\nX=\nX\nX 4\n;X=2\nXX=3\nX=7\nX=8\n", "7"},
        {"X=0\n[A]\nX=1\n[B]\n[A]\nX=2\n", "1"},
        {"[A]\n[B]\nX=1\n[A]\nX=2\n", std::nullopt},
        {"[AB]\nX=1\n[ A]\nX=1\n[A\nX=1\n", std::nullopt},
        {"[A]\nX=1\0002\n"s, "1"},
        {"[A]\n\0\nX=1\n"s, std::nullopt},
        {"[A]\n" + longLine + "\r\nX=1\n", "1"},
        {"[A]\n" + longLine + "x\r\nX=1\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(GetPrivateProfileString_KVT("A", "X", text), value) << text;
}

TEST_F(IniReader, TypedValues)
{
    const char* text = "[A]\nDec= -12x\nHex=0xFFFF0000\nComma=2,\nNamed=word,5\n"
                       "Types=1,2,4,13,12\nPair=70,71\nLone=70\n[Common]\n";
    EXPECT_EQ(GetPrivateProfileInt_KVT("A", "Dec", 9, text), -12);
    EXPECT_EQ(GetPrivateProfileInt_KVT("A", "None", 9, text), 9);
    EXPECT_EQ(GetPrivateProfileHex_KVT("A", "Hex", 9, text), 0xFFFF0000U);
    EXPECT_EQ(GetPrivateProfileRetCode_KVT("A", "Comma", 9, text), 2);
    EXPECT_EQ(GetPrivateProfileRetCode_KVT("A", "Named", 9, text), 5);
    EXPECT_THAT(GetPrivateProfileHexPair_KVT("A", "Pair", 9, text), Pair(0x70, 0x71));
    EXPECT_THAT(GetPrivateProfileHexPair_KVT("A", "Lone", 9, text), Pair(0x70, 9));
    EXPECT_TRUE(IsIniSectionExist("CommonFlash", text));
    EXPECT_FALSE(IsIniSectionExist("Com", text));

    std::vector<uint32_t> types;
    for (int pass = 0; pass < 4; ++pass)
        GetPrivateProfileDataTypes_KVT("A", "Types", types, text);
    EXPECT_THAT(types, ElementsAre(1, 4, 12, 1, 4, 12, 1, 4, 12, 1));

    EXPECT_THAT(SplitIniFields("a, \"b\" ,c,d,e"), ElementsAre("a", "b", "c", "d,e"));
    EXPECT_THAT(IniHexTextToBytes("0X1f 2X\tA0 0000000000000ABC"),
                ElementsAre(0x1F, 0x02, 0xA0, 0xAB));
}

TEST_F(IniReader, WriterChangesOnlyTheNamedKey)
{
    const std::string before = ";[A]\r\n[A]\r\nMyFlag=1\r\nFlag = 2\r\n[B]\r\nOnlyB=3\nFlag=4";
    Put("a.ini", before);
    EXPECT_FALSE(WriteIniKeyValue("A", "OnlyB", "9", "a.ini"));
    EXPECT_FALSE(WriteIniKeyValue("C", "Flag", "9", "a.ini"));
    EXPECT_FALSE(WriteIniKeyValue("A", "Flag", "9\r\nOther=1", "a.ini"));
    EXPECT_FALSE(WriteIniKeyValue("A", "Flag", "9", "none.ini"));
    EXPECT_EQ(Contents("a.ini"), before);

    EXPECT_TRUE(WriteIniKeyValue("A", "Flag", "8", "a.ini"));
    EXPECT_TRUE(WriteIniKeyValue("B", "Flag", "99", "a.ini"));
    EXPECT_EQ(Contents("a.ini"), ";[A]\r\n[A]\r\nMyFlag=1\r\nFlag=8\r\n[B]\r\nOnlyB=3\nFlag=99");
}

TEST_F(Settings, PassingDataListsStayInStep)
{
    ReadPlatformIniSettings(true, "[flashcomplete]\nPause=1\naction=x,0\n[AC_Adapter]\nFlag=1\n");
    EXPECT_THAT(GetPassingData(),
                FieldsAre("[AC_Adapter][FlashComplete]", "[Flag][Action]", "[1][x,0]"));

    ClearPassingData();
    SetPlatformIniPassingData("S", "Big", std::string(4090, 'v'));
    SetPlatformIniPassingData("S", "TooBig", "12");
    SetPlatformIniPassingData("S", "Fits", "1");
    EXPECT_THAT(GetPassingData(), FieldsAre("[S][S]", "[Big][Fits]", SizeIs(4095)));
}

TEST_F(Settings, KeyFamiliesAndSecondPass)
{
    ReadPlatformIniSettings(true, "[Platform_Check]\nFlag=2\nPlatformName20=Last\n"
                                  "[Log_file]\nLevel=9\nCMOS_OFFSET=70,71\n"
                                  "[Others]\nShowBuildDateTime=2\nDisableSecureCapsuleFlash=2\n"
                                  "[MULTI_FD]\nFlag=1\nFD#99=rule\n[CommonFlash]\nErrorMsg13=No\n"
                                  "[UpdateExtraData]\ntypeBerrorcodeAF=Bad\n[Region]\nME=1\n"
                                  "[PermitFlashVersion]\nMultiVersion2=1.0,2.0\n");
    EXPECT_TRUE(ini.CommonFlash.bPresent);
    ReadPlatformIniSettings(false, "[MULTI_FD]\nFlag=0\nFD#99=other\n[Log_file]\nCMOS_OFFSET=50\n");

    EXPECT_EQ(ini.Platform_Check.Flag, 2U);
    EXPECT_EQ(ini.Platform_Check.PlatformName[19], "Last");
    EXPECT_EQ(ini.Log_file.Level, 4U);
    EXPECT_THAT(ini.Log_file.CMOS_OFFSET, ElementsAre(0x50, 0x71));
    EXPECT_TRUE(ini.Others.ShowBuildDateTime);
    EXPECT_FALSE(ini.Others.DisableSecureCapsuleFlash);
    EXPECT_TRUE(ini.MULTI_FD.Flag);
    EXPECT_EQ(ini.MULTI_FD.FD[99], "rule");
    EXPECT_EQ(ini.CommonFlash.ErrorMsg[0x13], "No");
    EXPECT_EQ(ini.UpdateExtraData.ErrorText[10][15], "Bad");
    EXPECT_THAT(ini.PermitFlashVersion.MultiVersion[1], FieldsAre("1.0", "2.0"));
    EXPECT_EQ(ini.Region.ME, 0U);
}

TEST_F(Settings, NamedAreaTypesOutrankNumberedOnes)
{
    ReadPlatformIniCommandOptions("[ForceFlash]\nBB_PEI=0\nType#00=1\nOEM_NVS=1\nType#FD=1\n");
    EXPECT_EQ(std::ranges::count(ini.ForceFlash.Type, 1U), 2);
    EXPECT_EQ(ini.ForceFlash.Type[0x10] & ini.ForceFlash.Type[0xFD], 1U);
}

TEST_F(Settings, Retries)
{
    const struct {
        std::vector<std::string> arguments;
        std::string keys;
        std::array<uint32_t, 3> triesDelayVerify;
    } cases[] = {
        {{}, "", {5, 100, 3}},
        {{},
         "ErrorRetry=4\nVerifyErrorRetry=7\nErrorRetryDelay=9\nSMIErrorRetryDelay=8",
         {5, 9, 4}},
        {{}, "ErrorRetry=1\nVerifyErrorRetry=7\nSMIErrorRetryDelay=8\nSMIErrorRetry=2", {2, 8, 7}},
        {{}, "SMIErrorRetry=0\nVerifyErrorRetry=-1", {1, 100, 1}},
        {{"-rt:3,10", "-vrt:6"}, "VerifyErrorRetry=7\nSMIErrorRetryDelay=8", {3, 16, 6}},
        {{"-rt:3,10"}, "SMIErrorRetry=2", {2, 16, 3}},
    };
    for (const auto& [arguments, keys, expected] : cases) {
        Reset();
        ASSERT_TRUE(Parse(arguments));
        ReadPlatformIniSettings(true, "[Others]\n" + keys);
        ApplyArgsToIniSettings();
        EXPECT_THAT(expected,
                    ElementsAre(g_dwSMIErrorRetry, g_dwSMIErrorRetryDelay, g_dwVerifyErrorRetry))
            << keys;
    }
}

TEST_F(Settings, OptionsAreLaidOverTheFile)
{
    ASSERT_TRUE(
        Parse({"a.fd", "-q", "-mc", "-spn", "-sp:20", "-ft:fe", "-ecv", "-ecp", "-e:1,2,3"}));
    ReadPlatformIniSettings(true,
                            "[AC_Adapter]\nFlag=0\nBatteryCheck=1\n[Platform_Check]\nFlag=2\n");
    for (int time = 0; time < 2; ++time) {
        ApplyArgsToIniSettings();
        EXPECT_TRUE(IsQuiet());
        EXPECT_THAT(ini.AC_Adapter, FieldsAre(1, 0, 20, 0));
        EXPECT_EQ(ini.Platform_Check.Flag, 0U);
        EXPECT_EQ(std::ranges::count(ini.ForceFlash.Type, 1U), 2);
        EXPECT_EQ(ini.ForceFlash.Type[0x06] & ini.ForceFlash.Type[0x20], 1U);
        EXPECT_TRUE(ini.ForceFlash.bByOptions && ini.SecurityFlashFactoryUpdate.UpdateNvStorage);
        EXPECT_THAT(ini.UpdateBlock, FieldsAre(1, "A.FD", 1, 2, 3, "", 1));
        EXPECT_THAT(ini.UpdateEC, FieldsAre(1, 0, true, 1, "A.FD", false, true, 3, 0, 0, 0, 0));
    }
}

TEST_F(Settings, EcVerifyKeyStandsWithoutItsOption)
{
    ReadPlatformIniCommandOptions("[UpdateEC]\nEC_Verify=1\n");
    ApplyArgsToIniSettings();
    EXPECT_TRUE(ini.UpdateEC.EC_Verify);
}

TEST_F(Settings, AfterActions)
{
    const struct {
        const char* arguments;
        uint32_t plain, secure;
    } cases[] = {{"", 2, 0}, {"-n", 0, 3}, {"-r", 2, 1}, {"-r -n", 0, 1}, {"-s -n -r", 1, 2}};
    for (const auto& [arguments, plain, secure] : cases) {
        Reset();
        ASSERT_TRUE(Parse({arguments}));
        ApplyArgsToIniSettings();
        EXPECT_EQ(ini.FlashComplete.Action, plain) << arguments;
        EXPECT_THAT(ini.FlashSecureBiosOverride, FieldsAre(secure != 0, secure)) << arguments;
    }
}

TEST_F(Settings, BoardRulesNeedVendorAndBoard)
{
    ASSERT_TRUE(Parse({"-acb", "-u", "-forceit", "-nopause"}));
    for (const auto& [vendor, mfg, checks] : {std::tuple{kVendorDefault, true, 1U},
                                              {kVendorKesh, false, 1U},
                                              {kVendorKesh, true, 0U}}) {
        SetVendorId(vendor);
        g_ArgOptions.bBoardMfg = mfg;
        ApplyArgsToIniSettings();
        UpdateIniSettingBaseOnParameterAndBoardType();
        EXPECT_THAT((std::array{ini.UI.Confirm, ini.AC_Adapter.Flag, ini.AC_Adapter.BatteryCheck}),
                    Each(checks));
    }
}

void ExpectDefaultReturnCodes()
{
    for (const int error : {3, 4, 5, 6, 7, 8, 9, 33, 34, 35, 36, 38, 39})
        EXPECT_EQ(MapErrorToReturnCode(static_cast<InternalError>(error)), error);
    EXPECT_EQ(MapErrorToReturnCode(OUTCOME_SUCCESSFUL), 0);
    EXPECT_EQ(MapErrorToReturnCode(OUTCOME_NEED_REBOOT), 0);
}

TEST_F(Settings, FirstReportedOutcomeDecidesTheReturnCode)
{
    ExpectDefaultReturnCodes();
    ReadPlatformIniSettings(true, "[ReturnErrorCode]\nWriteECFail=0\nFileNotFound=1\n"
                                  "ErrorBeforeFlash=4,77\n");
    EXPECT_EQ(MapErrorToReturnCode(ERROR_WRITE_EC), 0);

    SetReturnCodeByError(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetReturnCode(), 1);
    SetReturnCodeByError(ERROR_BEFORE_FLASH);
    SetReturnCodeByError(OUTCOME_SUCCESSFUL);
    EXPECT_EQ(GetReturnCode(), 77);
}

TEST_F(Settings, ExampleFileHoldsKnownKeysWithTheirDefaults)
{
    const std::string text(AsText(support::ReadHostFile(K4R_EXAMPLES "/platform.ini")));
    ReadPlatformIniSettings(true, text);
    ReadPlatformIniCommandOptions(text);

    EXPECT_THAT(GetPassingData().keys, AllOf(HasSubstr("[BatteryBound]"), HasSubstr("[GbE]")));
    ExpectDefaultReturnCodes();
    EXPECT_THAT(ini.AC_Adapter, FieldsAre(1, 0, 20, 0));
    EXPECT_THAT(ini.SecureUpdate, FieldsAre(false, 3, 500));
    EXPECT_THAT(ini.AutoWakeup, FieldsAre(false, 120));
    EXPECT_THAT(ini.Region, FieldsAre(0, 0, 0, 0, 0));
    EXPECT_THAT(ini.ForceFlash, FieldsAre(0, Each(0), false, false, false));
    EXPECT_THAT(
        (std::array{ini.Platform_Check.Flag, ini.Bios_Version_Check.Flag, ini.FlashComplete.Action,
                    g_dwSMIErrorRetry, g_dwSMIErrorRetryDelay, g_dwVerifyErrorRetry}),
        ElementsAre(3, 2, 2, 5, 100, 3));
    EXPECT_FALSE(ini.CommonFlash.bPresent);
}

} // namespace
