// What an update keeps of the flash, and the options that have it written all the same.
#include "scenarios/update_board.h"

namespace support {
namespace {

using testing::Each;
using testing::ElementsAre;

// None of these fills its blocks, and the blocks are of two sizes.
constexpr Span kPrivate{0x0FF0, 0x20};
constexpr Span kVariables{0x1800, 0x1000};
constexpr Span kLogo{0x2801, 0x7FF};
constexpr Span kOemData{0xF000, 0x1001};
constexpr Span kFactoryCopy{0x30100, 0x100}; // protected as an area of type 21h
constexpr Span kNvStorage{0x38000, 0x1234};

constexpr std::string_view kLayout = R"(
blocks = 0x1000, 16
blocks = 0x10000, 3
features = 0x83
ext_flags = 1
private = 0x0FF0, 0x20
area = 2, 0x1800, 0x1000
area = 5, 0x2801, 0x7FF
area = 0x10, 0xF000, 0x1001
area = 0x21, 0x30100, 0x100
)";

constexpr std::string_view kWholeRomMap = R"(
map = 2, 0x1800, 0x1000, 0
map = 5, 0x2801, 0x7FF, 0
map = 0x10, 0xF000, 0x1001, 0
map = 0x16, 0x30100, 0x100, 0
map = 6, 0x38000, 0x1234, 0
)";

void EnableSecureBoot(Board& board)
{
    board.SetVariable("SetupMode", kGlobalGuidText, {0});
}

struct OptionCase {
    Arguments options;
    std::vector<Span> spans;
};

TEST(KeepRules, HoldToTheByteUntilAnOptionLiftsThem)
{
    const OptionCase kept[] = {
        {{}, {kPrivate, kVariables, kLogo, kOemData, kFactoryCopy, kNvStorage}},
        {{"-FV", "-FN"}, {kPrivate, kLogo, kFactoryCopy, kNvStorage}},
        {{"-FL", "-FT:21"}, {kPrivate, kVariables, kOemData, kNvStorage}},
        {{"-ALL"}, {kPrivate, kNvStorage}},
        {{"-ALL", "-RVA"}, {kPrivate, kVariables, kNvStorage}},
        {{"-ALL", "-SSB"}, {kPrivate}},
        {{"-UNVS"}, {kPrivate, kVariables, kLogo, kOemData, kFactoryCopy}},
        {{"-UFC"}, {kPrivate, kVariables, kLogo, kOemData, kNvStorage}},
        {{"-ALP"}, {}},
        {{"-FF"}, {}},
    };
    for (const OptionCase& c : kept) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        UpdateBoard board(kLayout);
        EnableSecureBoot(board.Keys(kWholeRomMap));
        board.ExpectUpdated(board.Update(c.options), With(board.image, board.OldFlash(), c.spans));
    }
}

TEST(KeepRules, AFailedReadForTheMergeStopsBeforeAnyWrite)
{
    UpdateBoard board("area = 2, 0x30100, 0x100\nfail = 0x14, 0x24, 1, 5");
    board.ExpectRefused(board.Update(), "Read fail before write. Address: FFFF0000",
                        kErrorBeforeFlash);
}

TEST(KeepRules, ABlockThatCannotBeMergedIsNeverSent)
{
    UpdateBoard board("area = 2, 0x100, 0x100\nfail = 0x14, 0x2A, 1, 1");
    board.ExpectUpdated(board.Update({"-DC"}), With(board.image, board.OldFlash(), {{0, 64_KB}}));
}

TEST(KeepRules, MayComeFromTheVersionTableOfTheFlash)
{
    constexpr std::string_view kSettings = "[ForceFlash]\nUseBvdtRomMap=1\n";
    const VersionItems items{.areas = {{kMovableAreaType, At(0x100), 0x10}, {2, At(0x200), 0x20}}};
    UpdateBoard board("area = 5, 0x300, 0x30", MakeRom({.items = items}));
    board.Settings(kSettings);
    board.ExpectUpdated(board.Update(),
                        With(board.image, board.OldFlash(), {{0x100, 0x10}, {0x200, 0x20}}));

    UpdateBoard without;
    without.Settings(kSettings);
    without.ExpectRefused(without.Update(), "Platform MAP not found.", kFailed);
}

TEST(SecureBoot, WithoutItTheStorageIsOrdinaryFlash)
{
    UpdateBoard board(kWholeRomMap);
    board.ExpectUpdated(board.Update(), board.image);
}

TEST(SecureBoot, TheFirmwareMustSayWhereItsStorageIs)
{
    UpdateBoard board;
    EnableSecureBoot(board);
    board.ExpectRefused(board.Update(), "it must provide NV storage location", kFailed);
    board.ExpectUpdated(board.Update({"-SKIPSBP"}), board.image);
}

TEST(SecureBoot, AFailedProbeIsNotTakenForItsAbsence)
{
    UpdateBoard board(kWholeRomMap);
    EnableSecureBoot(board.Keys("fail = 0, 0x14, 1, 0"));
    board.ExpectRefused(board.Update(), "(SetupMode)", kErrorBeforeFlash);
    board.ExpectUpdated(board.Update({"-SSB"}), board.image);
}

// -SKIPSBP is for a firmware that has no whole-ROM map, not for one that failed to give it.
TEST(SecureBoot, AFailedMapIsNotTakenForItsAbsence)
{
    UpdateBoard board(kWholeRomMap);
    EnableSecureBoot(board.Keys("fail = 0x1E, 0x24, 1, 0"));
    board.ExpectRefused(board.Update({"-SKIPSBP"}), "(1Eh)", kErrorBeforeFlash);
    board.ExpectUpdated(board.Update({"-SKIPSBP", "-SSB"}), board.image);
}

TEST(SecureData, OnlyTheChosenAreasAreWritten)
{
    const OptionCase written[] = {
        {{"-SPV"}, {kVariables}},
        {{"-SPN"}, {kNvStorage}},
        {{"-SPO", "-SP:16"}, {kOemData, kFactoryCopy}},
        {{"-SPV", "-SP:5"}, {kVariables, kLogo}}, // one byte lies between these two
        {{"-SPV", "-FF"}, {kVariables}},
    };
    for (const OptionCase& c : written) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        // Even a platform that otherwise takes nothing but signed images.
        UpdateBoard board(kLayout);
        EnableSecureBoot(board.Keys(kWholeRomMap).Keys("enable = capsule"));
        const RunResult run = board.Update(c.options);
        board.ExpectUpdated(run, With(board.OldFlash(), board.image, c.spans));
        EXPECT_THAT(run.trace.Values(0x15, "flag"), Each(1));
        EXPECT_THAT(run.trace.Values(0x16, "mode"), ElementsAre(2));
    }
}

TEST(SecureData, WithNoSuchAreaTheRunFails)
{
    UpdateBoard board;
    board.ExpectRefused(board.Update({"-SPV"}), "Platform MAP not found.", kErrorBeforeFlash);
    board.Keys(kWholeRomMap);
    board.ExpectRefused(board.Update({"-SP:33"}), "region type not found", kErrorBeforeFlash);
}

} // namespace
// A map that was read in another layout than the firmware wrote, or a damaged one, names areas
// that are not there and misses those that are.
TEST(KeepRules, AMapThatLeavesThePartIsRefused)
{
    const struct {
        std::string keys;
        Arguments options;
        const char* message;
        bool secureBoot = false;
    } cases[] = {
        // Entries of 14 bytes, read in steps of 9: the second is made of the first one's name and
        // flag, and of the start of the next entry.
        {"move = 2, 0x8000, 32, ABCD\narea = 2, 0x1000, 0x100",
         {},
         "Platform MAP not found.  (12h area 41h at 01444342h+FC100002h lies outside the part: is "
         "this a firmware that needs -RM?)"},
        {"area = 2, 0x1000, 0x100\nmove = 2, 0x8000, 32, ABCD",
         {},
         "Platform MAP not found.  (12h area 00h at 00000000h+FC800002h lies at address 0: is this "
         "a firmware that needs -RM?)"},
        // Entries of 9 bytes, read in steps of 14.
        {"area = 2, 0x1000, 0x100\narea = 5, 0x2000, 0x100",
         {"-RM"},
         "Platform MAP not found.  (12h area 00h at FF000001h+FFFFFFFFh lies partly outside the "
         "part: is this a firmware that needs no -RM?)"},
        {"area = 2, 0x3FF00, 0x200",
         {},
         "Platform MAP not found.  (12h area 02h at FFFFFF00h+200h lies partly outside the part)"},
        {"private = 0x3FF00, 0x200",
         {},
         "Platform MAP not found.  (12h private entry at FFFFFF00h+200h lies partly outside the "
         "part)"},
        {"map = 6, 0x3F000, 0x2000, 0", {}, "Region MAP not found  (1Eh)", true},
        {"map = 2, 0x3F000, 0x2000, 0", {"-SPV"}, "Region MAP not found  (1Eh)"},
        {"region = 1, 0, 0x40001, 1", {}, "Get region map failed.  (17h)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        UpdateBoard board(c.keys);
        if (c.secureBoot)
            EnableSecureBoot(board);
        board.ExpectRefused(board.Update(c.options), c.message, kErrorBeforeFlash);
    }
}

TEST(KeepRules, TheLogSaysWhyAMapIsRefused)
{
    constexpr std::string_view kLine =
        "Platform MAP not found.  (12h area 00h at 00000000h+FC800002h "
        "lies at address 0: is this a firmware that needs -RM?)\n";
    UpdateBoard board("area = 2, 0x1000, 0x100\nmove = 2, 0x8000, 32, ABCD");
    board.ExpectRefused(board.Update({"-DB"}), kLine, kErrorBeforeFlash);
    EXPECT_THAT(board.disk.ReadText("VelmoraFlash.Log"), testing::HasSubstr(kLine));
}

// An entry at address 0, which a part of 256 KB has at offset 40000h, is an empty slot; below the
// part there is nothing to keep.
TEST(KeepRules, AnEntryOutsideThePartKeepsNothing)
{
    const struct {
        std::string keys;
        Arguments options;
        std::vector<Span> kept;
    } cases[] = {
        {"area = 4, 0x40000, 0x1000", {}, {}},
        {"area = 4, 0x40000, 0x1000", {"-PRM"}, {}},
        {"area = 4, 0x50000, 0x1000", {}, {}},
        {"area = 4, 0x50000, 0x1000\narea = 2, 0x1000, 0x100", {}, {{0x1000, 0x100}}},
        {"private = 0x40000, 0x1000\nprivate = 0x2000, 0x10", {}, {{0x2000, 0x10}}},
        {"move = 4, 0x40000, 0x1000, ABCD\narea = 2, 0x1000, 0x100", {"-RM"}, {{0x1000, 0x100}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        UpdateBoard board(c.keys);
        board.ExpectUpdated(board.Update(c.options), With(board.image, board.OldFlash(), c.kept));
    }
}

TEST(KeepRules, AMapThatProtectsTheWholePartIsNoSuccess)
{
    Board board("area = 3, 0, 0x40000");
    board.disk.Write("NEW.FD", MakeRom({.version = "1.01"}));
    const RunResult run = board.Run({"NEW.FD"});
    EXPECT_EQ(run.status, 4) << run;
    EXPECT_TRUE(board.FlashUnchanged());
}

} // namespace support
