// Reading, writing and erasing firmware variables.
#include "actions.h"

using namespace support;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace {

const std::string kPostGuid = "2e419023-259b-4440-bc3d-bd9ea1e1bfda";
const std::string kOwnGuid = "01234567-89ab-cdef-0123-456789abcdef";

using Variables = ActionTest;

Bytes Terminated(std::string_view text)
{
    return FieldBytes(text, text.size() + 1);
}

TEST_F(Variables, WhatIsWrittenIsStoredAndReadBack)
{
    const std::string longest(63, 'v');
    const struct {
        std::string name;
        std::string option;
        std::string_view guid;
        Bytes stored;
        std::string shown;
    } cases[] = {
        {"SystemSerialNumber", "-WV:Ab%s12", kDefaultGuidText, Terminated("Ab%s12"), "Ab%s12"},
        {"SystemProductName", "-WV:\"a b\"", kDefaultGuidText, Terminated("a b"), "a b"},
        {"Version", "-WV:" + longest, kPostGuid, Terminated(longest), longest},
        {"Setup", "-WU:AB", kSetupGuidText, {0x41, 0, 0x42, 0, 0, 0}, "AB"},
        {"Uuid",
         "-WV:000102030405060708090a0B0C0D0EA5",
         kDefaultGuidText,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xA5},
         "0123456789ABCDEA5"},
    };
    for (const auto& [name, option, guid, stored, shown] : cases) {
        const RunResult write = Succeeds({name, option});
        EXPECT_THAT(write.out, HasSubstr("Variable name: " + name + "\nVariable write data: "));
        EXPECT_THAT(write.out, Not(HasSubstr("Warning")));
        EXPECT_THAT(write.trace.Values(0x01, "attributes"), ElementsAre(0));
        EXPECT_EQ(board.Variable(name, guid), stored) << name;
        EXPECT_THAT(Succeeds({name, "-RV"}).out,
                    HasSubstr("Variable name: " + name + "\nVariable read data: " + shown + "\n"));
    }
}

TEST_F(Variables, AnUnknownNameTakesTheDefaultGuidOrTheOneGiven)
{
    EXPECT_THAT(Succeeds({"setup", "-WV:one"}).out,
                HasSubstr("Warning: setup GUID not found. Use default "
                          "E656EF12-1AE1-41B6-8402-839BA59C58E1\n"));
    EXPECT_THAT(Succeeds({"setup", "-WV:two", "-GU:" + kOwnGuid}).out, Not(HasSubstr("Warning")));
    EXPECT_EQ(board.Variable("setup", kDefaultGuidText), Terminated("one"));
    EXPECT_EQ(board.Variable("setup", kOwnGuid), Terminated("two"));
    EXPECT_THAT(Succeeds({"setup", "-RV", "-LG:" + kOwnGuid}).out, HasSubstr("read data: two\n"));
    EXPECT_THAT(Succeeds({"setup", "-RV", "-Q"}).out, Not(HasSubstr("setup")));
}

TEST_F(Variables, TheNumbersOfAGuidTextNeedNotHaveAllTheirDigits)
{
    const std::string option = "-LG:1234-5678-9ABC-DEF0-123456789ABC";
    EXPECT_THAT(Succeeds({"setup", "-WV:three", option}).out, Not(HasSubstr("Warning")));
    EXPECT_EQ(board.Variable("setup", "00001234-5678-9abc-def0-123456789abc"), Terminated("three"));
    EXPECT_THAT(Succeeds({"setup", "-RV", option}).out, HasSubstr("read data: three\n"));
}

TEST_F(Variables, ABinaryValueOfTheLargestSizeMakesTheRoundTrip)
{
    const Bytes value = Patched(RandomBytes(8192), 4, {0, '\r', '\n', 0x1A});
    board.disk.Write("in.bin", value);
    Succeeds({"Setup", "-WB:in.bin"});
    EXPECT_EQ(board.Variable("Setup", kSetupGuidText), value);

    // Firmware tells the length with "buffer too small" or with success.
    for (const char* keys : {"short_read = 2", "short_read = 0"}) {
        board.Keys(keys).disk.WriteText("out.bin", "old");
        Succeeds({"Setup", "-RB:out.bin"});
        EXPECT_THAT(board.disk.Read("out.bin"), SameBytes(value)) << keys;
    }
}

TEST_F(Variables, ABadRequestNeverReachesTheFirmware)
{
    board.disk.Write("empty.bin", {});
    board.disk.Write("large.bin", Bytes(8193));
    const std::pair<Arguments, const char*> cases[] = {
        {{"Setup", "-WB:empty.bin"}, "File size is 0"},
        {{"Setup", "-WB:large.bin"}, "less than 0x2000 bytes. This file is 0x2001"},
        {{"Setup", "-WB:none.bin"}, "Open file failed."},
        {{"Setup", "-WV:"}, "Bad variable data"},
        {{"Setup", "-WU:"}, "Bad variable data"},
        {{"Setup", "-WV:x", "-GU:1234"}, "GUID argument format incorrect."},
        {{"Version", "-WV:" + std::string(64, 'v')}, "must smaller than 40."},
        {{"Uuid", "-WU:000102030405060708090A0B0C0D0E0F"}, "Uuid must use with /WV"},
        {{"Uuid", "-WV:000102030405060708090A0B0C0D0E0"}, "Uuid data length must be 32"},
        {{"Uuid", "-WV:000102030405060708090A0B0C0D0E0X"}, "Uuid data length must be 32"},
        {{"-WV:x"}, "Bad variable name"},
        {{"-RV"}, "Bad variable name"},
        {{"-EV"}, "Bad variable name"},
    };
    for (const auto& [arguments, message] : cases) {
        const RunResult run = Fails(arguments, message);
        EXPECT_EQ(run.trace.Count(0x00) + run.trace.Count(0x01), 0U) << run;
    }
}

TEST_F(Variables, ARefusedWriteIsTriedAgainAndThenReported)
{
    board.Keys("fail = 1, 0x14, 1, 0");
    const RunResult run = Fails({"Setup", "-WV:x"}, "(01h)");
    EXPECT_EQ(run.trace.Count(0x01), 5U);
    EXPECT_THAT(run.out, Not(HasSubstr("Variable write data")));
}

TEST_F(Variables, AFailedReadOrSaveLeavesTheFilesAsTheyWere)
{
    board.disk.WriteText("old.bin", "the only backup");
    Fails({"Setup", "-RB:old.bin"}, "QIVA: Variable not found.");
    board.SetVariable("Setup", kSetupGuidText, Bytes(8193));
    Fails({"Setup", "-RB:new.bin"}, "(00h)");
    EXPECT_THAT(board.disk.Files(), ElementsAre("old.bin"));
    EXPECT_EQ(board.disk.ReadText("old.bin"), "the only backup");

    board.SetVariable("Setup", kSetupGuidText, {1, 2, 3});
    MakeFullFile("full.bin");
    Fails({"Setup", "-RB:full.bin"}, "write failed");
}

TEST_F(Variables, AreErasedUnderTheirOwnGuidOrTheOneGiven)
{
    board.SetVariable("Setup", kSetupGuidText, {1}).SetVariable("Setup", kOwnGuid, {2});
    EXPECT_THAT(Succeeds({"Setup", "-EVG:" + kOwnGuid}).out,
                HasSubstr("Variable name: Setup\nVariable is erased\n"));
    EXPECT_FALSE(board.Variable("Setup", kOwnGuid));
    EXPECT_TRUE(board.Variable("Setup", kSetupGuidText));

    Succeeds({"Setup", "-EV"});
    EXPECT_FALSE(board.Variable("Setup", kSetupGuidText));
    EXPECT_THAT(Fails({"Setup", "-EV"}, "(01h)").out, Not(HasSubstr("is erased")));
}

class EraseList : public ActionTest {
protected:
    EraseList() { board.disk.Write("NEW.FD", image); }

    const Bytes image = MakeRom({.version = "1.01"});
};

TEST_F(EraseList, GoesOnPastNamesThatCannotBeErased)
{
    board.SetVariable("Own", kOwnGuid, {1})
        .SetVariable("Setup", kDefaultGuidText, {2})
        .SetVariable("Setup", kSetupGuidText, {3})
        .SetVariable("Uuid", kDefaultGuidText, Bytes(16))
        .SetVariable("Typo", kDefaultGuidText, {4});
    board.disk.WriteText("list.txt", "Absent\r\nTypo,1234\r\nOwn," + kOwnGuid +
                                         ",a remark\r\n\r\nUuid\nSetup\x1A");
    const RunResult run = board.Run({"NEW.FD", "-FILE:list.txt"});

    EXPECT_THAT(run.out, HasSubstr("Erase failed  (Absent)"));
    EXPECT_THAT(run.out, HasSubstr("Erase failed  (Typo)"));
    EXPECT_THAT(run.out, HasSubstr("Erase Own was successful.\n"));
    EXPECT_THAT(run.out, HasSubstr("Warning: Setup GUID not found."));
    EXPECT_THAT(run.out, HasSubstr("Erase Setup is success.\n"));
    EXPECT_FALSE(board.Variable("Own", kOwnGuid));
    EXPECT_FALSE(board.Variable("Uuid", kDefaultGuidText));
    EXPECT_FALSE(board.Variable("Setup", kDefaultGuidText));
    EXPECT_TRUE(board.Variable("Setup", kSetupGuidText));
    EXPECT_TRUE(board.Variable("Typo", kDefaultGuidText));
    EXPECT_THAT(board.Flash(), SameBytes(image)) << run;
}

TEST_F(EraseList, TheUpdateThatFollowsStillKeepsTheSecureBootStorage)
{
    board.Keys("map = 6, 0x10000, 0x10000, 0")
        .SetVariable("SetupMode", kGlobalGuidText, {0})
        .SetVariable("Own", kOwnGuid, {1});
    board.disk.WriteText("list.txt", "Own," + kOwnGuid + "\r\n");
    const RunResult run = board.Run({"NEW.FD", "-FILE:list.txt"});

    EXPECT_EQ(run.trace.how, "restart") << run;
    EXPECT_FALSE(board.Variable("Own", kOwnGuid));
    EXPECT_THAT(board.Flash(), SameBytes(WithRangeOf(image, board.OldFlash(), 0x10000, 0x10000)));
}

TEST_F(EraseList, LeavesTheValuesOfACompareAlone)
{
    board.SetFlash(Patched(MakeRom(), 0, Bytes(176, 0x11))).Keys("area = 10, 0, 0x1000");
    board.SetVariable("Own", kOwnGuid, {1});
    board.disk.WriteText("list.txt", "Own," + kOwnGuid);
    const RunResult run =
        Succeeds({"-FILE:list.txt", "-GU:" + std::string(16, '1'), "-UU:" + std::string(32, '1')});
    EXPECT_THAT(run.out, HasSubstr("Compare GUID O.K"));
    EXPECT_THAT(run.out, HasSubstr("Compare UUID O.K"));
    EXPECT_FALSE(board.Variable("Own", kOwnGuid));
}

TEST_F(EraseList, AMissingListStopsTheRunAndAnEmptyOneDoesNot)
{
    Fails({"NEW.FD", "-FILE:list.txt"}, "Open file failed.  (path=\"list.txt\")");

    board.disk.WriteText("list.txt", "");
    const RunResult run = board.Run({"NEW.FD", "-FILE:list.txt"});
    EXPECT_THAT(board.Flash(), SameBytes(image)) << run;
}

} // namespace
