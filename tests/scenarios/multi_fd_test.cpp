// One folder that serves several boards.
#include "support/board.h"

using namespace support;
using testing::HasSubstr;
using testing::Not;

namespace {

// A.FD and B.FD are different images. A.INI powers the board off after the update and B.INI
// returns to DOS, whereas the default is a restart.
class Folder {
public:
    Folder(std::string_view keys, const std::vector<std::string>& rules) : board(keys)
    {
        std::string ini = "[MULTI_FD]\nFlag=1\n";
        for (size_t i = 0; i < rules.size(); ++i)
            ini += "FD#0" + std::to_string(i + 1) + "=" + rules[i] + "\n";
        board.disk.WriteText("platform.ini", ini);
        board.disk.Write("A.FD", imageA);
        board.disk.Write("B.FD", imageB);
        board.disk.WriteText("A.INI", "[FlashComplete]\nAction=1\n");
        board.disk.WriteText("B.INI", "[FlashComplete]\nAction=0\n");
    }

    void ExpectUpdate(const Bytes& image, std::string_view ending,
                      const std::vector<std::string>& arguments = {}) const
    {
        const RunResult run = board.Run(arguments);
        EXPECT_THAT(board.Flash(), SameBytes(image)) << run;
        EXPECT_EQ(run.trace.how, ending) << run;
    }

    void ExpectNoMatch() const
    {
        const RunResult run = board.Run({"A.FD"});
        EXPECT_EQ(run.status, 1) << run;
        EXPECT_THAT(run.out, HasSubstr("No match file in Multi-FD."));
        EXPECT_THAT(run.out, Not(HasSubstr("A.INI")));
        EXPECT_TRUE(board.FlashUnchanged());
    }

    Board board;
    const Bytes imageA = MakeRom({.version = "1.01"});
    const Bytes imageB = MakeRom({.version = "1.02"});
};

TEST(MultiFd, EachKindOfRulePicksItsFilesOnlyOnItsOwnBoard)
{
    const std::string port = "io = 0x90, 0x55\n";
    const std::string pci = "pci = 1, 0x1F, 2, 0x2C, 0xABCD1234\n";
    const struct {
        std::string condition;
        std::string matching;
        std::string other;
    } cases[] = {
        {"IO,90,0F,05", port, "io = 0x90, 0x56"},
        {"io, 90,FFFF,1255", port + "io = 0x91, 0x12", port},
        {"IO,90,FF0000FF,XX000055", port, port + "io = 0x93, 0xFE"},
        {"PCI,1,1F,2,2C,FFFF0000,ABCD0000", pci, "pci = 1, 0x1F, 3, 0x2C, 0xABCD1234"},
        {"ID,sample", "", "model = SAMPLE2"},
        {"Memory,FED00000,FF00FF,340078", "dword = 0xFED00000, 0x12345678",
         "dword = 0xFED00000, 0x12355678"},
        {"MPCIIO,2,IO-90-FF-55,PCI-1-1F-2-2C-FFFF-1234", port + pci, port},
    };
    for (const auto& [condition, matching, other] : cases) {
        SCOPED_TRACE(condition);
        const Folder folder(matching, {"OS,32,B.FD,,B.INI", condition + ",A.FD,,A.INI"});
        folder.ExpectUpdate(folder.imageA, "power-off");
        Folder(other, {condition + ",A.FD,,A.INI"}).ExpectNoMatch();
    }
}

TEST(MultiFd, AMalformedRuleNeverMatches)
{
    // Each would hold if its fault were overlooked.
    const Folder folder("io = 0x90, 0x55\npci = 0, 0x1F, 0, 0, 0x1234",
                        {"IO,90,0FF,55,A.FD,,A.INI", "IO,00090,FF,55,A.FD,,A.INI", "IO,90,,,A.FD",
                         "PCI,0, 1F,0,0,FFFF,1234,A.FD,,A.INI", "MPCIIO,0,A.FD,,A.INI",
                         "MPCIIO,2,IO-90-FF-55,A.FD,,A.INI", "MPCIIO,1,OS-16,A.FD,,A.INI",
                         "IOX,90,FF,55,A.FD,,A.INI", "MEMORY,000000000,0,0,A.FD,,A.INI"});
    folder.ExpectNoMatch();
}

TEST(MultiFd, TheFirstMatchWinsOverLaterRulesAndTheArgument)
{
    const Folder folder("", {"", "\"OS,16,B.FD,reserved,B.INI\"", "OS,16,A.FD,,A.INI"});
    folder.ExpectUpdate(folder.imageB, "exit", {"A.FD"});
}

TEST(MultiFd, ARuleWithoutASettingsFileStillNamesTheImage)
{
    const Folder folder("", {"OS,16,B.FD"});
    folder.ExpectUpdate(folder.imageB, "restart");
}

TEST(MultiFd, ANameHasAtMost31Characters)
{
    const std::string longest(31, 'N');
    const Folder folder("", {"OS,16,N" + longest, "OS,16," + longest});
    folder.board.disk.Write("N" + longest, folder.imageA);
    folder.board.disk.Write(longest, folder.imageB);
    folder.ExpectUpdate(folder.imageB, "restart");
}

TEST(MultiFd, AMissingSettingsFileStopsTheRun)
{
    const Folder folder("", {"OS,16,A.FD,,NONE.INI"});
    const RunResult run = folder.board.Run({});
    EXPECT_EQ(run.status, 1) << run;
    EXPECT_THAT(run.out, HasSubstr("Open file failed. (path=\"NONE.INI\")"));
    EXPECT_TRUE(folder.board.FlashUnchanged());
}

const std::vector<std::string> kIdThenAnyBoard = {"ID,SAMPLE,A.FD,,A.INI", "OS,16,B.FD,,B.INI"};

TEST(MultiFd, AnIdRuleFindsAnUnusualCommandPortFirst)
{
    const Folder folder("smi = 0x4B2, 0xE9", kIdThenAnyBoard);
    folder.ExpectUpdate(folder.imageA, "power-off");
}

TEST(MultiFd, AnIdRuleAsksTheFirmwareEvenForAForcedUpdate)
{
    const Folder folder("", kIdThenAnyBoard);
    folder.ExpectUpdate(folder.imageA, "power-off", {"-FF"});
}

TEST(MultiFd, AnIdRuleDoesNotMatchWhenDiscoveryFails)
{
    Folder folder("", kIdThenAnyBoard);
    folder.board.SetMemory(0xF0000, Bytes(16));
    const RunResult run = folder.board.Run({"CMOS.BIN", "-CR"});
    EXPECT_EQ(run.status, 0) << run;
    EXPECT_THAT(run.out, HasSubstr("B.INI"));
    EXPECT_TRUE(run.trace.calls.empty()) << run;
}

} // namespace
