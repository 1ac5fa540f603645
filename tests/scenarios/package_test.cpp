// The single package: the built tool with records appended, run as a program of its own.
#include "scenarios/signed_checks.h"

namespace support {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

constexpr const char* kInvalidPackage = "Invalid Package.";
constexpr const char* kNotExtracted = "Extracting the image in single package failed.";

Bytes Package(const PackageSpec& spec)
{
    return MakePackage(ReadHostFile(ToolPath()), spec);
}

RunResult RunPackage(const Board& board, const Bytes& package, const Arguments& arguments = {},
                     std::string_view name = "UPDATE.EXE")
{
    return board.Run(arguments, {.program = board.disk.WriteProgram(name, package)});
}

// The optimiser is apt to join a tag's bytes into text again, so this takes the optimised tool.
TEST(OptimisedPackage, HoldsNoTagOfItsOwnAndFlashesWithNoOtherFile)
{
    ASSERT_TRUE(std::filesystem::exists(K4R_OPTIMISED_TOOL))
        << "run `make`, or point K4R_OPTIMISED_TOOL at an optimised k4rkvt";
    const Bytes program = ReadHostFile(K4R_OPTIMISED_TOOL);
    const std::string text(program.begin(), program.end());
    for (const char* tag : {"$ROM_P", "$EXT_PACK", "$INI_PACK", "$MSG_PACK"})
        EXPECT_EQ(text.find(tag), std::string::npos) << tag;

    Board board;
    ExpectUpdated(board, RunPackage(board, MakePackage(program, {.images = {{"A.FD", NewRom()}}})),
                  NewRom());
    EXPECT_THAT(board.disk.Files(), ElementsAre("UPDATE.EXE"));
}

TEST(Package, BringsItsOwnCommandSettingsAndMessages)
{
    Board board;
    board.disk.WriteText("platform.ini", "[FlashComplete]\nPause=0\n");
    const RunResult run =
        RunPackage(board, Package({.images = {{"A.FD", NewRom()}},
                                   .command = "-s",
                                   .ini = "[FlashComplete]\r\nPause=1\r\n",
                                   .messages = "[MESSAGE_PAUSE_WARNING]\r\nMessage=Hit a key\r\n",
                                   .withImageList = false}));
    ExpectUpdated(board, run, NewRom(), "power-off");
    EXPECT_THAT(run.out, HasSubstr("Option : -s\n"));
    EXPECT_THAT(run.out, HasSubstr("Hit a key"));
}

TEST(Package, TakesOnlyTheArgumentsThatItAllows)
{
    Board board;
    const Bytes package = Package({.images = {{"A.FD", NewRom()}}, .allowedArguments = "-all -N"});
    for (const std::string argument : {"-al", "-allx", "-s", "OTHER.FD"})
        ExpectRefused(board, RunPackage(board, package, {"-n", argument}), kNoCode,
                      "Invalid command.  (" + argument + ")");
    ExpectUpdated(board, RunPackage(board, package, {"-ALL", "-n"}), NewRom(), "exit");
}

TEST(Package, NeverShowsAPassword)
{
    Board board("password = Sesame");
    const Bytes package = Package({.images = {{"A.FD", NewRom()}},
                                   .command = "-pwd:Sesame -db",
                                   .ini = "[PasswordCheck]\nPasswordCheckEnable=1\n"});
    const RunResult refused = RunPackage(board, package, {"-PASS:Sesame"});
    ExpectRefused(board, refused, kNoCode, "Invalid command.");
    const RunResult run = RunPackage(board, package);
    ExpectUpdated(board, run, NewRom());
    EXPECT_THAT(refused.out + run.out + board.disk.ReadText("VelmoraFlash.Log"),
                Not(HasSubstr("Sesame")));
}

TEST(Package, ARecordThatPointsOutsideTheFileIsRefused)
{
    Board board;
    const Bytes good = Package({.images = {{"A.FD", NewRom()}}});
    const size_t record = OffsetOf(good, "$ROM_PACK");
    for (const Bytes& package :
         {Cut(good, 0, good.size() - 1), Cut(good, 0, record + 12),
          Patched(good, record + 9, Le32(0xFFFFFF00)), Patched(good, record + 13, Le32(~0u))})
        ExpectRefused(board, RunPackage(board, package), kNoCode, kInvalidPackage);
}

TEST(Package, FindsATagThatLiesAcrossTwoChunks)
{
    Bytes program = ReadHostFile(ToolPath());
    program.resize((program.size() / 20_MB + 1) * 20_MB - 4);
    Board board;
    const PackageSpec spec{.images = {{"A.FD", NewRom()}}, .withImageList = false};
    ExpectUpdated(board, RunPackage(board, MakePackage(program, spec)), NewRom());
}

// Three boards' images, of which the rules choose by a port. All would pass the model check.
class SeveralImages : public testing::Test {
protected:
    SeveralImages()
    {
        board.Keys("io = 0x62, 0x0C");
        board.disk.WriteText("BOARD.INI", kImageSettings);
    }

    static Bytes Pack(const Bytes& first, const Bytes& wanted, const std::string& name = "C.FD")
    {
        return Package({.images = {{"A.FD", first}, {"B.FD", first}, {name, wanted}},
                        .allowedArguments = "-ra -df",
                        .ini = "[MULTI_FD]\nFlag=1\nFD#01=IO,62,FF,0A,A.FD,,BOARD.INI\n"
                               "FD#02=IO,62,FF,0C,C.FD,,BOARD.INI\n"});
    }

    Board board{"", MakeRom({.size = 512_KB})};
    const Bytes other = MakeRom({.version = "1.02", .size = 512_KB});
    const Bytes rom = NewRom(512_KB);
};

TEST_F(SeveralImages, TheSelectedOneIsFlashedWithWhatIsCarriedOver)
{
    const Bytes records = MakeSmbiosArea({{1, TextBytes("SERIAL-42")}});
    const Bytes blank = Patched(rom, 0x1000, Patched(Bytes(0x1000, 0xFF), 0, TextBytes("$DMI")));
    board.SetFlash(Patched(WithRangeOf(board.OldFlash(), blank, 0x1000, 0x1000), 0x1000, records));
    const Bytes package = Pack(MakeHdrImage(other), MakeHdrImage(blank, {.extra = Bytes(0x100)}));
    ExpectUpdated(board, RunPackage(board, package, {"-ra"}), Patched(blank, 0x1000, records));
}

TEST_F(SeveralImages, TheSelectedOneIsVerified)
{
    const Bytes damaged = Flipped(MakeHdrImage(rom), 0x1000);
    ExpectRefused(board, RunPackage(board, Pack(MakeHdrImage(other), damaged)), kBeforeFlash,
                  "Checksum error.");
    ExpectUpdated(board, RunPackage(board, Pack(damaged, MakeHdrImage(rom))), rom);
}

TEST_F(SeveralImages, TheSelectedOneGoesToTheOemSecureFlash)
{
    board.Keys("enable = oem-secure");
    ExpectUpdated(board, RunPackage(board, Pack(MakeHdrImage(other), MakeHdrImage(rom))), rom);
    EXPECT_THAT(board.Received("capsule.bin"), SameBytes(MakeHdrImage(rom)));
}

TEST_F(SeveralImages, TheSelectedOneGoesOutAsTheCapsule)
{
    board.Keys("enable = capsule");
    ExpectUpdated(board, RunPackage(board, Pack(Secure(other), Secure(rom))), rom);
    EXPECT_THAT(board.Received("capsule.bin"), SameBytes(Secure(rom)));
}

TEST_F(SeveralImages, NoOtherStandsInForTheSelectedOne)
{
    ExpectRefused(board, RunPackage(board, Pack(other, rom, "c.fd")), kNoCode, kNotExtracted);

    const Bytes good = Pack(other, rom);
    const Bytes outside = Patched(good, OffsetOf(good, "$ROM_P02_") + 13, Le32(1_MB));
    ExpectRefused(board, RunPackage(board, outside), kNoCode, kNotExtracted);

    board.Keys("io = 0x62, 0x0D");
    ExpectRefused(board, RunPackage(board, good), kNoCode, "No match file in Multi-FD.");
}

const Bytes kFirst = RandomBytes(1000, 1);
const Bytes kSecond = RandomBytes(2000, 2);

TEST(ExtractImages, WritesEachOneIntoTheFolder)
{
    const Bytes package = Package({.images = {{"A.FD", kFirst}, {"B.FD", kSecond}}});
    const std::pair<Arguments, std::string> cases[] = {
        {{"-extrfd"}, ""}, {{"/EXTRFD", "OUT"}, "OUT/"}, {{"-extrfd", "C:\\OUT\\"}, "OUT/"}};
    for (const auto& [arguments, folder] : cases) {
        Board board;
        const RunResult run = RunPackage(board, package, arguments);
        EXPECT_EQ(run.status, 0) << run;
        EXPECT_TRUE(run.trace.calls.empty());
        ASSERT_THAT(board.disk.Files(),
                    ElementsAre(folder + "A.FD", folder + "B.FD", "UPDATE.EXE"));
        EXPECT_EQ(board.disk.Read(folder + "A.FD"), kFirst);
        EXPECT_EQ(board.disk.Read(folder + "B.FD"), kSecond);
    }
}

TEST(ExtractImages, WritesNothingWhenANameLeadsOutOfTheFolder)
{
    for (const char* name : {"..\\EVIL.FD", "../EVIL.FD", "\\EVIL.FD", "C:EVIL.FD", ".."}) {
        SCOPED_TRACE(name);
        Board board;
        const Bytes package = Package({.images = {{"A.FD", kFirst}, {name, kSecond}}});
        ExpectFailed(RunPackage(board, package, {"-extrfd", "OUT"}), kNoCode, kInvalidPackage);
        EXPECT_THAT(board.disk.Files(), ElementsAre("UPDATE.EXE"));
    }
}

TEST(ExtractImages, EveryFailureFailsTheRun)
{
    Board board;
    board.disk.WriteText("BLOCKED/B.FD/FILE", "a folder stands in the image's way");
    const Bytes good = Package({.images = {{"A.FD", kFirst}, {"B.FD", kSecond}}});
    const struct {
        Bytes package;
        const char* folder;
        const char* text;
    } cases[] = {
        {good, "NO\\SUCH", "-extrfd failed(mkdir failed)"},
        {good, "BLOCKED", "-extrfd failed(create rom file failed)"},
        {Flipped(good, OffsetOf(good, "$EXT_PACK")), "OUT",
         "-extrfd failed(ext_package signature not found)"},
        {Cut(good, 0, good.size() - 1), "OUT", "-extrfd failed(ext_rom#01 signature not found)"},
        {ReadHostFile(ToolPath()), "OUT", kInvalidPackage},
    };
    for (const auto& c : cases)
        ExpectFailed(RunPackage(board, c.package, {"-extrfd", c.folder}), kNoCode, c.text);
}

TEST(WriteHdrFile, SavesTheImageAsStoredBesideTheProgram)
{
    const Bytes image = MakeHdrImage(NewRom(512_KB), {.extra = Bytes(0x100)});
    const Bytes package = Package({.images = {{"A.FD", image}}, .command = "-writehdrfile"});
    const std::pair<const char*, const char*> names[] = {{"UPDATE.EXE", "UPDATE.hdr"},
                                                         {"V1.0/UPDATE", "V1.0/UPDATE.hdr"}};
    for (const auto& [program, saved] : names) {
        Board board;
        const RunResult run = RunPackage(board, package, {}, program);
        ExpectUpdated(board, run, board.OldFlash(), "exit");
        EXPECT_TRUE(run.Says("File save success!"));
        EXPECT_THAT(board.disk.Read(saved), SameBytes(image));
    }
}

TEST(WriteHdrFile, SavesTheFirstImageWhicheverTheRulesSelect)
{
    Board board;
    const Bytes first = MakeHdrImage(MakeRom({.size = 512_KB}), {.extra = Bytes(0x10)});
    const Bytes package =
        Package({.images = {{"A.FD", first}, {"B.FD", MakeHdrImage(NewRom(512_KB))}},
                 .command = "-writehdrfile",
                 .ini = "[MULTI_FD]\nFlag=1\nFD#01=OS,16,B.FD\n"});
    EXPECT_EQ(RunPackage(board, package).status, 0);
    EXPECT_THAT(board.disk.Read("UPDATE.hdr"), SameBytes(first));
}

TEST(WriteHdrFile, EveryFailureFailsTheRun)
{
    Board board;
    board.disk.WriteText("UPDATE.hdr/FILE", "a folder stands in the file's way");
    const std::pair<Bytes, const char*> cases[] = {
        {NewRom(), "The BIOS in package is not a HDR BIOS."},
        {MakeHdrImage(NewRom(512_KB)), "Save file failed (single package)."}};
    for (const auto& [image, text] : cases) {
        const Bytes package = Package({.images = {{"A.FD", image}}, .command = "-writehdrfile"});
        ExpectRefused(board, RunPackage(board, package), kNoCode, text);
    }
    ExpectRefused(board, Update(board, NewRom(), {"-writehdrfile"}), kBeforeFlash,
                  "-writehdrfile only supported in one package mode.");
}

} // namespace
} // namespace support
