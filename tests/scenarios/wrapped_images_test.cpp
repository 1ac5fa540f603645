// PFAT and HDR images.
#include "scenarios/signed_checks.h"

namespace support {
namespace {

constexpr const char* kInvalidPfat = "PFAT image NOT valid";

TEST(Pfat, SendsScriptDataAndCertificateOfEachBlock)
{
    Board board("enable = pfat");
    const RunResult run = Update(board, MakePfatImage(NewRom()));

    EXPECT_EQ(run.trace.how, "restart") << run;
    EXPECT_THAT(board.Received("data-58.bin"), SameBytes(MakePfatBlocks(NewRom())));
    EXPECT_EQ(run.trace.Values(0x42, "index"), (Numbers{0, 1, 2, 3}));
    EXPECT_EQ(run.trace.Values(0x42, "action"), (Numbers{0xEF, 0xEF, 0xEF, 3}));
    EXPECT_EQ(run.trace.Count(0x15), 0u);
    EXPECT_TRUE(run.Says("PFAT updating     25 % ") && run.Says("PFAT updating    100 % "));
}

TEST(Pfat, TheLastBlockEndsTheRunOnlyWhenNothingFollows)
{
    const std::pair<const char*, uint32_t> cases[] = {
        {"-s", 4}, {"-n", 0}, {"-ec:PART.BIN", 0}, {"-cms:PART.BIN", 0}};
    for (const auto& [option, action] : cases) {
        Board board("enable = pfat");
        board.files.Write("ec.bin", Bytes(64_KB));
        board.files.Write("special.bin", Bytes(64_KB));
        board.disk.Write("PART.BIN", RandomBytes(64_KB));
        const RunResult run = Update(board, MakePfatImage(NewRom()), {option});
        EXPECT_EQ(run.status, 0) << run;
        EXPECT_EQ(run.trace.Values(0x42, "action"), (Numbers{0xEF, 0xEF, 0xEF, action})) << option;
    }
}

TEST(Pfat, WithoutAnOptionTheLastBlockEndsAsTheSettingsSay)
{
    const std::pair<const char*, uint32_t> cases[] = {{"0", 0}, {"1", 4}, {"2", 3}};
    for (const auto& [setting, action] : cases) {
        Board board("enable = pfat");
        board.disk.WriteText("platform.ini", std::string("[FlashComplete]\nAction=") + setting);
        const RunResult run = Update(board, MakePfatImage(NewRom()));
        EXPECT_EQ(run.status, 0) << run;
        EXPECT_EQ(run.trace.Values(0x42, "action"), (Numbers{0xEF, 0xEF, 0xEF, action})) << setting;
    }
}

TEST(Pfat, WithoutSupportTheDataIsWrittenByBlocks)
{
    Board board;
    const RunResult run = Update(board, MakePfatImage(NewRom()));
    ExpectUpdated(board, run, NewRom());
    EXPECT_EQ(run.trace.Count(0x42), 0u);
}

TEST(Pfat, ADamagedImageIsRefusedOnEveryPathBeforeAnythingIsSent)
{
    const Bytes good = MakePfatImage(NewRom());
    const size_t header = OffsetOf(good, "$PFATHDR");
    const size_t certificates = OffsetOf(good, "$PFATCER");
    // Moving a byte within its field leaves the checksum right.
    const Bytes damaged[] = {
        Flipped(good, 100),
        Patched(good, header + 0x0C, Le32(4 << 24)),
        Patched(good, header + 0x10, Le32(32 << 24)),
        Patched(good, header + 0x14, Le32(1 << 24)),
        Patched(good, certificates + 0x10, Le32(48 << 8)),
    };
    for (const Bytes& image : damaged) {
        SCOPED_TRACE(&image - damaged);
        Board board("enable = pfat");
        const RunResult run = Update(board, image);
        ExpectRefused(board, run, kBeforeFlash, kInvalidPfat);
        EXPECT_EQ(run.trace.Count(0x42), 0u);
    }
    Board board("enable = direct");
    ExpectRefused(board, Update(board, damaged[0]), kBeforeFlash, kInvalidPfat);
    ExpectRefused(board, Update(board, damaged[0], {"-df"}), kBeforeFlash, kInvalidPfat);
}

TEST(Pfat, IsSentWholeOrNotAtAll)
{
    Board board("enable = pfat");
    const RunResult refused = Update(board.Keys(kTwoRegions), MakePfatImage(NewRom()), {"-me"});
    ExpectFailed(refused, kBeforeFlash, "This area cannot update.");
    EXPECT_EQ(refused.trace.Count(0x42), 0u);

    const Bytes biosRegion = Cut(NewRom(), 128_KB, 128_KB);
    EXPECT_EQ(Update(board, MakePfatImage(biosRegion)).trace.how, "restart");
    EXPECT_THAT(board.Received("data-58.bin"), SameBytes(MakePfatBlocks(biosRegion)));
}

TEST(Pfat, StopsAtTheFirstBlockThatFails)
{
    constexpr int kWriteExtraDataFail = 7;
    // The first call of 41h is the probe; each block then has two.
    const struct {
        const char* keys;
        int status;
        const char* text;
        size_t writes;
    } cases[] = {
        {"data_capacity = 0x10000", kBeforeFlash, "PFAT interface error", 0},
        {"fail = 0x41, 0x25, 4, 0", kWriteRomFail, "PFAT interface error", 1},
        {"fail = 0x42, 0x25, 2, 0", kWriteExtraDataFail, "PFAT write error", 1 + 5},
        {"fail = 0x41, 0x25, 3, 0", kWriteRomFail, "Extra Data communcation error in SMI", 1},
        {"pfat_status = 2, 2", kWriteRomFail, "PFAT update failed  (0x2)", 2},
        {"pfat_status = 4, 0x1F", kWriteRomFail, "PFAT update failed  (0x1F)", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        Board board("enable = pfat");
        const RunResult run = Update(board.Keys(c.keys), MakePfatImage(NewRom()));
        ExpectFailed(run, c.status, c.text);
        EXPECT_EQ(run.trace.Count(0x42), c.writes);
    }
}

class Hdr : public testing::Test {
protected:
    Board board{"", MakeRom({.size = 512_KB})};
    const Bytes rom = NewRom(512_KB);
};

TEST_F(Hdr, OnlyThePayloadReachesTheFlash)
{
    for (const HdrSpec& spec : {HdrSpec{}, {.bisSize = 0x30}, {.extra = RandomBytes(0x200)}}) {
        board.SetFlash(board.OldFlash());
        ExpectUpdated(board, Update(board, MakeHdrImage(rom, spec)), rom);
    }
}

TEST_F(Hdr, ExtraDataDoesNotShiftTheImageBehindAnEcImage)
{
    const Bytes ec = RandomBytes(512_KB);
    board.files.Write("ec.bin", Bytes(512_KB));
    const Bytes image = MakeHdrImage(Concat({ec, rom}), {.extra = RandomBytes(0x200, 2)});
    ExpectUpdated(board, Update(board, image, {"-ecb"}), rom);
    EXPECT_THAT(board.files.Read("ec.bin"), SameBytes(ec));
}

TEST_F(Hdr, GoesToTheOemSecureFlashWithItsHeader)
{
    const Bytes image = MakeHdrImage(rom);
    ExpectUpdated(board, Update(board.Keys("enable = oem-secure"), image), rom);
    EXPECT_THAT(board.Received("capsule.bin"), SameBytes(image));
}

TEST_F(Hdr, ADamagedImageIsRefused)
{
    const Bytes good = MakeHdrImage(rom, {.bisSize = 0x30});
    const Bytes wrongInnerCrc = Flipped(Cut(good, 0, good.size() - 4), good.size() - 8);
    const char* checksum = "Checksum error.  (RBU image)";
    const char* size = "Size does not match.  (RBU image)";
    const std::pair<Bytes, const char*> cases[] = {
        {Flipped(good, 0x10), checksum},
        {Flipped(good, 0x1000), checksum},
        {Concat({wrongInnerCrc, Le32(JamCrc(wrongInnerCrc))}), checksum},
        {Patched(Cut(good, 0, 0x100), 0x24, Le16(0xFFFF)), size},
        {TextBytes("$RBU\xFF"), size},
    };
    for (const auto& [image, text] : cases)
        ExpectRefused(board, Update(board, image), kBeforeFlash, text);
}

} // namespace
} // namespace support
