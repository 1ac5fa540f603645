// What the firmware decides before an update: passwords, permission, version and the db variable.
#include "scenarios/signed_checks.h"

#include <algorithm>

namespace support {
namespace {

using testing::HasSubstr;
using testing::Not;

constexpr const char* kAskForPassword = "[PasswordCheck]\nPasswordCheckEnable=1\n";

struct PasswordCase {
    const char* keys;
    Arguments options;
    const char* typed;
    size_t tries;
    bool passes;
    const char* text;
};

RunResult TryPasswords(Board& board, const PasswordCase& c)
{
    const RunResult run = Update(board.Keys(c.keys), NewRom(), c.options, c.typed);
    if (c.passes)
        ExpectUpdated(board, run, NewRom());
    else
        ExpectRefused(board, run, kBeforeFlash, c.text);
    EXPECT_THAT(run.out, HasSubstr(c.text));
    EXPECT_THAT(run.out, Not(testing::ContainsRegex("Sesame|guess")));
    return run;
}

TEST(Password, OnlyTheRightOneLetsTheUpdateThrough)
{
    const char* wrong = "Incorrect password.";
    const char* correct = "\nPassword is correct.\n";
    const PasswordCase cases[] = {
        {"", {}, "guess\nSesame\n", 2, true, correct},
        {"", {"-pwd:Sesame"}, "", 1, true, correct},
        {"", {"-q"}, "Sesame\n", 1, true, ""},
        {"password_tries = 0", {}, "guess\nguess\nguess\nguess\nSesame\n", 5, true, correct},
        {"", {}, "guess\nguess\nguess\nSesame\n", 3, false, wrong},
        {"password_tries = 1", {"-pwd:guess"}, "Sesame\n", 1, false, wrong},
        {"password_tries = 0", {"-pwd:guess"}, "Sesame\n", 3, false, wrong},
        {"password_tries = 0", {}, "guess\n", 1, false, wrong},
        {"fail = 0x43, 0xEF, 1, 1", {"-pwd:Sesame"}, "", 0, false, "(43h)"},
        {"fail = 0x43, 0x25, 2, 1", {"-pwd:Sesame"}, "", 1, false, "(43h)"},
    };
    for (const PasswordCase& c : cases) {
        SCOPED_TRACE(&c - cases);
        Board board("password = Sesame");
        board.disk.WriteText("platform.ini", kAskForPassword);
        EXPECT_EQ(TryPasswords(board, c).trace.Count(0x43), 1 + c.tries);
    }
}

TEST(Password, IsNotAskedForWhenTheFirmwareHasNone)
{
    for (const char* vendor : {"vendor = default", "vendor = lunet"}) {
        Board board(vendor);
        board.disk.WriteText("platform.ini", kAskForPassword);
        const RunResult run = Update(board, NewRom());
        ExpectUpdated(board, run, NewRom());
        EXPECT_FALSE(run.Says("password"));
    }
}

TEST(Password, GuardsTheCapsuleToo)
{
    Board board("password = Sesame\nenable = capsule");
    const Bytes image = MakeSecureImage({.bios = NewRom(), .ini = kAskForPassword});
    ExpectRefused(board, Update(board, image, {"-pwd:guess"}), kBeforeFlash, "Incorrect password.");
}

TEST(Password, LunetHasAnInterfaceOfItsOwnAndThreeTries)
{
    const char* givenUp = "Input password 3 times fail.\n";
    const PasswordCase cases[] = {
        {"", {"-pass:Sesame"}, "", 1, true, ""},
        {"", {"-pass:guess"}, "guess\nSesame\n", 3, true, "Password fail! Please input password: "},
        {"password_tries = 0", {"-q"}, "guess\nguess\nguess\nSesame\n", 3, false, givenUp},
        {"password_tries = 1", {}, "guess\nSesame\n", 1, false, givenUp},
        {"", {}, "", 0, false, "Incorrect password."},
    };
    for (const PasswordCase& c : cases) {
        SCOPED_TRACE(&c - cases);
        Board board("password = Sesame\nvendor = lunet");
        const RunResult run = TryPasswords(board, c);
        EXPECT_EQ(std::ranges::count(run.trace.Values(0x40, "sub"), 5u), c.tries);
        EXPECT_EQ(run.trace.Count(0x43), 0u);
    }
}

// A failed question is no answer: the password may well be set.
TEST(Password, LunetRefusesWhenItsInterfaceFailsToSayWhetherOneIsSet)
{
    Board board("password = Sesame\nvendor = lunet\nfail = 0x40, 0x25, 2, 0");
    const RunResult run = Update(board, NewRom());
    ExpectRefused(board, run, kBeforeFlash, "(40h)");
    EXPECT_EQ(run.trace.Count(0x15), 0u);
}

constexpr const char* kAskForPermission = "[CommonFlash]\nErrorMsg0A=Dock %s first\n";

TEST(Permission, ARefusalIsExplainedAndFails)
{
    const std::pair<const char*, const char*> cases[] = {
        {"permit = 0, 0x0A, 0", "Not allow flash.  (Dock %s first)"},
        {"permit = 0, 0, 0", "Not allow flash.  (0x00)"},
        {"permit = 2, 0x14, 0", "Not allow flash.  (0x14)"},
    };
    for (const auto& [keys, text] : cases) {
        Board board(keys);
        board.disk.WriteText("platform.ini", kAskForPermission);
        ExpectRefused(board, Update(board, NewRom()), kBeforeFlash, text);
    }
}

TEST(Permission, MayChooseTheAfterActionAndNeedNotBeAnswered)
{
    const std::pair<const char*, const char*> cases[] = {
        {"permit = 1, 0, 0", "restart"},
        {"permit = 1, 0, 1", "exit"},
        {"permit = 1, 0, 2", "power-off"},
        {"permit = 1, 0, 3", "power-off"},
        {"", "restart"},
    };
    for (const auto& [keys, how] : cases) {
        SCOPED_TRACE(keys);
        Board board("battery = 255");
        board.Keys(keys).disk.WriteText("platform.ini", kAskForPermission);
        const RunResult run = Update(board, NewRom());
        ExpectUpdated(board, run, NewRom(), how);
        EXPECT_THAT(run.trace.Lines(0x44).at(0), HasSubstr("ac=01 dc=00 gauge=00"));
    }
}

// Only a firmware without the question may leave the decision open.
TEST(Permission, AFailedAnswerPermitsNothing)
{
    Board board("battery = 255\nfail = 0x44, 0x25, 1, 0");
    board.disk.WriteText("platform.ini", kAskForPermission);
    ExpectRefused(board, Update(board, NewRom()), kBeforeFlash, "(44h)");
}

TEST(VersionCheckByFirmware, ARefusalIsExplainedAndFails)
{
    Board board("verdict = 0");
    board.disk.WriteText("platform.ini",
                         "[Bios_Version_Check]\nCheckByBios=1\nCheckByBiosErrorMessage=Too old\n");
    const RunResult refused = Update(board, NewRom());
    ExpectRefused(board, refused, kNoCode, "Not allow flash.  (Too old)");
    EXPECT_TRUE(refused.Says("New     BIOS version: 1.01"));
    EXPECT_THAT(refused.trace.Lines(0x45),
                testing::ElementsAre("smi 45 type=04 format=01 size=00000004 status=00"));

    ExpectUpdated(board, Update(board.Keys("verdict = 1"), NewRom()), NewRom());
}

class DbReplacement : public testing::Test {
protected:
    DbReplacement()
    {
        board.disk.WriteText("platform.ini",
                             "[Others]\nUpdateVariableDB=1\nFileNameForUpdateVariableDB=DB.BIN\n");
        board.disk.Write("DB.BIN", replacement);
    }

    static Bytes X509List(std::string_view text, std::optional<uint32_t> size = {})
    {
        const Bytes type = {0xA1, 0x59, 0xC0, 0xA5, 0xE4, 0x94, 0xA7, 0x4A,
                            0x87, 0xB5, 0xAB, 0x15, 0x5C, 0x2B, 0xF0, 0x72};
        return Concat({type, Le32(size.value_or(28 + text.size())), Le32(0), Le32(text.size()),
                       TextBytes(text)});
    }

    Board board;
    const Bytes replacement = RandomBytes(300);
    const Bytes qa = X509List("CN=QA Certificate.");
};

TEST_F(DbReplacement, HappensOnlyForAQaCertificateInAnX509List)
{
    const std::pair<Bytes, bool> cases[] = {
        {Concat({X509List("Retail"), Bytes(3), qa}), true},
        {Concat({X509List("", 0), qa}), true},
        {X509List("QA Certificate.", 0xFFFFFFF0), true},
        {Concat({X509List("Retail"), TextBytes("QA Certificate. outside")}), false},
        {Flipped(qa, 0), false},
        {X509List("Retail", 27), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        const auto& [db, replaced] = c;
        const RunResult run = board.SetVariable("db", kDbGuidText, db).Run({"-sc"});
        EXPECT_EQ(run.status, 0) << run;
        EXPECT_EQ(board.Variable("db", kDbGuidText), replaced ? replacement : db);
        EXPECT_EQ(run.trace.Values(0x01, "attributes"), replaced ? Numbers{0x27} : Numbers{});
    }
}

TEST_F(DbReplacement, AFailureStopsTheUpdate)
{
    const auto expectFailure = [&] {
        ExpectRefused(board, Update(board, NewRom()), kNoCode, "Update Variable \"db\" failed.");
    };
    expectFailure(); // there is no db

    board.SetVariable("db", kDbGuidText, qa).disk.Write("DB.BIN", {});
    expectFailure();
    EXPECT_EQ(board.Variable("db", kDbGuidText), qa);

    board.Keys("fail = 0x01, 0x14, 1, 0").disk.Write("DB.BIN", replacement);
    expectFailure();
}

} // namespace
} // namespace support
