// The actions that move other data: customize data, the HDCP key and the CMOS contents.
#include "actions.h"

using namespace support;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace {

using CustomizeData = ActionTest;

TEST_F(CustomizeData, EveryFormatArrivesUnderItsType)
{
    const Bytes file = RandomBytes(130_KB);
    board.disk.Write("logo.bin", file);
    const RunResult run =
        Succeeds({"-edt4f:logo.bin", "-edt5s:Ab", "-edt9w:1234", "-EDTCDW:0x89ABCDEF"});

    EXPECT_THAT(run.out, HasSubstr("Update complete!"));
    EXPECT_THAT(board.Received("data-04.bin"), SameBytes(file));
    EXPECT_EQ(board.Received("data-05.bin"), (Bytes{'A', 0, 'b', 0}));
    EXPECT_EQ(board.Received("data-09.bin"), (Bytes{0x34, 0x12}));
    EXPECT_EQ(board.Received("data-0C.bin"), (Bytes{0xEF, 0xCD, 0xAB, 0x89}));
    EXPECT_THAT(run.trace.Values(0x42, "size"), ElementsAre(64_KB, 64_KB, 2_KB, 4, 2, 4));
    EXPECT_THAT(run.trace.Values(0x42, "action"), ElementsAre(0xEF, 0xEF, 0, 0, 0, 0));
}

TEST_F(CustomizeData, TheLargestFileArrivesWhole)
{
    const Bytes file = RandomBytes(255 * 64_KB);
    board.disk.Write("data.bin", file);
    const RunResult run = Succeeds({"-edt4f:data.bin"});
    EXPECT_TRUE(board.Received("data-04.bin") == file);
    ASSERT_EQ(run.trace.Count(0x42), 255U);
    EXPECT_EQ(run.trace.Calls(0x42).back()["action"], 0U);
}

TEST_F(CustomizeData, NothingIsSentWhenOneItemCannotBe)
{
    board.disk.Write("empty.bin", {});
    board.disk.Write("large.bin", Bytes(255 * 64_KB + 1));
    const std::pair<const char*, const char*> cases[] = {
        {"-edt5f:empty.bin", "File size is 0"},
        {"-edt5s:", "File size is 0"},
        {"-edt5f:large.bin", "less than 0xFF0000 bytes. This file is 0xFF0001"},
        {"-edt5f:none.bin", "Open file failed."},
    };
    for (const auto& [option, message] : cases) {
        const RunResult run = Fails({"-edt4w:1", option}, message);
        EXPECT_THAT(run.out, HasSubstr("Update data failed"));
        EXPECT_EQ(run.trace.Count(0x41) + run.trace.Count(0x42), 0U) << option;
    }
}

TEST_F(CustomizeData, StopsAtWhatTheFirmwareRefuses)
{
    board.Keys("data_refused = 5\nfail = 0x42, 0x25, 2, 0");
    EXPECT_EQ(Fails({"-edt5w:1", "-edt6w:2"}, "Type not support").trace.Count(0x42), 0U);

    board.disk.Write("data.bin", RandomBytes(130_KB));
    const RunResult run = Fails({"-edt4f:data.bin"}, "(42h)");
    EXPECT_THAT(run.trace.Values(0x42, "index"), ElementsAre(0, 1, 1, 1, 1, 1));
    EXPECT_THAT(run.out, Not(HasSubstr("complete!")));
}

class HdcpKey : public ActionTest {
protected:
    HdcpKey()
    {
        board.files.Write("hdcp.bin", oldKey);
        board.disk.Write("KEY.BIN", key);
    }

    const Bytes oldKey = RandomBytes(446, 1);
    const Bytes key = RandomBytes(446, 2);
};

TEST_F(HdcpKey, IsWrittenAndReadBack)
{
    board.disk.Write("LONG.BIN", Concat({key, TextBytes("ignored")}));
    EXPECT_THAT(Succeeds({"LONG.BIN", "-WH"}).out, HasSubstr("Write HDCP key success"));
    EXPECT_EQ(board.files.Read("hdcp.bin"), key);

    EXPECT_THAT(Succeeds({"BACK.BIN", "-RH"}).out, HasSubstr("Save HDCP key success!"));
    EXPECT_EQ(board.disk.Read("BACK.BIN"), key);
}

TEST_F(HdcpKey, ABadFileIsRefusedBeforeAnyWrite)
{
    board.disk.Write("SHORT.BIN", Cut(key, 0, 445));
    Fails({"SHORT.BIN", "-WH"}, "Size does not match.");
    Fails({"NONE.BIN", "-WH"}, "Open file failed.");
    Fails({"-WH"}, "Bad HDCP file name");
    Fails({"-RH"}, "Bad HDCP file name");
    EXPECT_EQ(board.files.Read("hdcp.bin"), oldKey);
}

TEST_F(HdcpKey, AWriteThatDidNotHappenIsNoSuccess)
{
    // The first call answers success and stores nothing.
    board.Keys("fail = 0x51, 0, 1, 1");
    EXPECT_THAT(Fails({"KEY.BIN", "-WH"}, "Verify HDCP key fail").out,
                Not(HasSubstr("key success")));
}

TEST_F(HdcpKey, FailuresAreReportedAndSpareTheFile)
{
    MakeFullFile("FULL.BIN");
    EXPECT_THAT(Fails({"FULL.BIN", "-RH"}, "write failed").out, Not(HasSubstr("key success")));

    board.Keys("fail = 0x53, 1, 1, 0");
    Fails({"KEY.BIN", "-RH"}, "(53h)");
    EXPECT_EQ(board.disk.Read("KEY.BIN"), key);
    Fails({"KEY.BIN", "-WH"}, "(53h)");

    board.Keys("fail = 0x51, 1, 1, 0");
    EXPECT_THAT(Fails({"KEY.BIN", "-WH"}, "(WriteHdcpKey)").out, Not(HasSubstr("(53h)")));
}

using Cmos = ActionTest;

TEST_F(Cmos, IsRestoredAndDumpedWithoutTheFirmware)
{
    const Bytes contents = RandomBytes(256);
    board.disk.Write("IN.BIN", contents);
    const RunResult restore = Succeeds({"IN.BIN", "-CW"});
    EXPECT_THAT(restore.out, HasSubstr("Write CMOS data success"));
    EXPECT_THAT(restore.trace.Functions(), ElementsAre());
    EXPECT_THAT(board.files.Read("cmos.bin"), SameBytes(contents));

    // With both options, the read wins.
    board.disk.Write("OUT.BIN", Bytes(300));
    EXPECT_THAT(Succeeds({"OUT.BIN", "-CW", "-CR"}).out, HasSubstr("Read CMOS data success"));
    EXPECT_THAT(board.disk.Read("OUT.BIN"), SameBytes(contents));
}

TEST_F(Cmos, ABadFileFailsTheRunAndChangesNothing)
{
    const Bytes contents = RandomBytes(256);
    board.files.Write("cmos.bin", contents);
    board.disk.Write("SHORT.BIN", Bytes(255, 0x55));
    MakeFullFile("FULL.BIN");
    const std::pair<Arguments, const char*> cases[] = {
        {{"SHORT.BIN", "-CW"}, "Size does not match."},
        {{"NONE.BIN", "-CW"}, "Open file failed."},
        {{"FULL.BIN", "-CR"}, "write failed"},
        {{"-CR"}, "Please enter the file name."},
    };
    for (const auto& [arguments, message] : cases)
        EXPECT_THAT(Fails(arguments, message).out, Not(HasSubstr("data success")));
    EXPECT_EQ(board.files.Read("cmos.bin"), contents);
}

TEST_F(Cmos, AClearEndsTheRunUnlessItIsToFollowTheUpdate)
{
    const Bytes image = MakeRom({.version = "1.01"});
    board.disk.Write("NEW.FD", image);
    const RunResult alone = Succeeds({"NEW.FD", "-C"});
    EXPECT_THAT(alone.out, HasSubstr("Clear CMOS done."));
    EXPECT_THAT(alone.trace.Values(0x16, "cmos"), ElementsAre(1, 0));

    const RunResult after = board.Run({"NEW.FD", "-CM"});
    EXPECT_THAT(after.trace.Values(0x16, "cmos"), ElementsAre(1));
    EXPECT_THAT(board.Flash(), SameBytes(image));
}

TEST_F(Cmos, ARefusedClearIsAFailure)
{
    board.Keys("fail = 0x16, 1, 1, 0");
    EXPECT_THAT(Fails({"-C"}, "(16h)").out, Not(HasSubstr("Clear CMOS done.")));
}

} // namespace
