// The model rules, the version rules, and the dialogs that some OEMs have in their place.
#include "scenarios/update_board.h"

namespace support {
namespace {

constexpr const char* kAccepted = nullptr;
constexpr const char* kWrongModel = "The ROM file does not match this platform.";
constexpr const char* kLatest = "Your BIOS is already the latest";
constexpr const char* kUnfit = "The new image file does not support flash utility.";

void ExpectVerdict(const UpdateBoard& board, const RunResult& run, const char* refusal)
{
    if (refusal == kAccepted)
        board.ExpectUpdated(run, board.image);
    else
        board.ExpectRefused(run, refusal, kErrorBeforeFlash);
}

TEST(ModelRules, AcceptAndRefuse)
{
    const char* const list = "[Platform_Check]\nFlag=2\nPlatformName1=SAMPLE2\n"
                             "PlatformName2=sample\nPlatformName20=\"SAMPLE\"\n";
    const struct {
        const char* what;
        const char* model;
        const char* refusal;
        const char* keys = "";
        const char* settings = "";
        Arguments options = {};
    } cases[] = {
        {"another name", "SIMPLE", kWrongModel},
        {"another case", "sample", kWrongModel},
        {"a prefix", "SAMPL", kWrongModel},
        {"the firmware wants no check", "OTHER", kAccepted, "features = 2"},
        {"the settings want none", "OTHER", kAccepted, "", "[Platform_Check]\nFlag=0\n"},
        {"the settings want one", "OTHER", kWrongModel, "features = 2",
         "[Platform_Check]\nFlag=1\n"},
        {"listed in the settings", "SIMPLE", kAccepted, "", list},
        {"listed, but of another length", "OTHER", kWrongModel, "", list},
        {"not listed", "SIMPLE", kWrongModel, "model = SIMPLE", list},
        {"named", "OTHER", kAccepted, "", "", {"-PMCA:SAMPLE"}},
        {"named wrongly", "SAMPLE", kWrongModel, "", "", {"-PMCA:SIMPLE"}},
        {"listed in a file", "SIMPLE", kAccepted, "", "", {"-PMCAF:"}},
        {"not in the file", "SIMPLE", kWrongModel, "model = SIMPLE", "", {"-PMCAF:"}},
        {"skipped", "OTHER", kAccepted, "", "", {"-MC"}},
        {"forced", "OTHER", kAccepted, "fail = 0x11, 1, 1, 0", "", {"-FF"}},
        {"Morrow always checks", "OTHER", kWrongModel, "vendor = morrow\nfeatures = 0"},
        {"Kesh always checks", "OTHER", "Cannot use a \"OTHER\" BIOS",
         "vendor = kesh\nfeatures = 0"},
        {"Kesh, forced", "OTHER", kAccepted, "vendor = kesh", "", {"-FORCETYPE", "-NOPAUSE"}},
        {"Kesh, a server rebranded",
         "OTHER",
         kAccepted,
         "vendor = kesh\nboard_type = SERVER",
         "",
         {"-REBRAND", "-NOPAUSE"}},
        {"Kesh, no server", "OTHER", "Cannot use a", "vendor = kesh", "", {"-REBRAND"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateBoard board(c.keys);
        board.Settings(c.settings);
        board.disk.WriteText("Platform.DOS", "PlatformName1 = SIMPLE\r\nplatformname2 =SAMPLE\r\n");
        board.image = MakeRom({.model = c.model, .version = "1.01"});
        ExpectVerdict(board, board.Update(c.options), c.refusal);
    }
}

TEST(ModelRules, AnImageForSeveralModelsHasAVersionForEach)
{
    const struct {
        const char* models;
        const char* versions;
        const char* refusal;
    } cases[] = {
        {"A,SAMPLE,C", "0.1,1.5,0.3", kAccepted},
        {"A,SAMPLE,C", "2.0,0.5,2.0", kLatest},
        {",,SAMPLE", "0.1,,1.5", kAccepted},
        {"A,B", "2.0,2.0", kWrongModel},
        {",", ",", kWrongModel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.models);
        UpdateBoard board;
        board.image = MakeRom({.model = "FAMILY",
                               .version = "0.0",
                               .items = {.models = c.models, .versions = c.versions}});
        ExpectVerdict(board, board.Update(), c.refusal);
    }
}

TEST(ModelRules, AnImageWithoutATablePassesOnlyWhereNothingIsChecked)
{
    const std::pair<const char*, const char*> cases[] = {
        {"features = 1", "New image file did not have model information."},
        {"features = 2", "Cannot check BIOS version."},
        {"features = 0", kAccepted},
    };
    for (const auto& [keys, refusal] : cases) {
        UpdateBoard board(keys);
        board.image = RandomBytes(kPartSize);
        ExpectVerdict(board, board.Update(), refusal);
    }
}

TEST(ModelRules, AntiTheftSupportMustStay)
{
    UpdateBoard board("anti_theft = 0x80");
    ExpectVerdict(board, board.Update(), "($ATP)");
    Patch(board.image, kPartSize - 4, TextBytes("pTA$"));
    ExpectVerdict(board, board.Update(), kAccepted);
}

TEST(ModelRules, MorrowSkipsThemOnlyForTheGuidOfTheBoard)
{
    constexpr std::string_view kVariableGuid = "9e48dd59-d005-4dc1-8aae-87ff21897147";
    const Bytes guid = Concat({Le32(0x01020304), Le16(0x0506), Le16(0x0708), Bytes(8, 0x99)});
    const Arguments options = {"-MC", "-G:01020304-0506-0708-9999-999999999999"};
    UpdateBoard board("vendor = morrow");
    board.image = MakeRom({.model = "OTHER", .version = "0.9"});

    board.SetVariable("CustomizeFlash", kVariableGuid, Concat({{0}, guid}));
    ExpectVerdict(board, board.Update(options), kUnfit);
    board.SetVariable("CustomizeFlash", kVariableGuid, Concat({{1}, guid}));
    ExpectVerdict(board, board.Update({"-MC"}), "GUID compare fail!");
    ExpectVerdict(board, board.Update(options), kAccepted);
}

TEST(VersionRules, AcceptAndRefuse)
{
    const char* const format = "[BIOSVersionFormat]\nBIOSVFEnable=1\nVersionFormat=XXN.T\n";
    const char* const byFirmware =
        "[Bios_Version_Check]\nCheckByBios=1\nCheckByBiosErrorMessage=Too old\n";
    const struct {
        const char* current;
        const char* update;
        const char* refusal;
        const char* keys = "";
        const char* settings = "";
    } cases[] = {
        {"1.9", "1.10", kAccepted},
        {"1.10", "1.9", kLatest},
        {"1.10", "1.10", kAccepted},
        {"Z1.0", "A1.1", kAccepted},
        {"A1.1", "Z1.0", kLatest},
        {"N/A", "1.0", "Cannot check BIOS version."},
        {"1.0", "N/A", "Cannot check BIOS version."},
        {"2.0", "1.0", kAccepted, "features = 1"},
        {"2.0", "1.0", kLatest, "features = 1", "[Bios_Version_Check]\nFlag=1\n"},
        {"2.0", "1.0", kAccepted, "", "[Bios_Version_Check]\nFlag=0\n"},
        {"2.0", "1.0", kLatest, "vendor = morrow", "[Bios_Version_Check]\nFlag=0\n"},
        {"991.a", "001.B", kAccepted, "", format},
        {"001.B", "991.a", "Check version format failed.", "", format},
        {"001.A", "001.BC", "Check version format failed.", "", format},
        {"1.05(Z)", "1.06(A)", kAccepted, "vendor = lunet"},
        {"1.05(Z)", "1.05(A)", kAccepted, "vendor = lunet"},
        {"1.9(A)", "1.10(B)", kLatest, "vendor = lunet"},
        {"1.0", "1.1", kAccepted, "verdict = 1", byFirmware},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " to " + c.update + ' ' + c.keys + c.settings);
        UpdateBoard board(c.keys, MakeRom({.version = c.current, .seed = 1}));
        board.Settings(c.settings);
        board.image = MakeRom({.version = c.update, .seed = 2});
        ExpectVerdict(board, board.Update(), c.refusal);
    }

    UpdateBoard board("verdict = 0");
    board.Settings(byFirmware);
    board.ExpectRefused(board.Update(), "(Too old)", kFailed);
}

TEST(VersionRules, TheSameVersionByFormatIsRemarkedOnExceptByArvo)
{
    for (const std::string vendor : {"default", "arvo"}) {
        UpdateBoard board("vendor = " + vendor);
        board.Settings("[BIOSVersionFormat]\nBIOSVFEnable=1\nVersionFormat=N.NX\n");
        const RunResult run = board.Update();
        board.ExpectUpdated(run, board.image);
        EXPECT_EQ(run.Says(kLatest), vendor != "arvo");
    }
}

TEST(Display, ShowsWhatTheFirmwareAndTheOptionsAllow)
{
    const struct {
        const char* keys;
        Arguments options;
        const char* shown;
        const char* hidden;
    } cases[] = {
        {"features = 0x13", {}, "BIOS version", "Model name"},
        {"features = 0x23", {}, "Model name", "BIOS version"},
        {"", {"-DI"}, "BIOS version", "Model name"},
        {"", {"-SDT"}, "New     BIOS Build  : 03/15/2024 12:34:56\n", "Current BIOS Build"},
        {"ext_info = last May", {"-SDT"}, "Current BIOS Build  : last May\n", "Error"},
        {"vendor = kesh\noem_info = [old]",
         {"-NOPAUSE"},
         "1.00[old]\n               New     BIOS version: 1.01[%s%n]\n",
         "Build"},
    };
    for (const auto& c : cases) {
        UpdateBoard board(c.keys);
        board.image = MakeRom({.version = "1.01", .items = {.label = "%s%n"}});
        const RunResult run = board.Update(c.options);
        EXPECT_TRUE(run.Says(c.shown) && !run.Says(c.hidden)) << run;
    }
}

TEST(KeshDialog, TheUserDecidesInPlaceOfAVersionRule)
{
    constexpr const char* kCancel = "BIOS update cancelled by user";
    constexpr const char* kSame = "Flash contents already the same";
    constexpr const char* kEqualArea = "map = 2, 0, 0x11000, 1\nmap = 3, 0x30000, 0x100, 0";
    constexpr const char* kChangedArea = "map = 2, 0, 0x11001, 1";
    const struct {
        const char* what;
        const char* version;
        const char* typed;
        const char* refusal;
        Arguments options = {};
        const char* keys = "";
        bool dcs = false;
    } cases[] = {
        {"newer, yes", "1.01", "y", kAccepted},
        {"newer, no", "1.01", "n ", kCancel},
        {"older, yes", "0.99", "Y", kAccepted},
        {"older, unasked", "0.99", "", kAccepted, {"-NOPAUSE"}},
        {"same, no", "1.00", "nc", kCancel},
        {"same, other contents", "1.00", "y", kAccepted, {}, kChangedArea},
        {"same contents, continue", "1.00", "yc", kAccepted, {}, kEqualArea},
        {"same contents, stop", "1.00", "yy ", kSame, {}, kEqualArea},
        {"same, unasked", "1.00", "", kSame, {"-NOPAUSE"}},
        {"same, forced", "1.00", "", kAccepted, {"-NOPAUSE", "-FORCEIT"}},
        {"DCS, newer", "1.01", "", kAccepted, {}, "", true},
        {"DCS, older", "0.99", "n ", kCancel, {}, "", true},
        {"DCS, same and skipped", "1.00", "", kAccepted, {"-MC"}, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateBoard board("vendor = kesh");
        board.Keys(c.keys);
        if (c.dcs)
            board.SetVariable("DcsFlashType", kSetupGuidText, {1});
        board.image =
            With(MakeRom({.version = c.version, .seed = 2}), board.OldFlash(), {{0, 0x11000}});
        const RunResult run = board.Update(c.options, c.typed);
        ExpectVerdict(board, run, c.refusal);
        EXPECT_FALSE(run.Says(kCancel) && run.Says(kUnfit)) << run;
    }
}

TEST(KeshDialog, NamesTheResellerWhereThereIsOne)
{
    UpdateBoard board("vendor = kesh");
    const RunResult plain = board.Update({}, "n ");
    EXPECT_TRUE(plain.Says("About to replace Kesh System")) << plain;
    EXPECT_TRUE(plain.Says("Press 'Y' to replace \"1.00\" BIOS with \"1.01\" BIOS"));

    board.SetVariable("P17ResellerName", kResellerGuidText, Utf16Bytes("Shop"));
    board.SetVariable("EfiP17ResellerSysName", kResellerGuidText, Utf16Bytes("Tower"));
    const RunResult run = board.Update({}, "yc");
    EXPECT_TRUE(run.Says("About to replace Shop - Tower BIOS.")) << run;
    EXPECT_TRUE(run.Says("New     BIOS Model name: Tower"));
    EXPECT_TRUE(run.Says("Press 'C' to continue anyway"));
    board.ExpectUpdated(run, board.image);
}

TEST(KeshDialog, NarrowsAResellerNameToTheLowByteOfEachCharacter)
{
    const std::pair<Bytes, const char*> names[] = {
        {Utf16Bytes("Shop"), "Shop"},
        {{'S', 0, 'h', 0x01, 'o', 0x20, 'p', 0}, "Shop"},
        {{'S', 0, 0, 0x01, 'p', 0}, "S"},
        {TextBytes("Shop"), "Shop"},
        {{'S'}, "S"},
    };
    for (const auto& [stored, shown] : names) {
        SCOPED_TRACE(shown);
        UpdateBoard board("vendor = kesh");
        board.SetVariable("P17ResellerName", kResellerGuidText, stored);
        board.SetVariable("EfiP17ResellerSysName", kResellerGuidText, Utf16Bytes("Tower"));
        const RunResult run = board.Update({}, "n ");
        EXPECT_TRUE(run.Says(std::string("About to replace ") + shown + " - Tower BIOS.")) << run;
    }
}

} // namespace
} // namespace support
