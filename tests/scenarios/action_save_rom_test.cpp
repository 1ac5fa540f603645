// Saving the ROM or its BIOS region, where the file that is there may be the only backup.
#include "actions.h"

using namespace support;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace {

class SaveRom : public ActionTest {
protected:
    // Both ways of saving must fail, over an old file and with a new name, and leave no trace.
    void ExpectNothingSaved(std::string_view message, const RunOptions& options = {})
    {
        board.disk.WriteText("OLD.FD", "the only backup");
        for (const char* name : {"OLD.FD", "NEW.FD"}) {
            for (const Arguments& arguments : {Arguments{name, "-G"}, {name, "-G", "-BIOS"}})
                EXPECT_THAT(Fails(arguments, message, options).out, Not(HasSubstr("Complete!")));
        }
        EXPECT_THAT(board.disk.Files(), ElementsAre("OLD.FD"));
        EXPECT_EQ(board.disk.ReadText("OLD.FD"), "the only backup");
    }
};

TEST_F(SaveRom, TheFileEqualsTheFlash)
{
    board.Keys("blocks = 0x1000, 16\nblocks = 0x10000, 3\nregion = 1, 0x10000, 0x30000, 1");
    board.disk.Write("LONGER.FD", RandomBytes(300_KB));
    EXPECT_THAT(Succeeds({"new.fd", "-G"}).out, HasSubstr("Save ROM file NEW.FD Complete!"));
    Succeeds({"LONGER.FD", "-O"});

    EXPECT_THAT(board.disk.Read("NEW.FD"), SameBytes(board.Flash()));
    EXPECT_THAT(board.disk.Read("LONGER.FD"), SameBytes(board.Flash()));
    EXPECT_THAT(board.disk.Files(), ElementsAre("LONGER.FD", "NEW.FD"));
}

TEST_F(SaveRom, ALockedRegionIsSavedAsZerosWithAWarning)
{
    board.Keys("locked = 0x10000, 0x10000");
    EXPECT_THAT(Succeeds({"SAVE.FD", "-G"}).out, HasSubstr("ME is locked."));
    EXPECT_THAT(board.disk.Read("SAVE.FD"),
                SameBytes(Patched(board.Flash(), 0x10000, Bytes(0x10000))));
}

TEST_F(SaveRom, TheBiosRegionNeedNotLieOnBlockBoundaries)
{
    board.Keys("region = 2, 0, 0x11000, 1\nregion = 1, 0x11000, 0x21800, 1");
    EXPECT_THAT(Succeeds({"BIOS.FD", "-G", "-BIOS"}).out,
                HasSubstr("Save BIOS region to file BIOS.FD Complete!"));
    EXPECT_THAT(board.disk.Read("BIOS.FD"), SameBytes(Cut(board.Flash(), 0x11000, 0x21800)));
}

TEST_F(SaveRom, WithoutABiosRegionTheWholeRomIsSaved)
{
    Succeeds({"BIOS.FD", "-G", "-BIOS"});
    EXPECT_THAT(board.disk.Read("BIOS.FD"), SameBytes(board.Flash()));
}

TEST_F(SaveRom, AReadThatFailsHalfWayLosesNothing)
{
    board.Keys("fail = 0x14, 0x24, 3, 0");
    ExpectNothingSaved("Read ROM failed.");
}

TEST_F(SaveRom, AnUnknownFlashPartLosesNothing)
{
    board.Keys("fail = 0x13, 0x23, 1, 0");
    ExpectNothingSaved("Cannot get flash part information.");
}

TEST_F(SaveRom, AFullDiskLosesNothing)
{
    // The shell counts in 512 or 1024 bytes; the ROM fits in neither case.
    ExpectNothingSaved(
        "write failed",
        {.launcher = {"sh", "-c", "trap '' XFSZ; ulimit -f 100; exec \"$@\"", "sh"}});
}

TEST_F(SaveRom, NeedsAFileThatCanBeCreated)
{
    Fails({"NONE\\SAVE.FD", "-G"}, "Open file failed.");
    Fails({"-G"}, "Open file failed.");
    EXPECT_THAT(board.disk.Files(), ElementsAre());
}

} // namespace
