// Images that the firmware takes whole: secure capsule, OEM secure flash and direct flash.
#include "scenarios/signed_checks.h"

namespace support {
namespace {

constexpr const char* kBadSignature = "ROM file digital signature failed authentication.";
constexpr const char* kCannotUpdate = "This area cannot update.";
constexpr const char* kSecureOnly = "It only supports to flash secure BIOS on current platform.";
constexpr const char* kHdrChecksum = "Checksum error.  (RBU image)";

// In an HDR image of 512 KB, with one byte of its padding changed after the CRCs were taken.
Bytes DamagedHdr(const Bytes& payload)
{
    return Flipped(MakeHdrImage(Concat({payload, Bytes(512_KB - payload.size())})),
                   0x20 + 512_KB - 1);
}

TEST(Capsule, HandsOverTheWholeFileAndWritesNothingItself)
{
    Board board("enable = capsule");
    const Bytes image = Secure(NewRom());
    const RunResult run = Update(board, image);

    ExpectUpdated(board, run, NewRom());
    EXPECT_THAT(board.Received("capsule.bin"), SameBytes(image));
    EXPECT_EQ(run.trace.Values(0x48, "blocks"), (Numbers{0, 5}));
    EXPECT_EQ(run.trace.Count(0x15), 0u);
}

TEST(Capsule, EndsWithTheActionOfTheFirmwareUnlessOverridden)
{
    const struct {
        const char* keys;
        Arguments options;
        Numbers completions;
        const char* how;
    } cases[] = {
        {"after_flash = 2", {}, {1}, "power-off"},     {"after_flash = 7", {}, {2}, "restart"},
        {"after_flash = 3", {}, {0, 2}, "restart"},    {"after_flash = 2", {"-r"}, {2}, "restart"},
        {"after_flash = 1", {"-s"}, {1}, "power-off"}, {"after_flash = 1", {"-n"}, {0, 0}, "exit"},
        {"capsule_via = both", {}, {2}, "restart"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys + testing::PrintToString(c.options));
        Board board("enable = capsule");
        const RunResult run = Update(board.Keys(c.keys), Secure(NewRom()), c.options);
        ExpectUpdated(board, run, NewRom(), c.how);
        EXPECT_EQ(run.trace.Values(0x16, "action"), c.completions);
    }
}

TEST(Capsule, LeavesOptionsAndSettingsInVariables)
{
    Board board("enable = capsule");
    const std::string ini = "lost\n[Version]\nA=1\n;note\n[MyKeys]\r\nKey=x\r\n;[Hidden]\n"
                            "[passwordcheck]\nB=2\n[VersionX]\nC=3";
    const RunResult run = Update(board, MakeSecureImage({.bios = NewRom(), .ini = ini}),
                                 {"-forceit", "-nopause", "-ret2dos"});

    ExpectUpdated(board, run, NewRom());
    EXPECT_EQ(board.Variable("FlashINISettings", kSecureFlashGuidText),
              TextBytes("[MYKEYS]\r\nKEY=X\r\n[VERSIONX]\nC=3"));
    EXPECT_EQ(board.Variable("KeshCommandData", kSecureFlashGuidText),
              (Bytes{1, 0, 1, 0, 1, 0, 0, 0, 0}));
}

TEST(Capsule, TakesTheSettingsOfTheImageOnlyWhenTheDiskHasNone)
{
    const Bytes image = MakeSecureImage(
        {.bios = NewRom(),
         .ini = "[FlashSecureBiosOverride]\nEnableFlashSecureBiosOverride=1\nAction=2\n"});
    Board bare("enable = capsule");
    ExpectUpdated(bare, Update(bare, image), NewRom(), "power-off");

    Board configured("enable = capsule");
    configured.disk.WriteText("platform.ini", kImageSettings);
    ExpectUpdated(configured, Update(configured, image), NewRom(), "restart");
}

TEST(Capsule, EveryRefusalLeavesTheFlashAloneAndFails)
{
    const Bytes good = Secure(NewRom());
    const Bytes viaEsp = MakeSecureImage({.bios = NewRom(), .ini = "[SecureUpdate]\nviaESP=1\n"});
    const struct {
        const char* keys;
        Bytes image;
        int status;
        const char* text;
        Arguments options;
    } cases[] = {
        {"signature = bad", good, kWriteRomFail, "Current BIOS does not support Secure Flash"},
        {"", NewRom(), kBeforeFlash, kSecureOnly},
        {"vendor = arvo", NewRom(), kBeforeFlash, "Please update to the same type of BIOS (v2.x)"},
        {"", viaEsp, kBeforeFlash, "not support passing capsule via ESP."},
        {"capsule_via = esp", good, kBeforeFlash, "not support passing capsule via Memory."},
        {"capsule_via = esp", viaEsp, kWriteRomFail, "Write Buffer to ESP failed.  (48h)"},
        {"dpmi_fail = block, 3, 0", good, kWriteRomFail, "Allocate Physical Memory failed.  (48h)"},
        {"", MakeSecureImage({.bios = NewRom()}), kNoCode, "Prepare secure ini fail."},
        {"", MakeSecureImage({.bios = NewRom(), .ini = kImageSettings, .driver = ""}), kNoCode,
         "signed by older version"},
        // That refusal comes before the CRC of an HDR image is looked at.
        {"", DamagedHdr(MakeSecureImage({.bios = NewRom(), .ini = kImageSettings, .driver = ""})),
         kNoCode, "signed by older version"},
        {"", DamagedHdr(good), kBeforeFlash, kHdrChecksum},
        {"", Cut(good, 0, good.size() - 1), kBeforeFlash, "Size does not match."},
        {"", Secure(MakeRom({.model = "OTHER", .version = "1.01"})), kBeforeFlash,
         "does not match this platform."},
        {"",
         Concat({good, Bytes(260_KB - good.size())}),
         kBeforeFlash,
         kCannotUpdate,
         {"-e:0,10000,FFFC0000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Board board("enable = capsule");
        ExpectRefused(board, Update(board.Keys(c.keys), c.image, c.options), c.status, c.text);
        EXPECT_FALSE(board.Variable("FlashINISettings", kSecureFlashGuidText));
    }
}

TEST(Capsule, TriesFourTimesToPlaceAPiece)
{
    Board board("enable = capsule\ndpmi_fail = block, 3, 3");
    ExpectUpdated(board, Update(board, Secure(NewRom())), NewRom());

    Board worse("enable = capsule\ndpmi_fail = block, 3, 4");
    ExpectRefused(worse, Update(worse, Secure(NewRom())), kWriteRomFail, "Physical Memory");
}

TEST(Capsule, AFailedCompletionCallFailsTheRun)
{
    Board board("enable = capsule\nfail = 0x16, 0x25, 1, 0");
    ExpectFailed(Update(board, Secure(NewRom())), kWriteRomFail, "(16h)");
}

TEST(Capsule, IsTheOnlyWayForAnImageOfTheMeAlone)
{
    const Bytes me = RandomBytes(128_KB);
    const Bytes image = MakeSecureImage({.me = me, .ini = kImageSettings});
    Board board(kTwoRegions);
    ExpectRefused(board, Update(board, image), kBeforeFlash, "does not support Secure Flash");

    board.Keys("enable = capsule");
    ExpectRefused(board, Update(board, DamagedHdr(image)), kBeforeFlash, kHdrChecksum);
    EXPECT_TRUE(board.Received("capsule.bin").empty());
    ExpectUpdated(board, Update(board, image), Patched(board.OldFlash(), 0, me));
}

TEST(SecureImage, IsWrittenByBlocksOnAFirmwareWithoutCapsulesUnlessThatIsForbidden)
{
    Board board;
    const Bytes forbidding =
        MakeSecureImage({.bios = NewRom(), .ini = "[Others]\nDisableSecureCapsuleFlash=1\n"});
    ExpectRefused(board, Update(board, forbidding), kNoCode, "Not allow to flash secure BIOS");
    ExpectUpdated(board, Update(board, Secure(NewRom())), NewRom());
}

TEST(OemSecure, ProbesChecksAndRuns)
{
    for (const char* keys : {"after_flash = 2", "after_flash = 2\noem_pending = run"}) {
        Board board("enable = oem-secure");
        const Bytes image = Secure(NewRom());
        const RunResult run = Update(board.Keys(keys), image, {"-rebrand"});

        ExpectUpdated(board, run, NewRom(), "power-off");
        EXPECT_THAT(board.Received("capsule.bin"), SameBytes(image));
        EXPECT_EQ(run.trace.Values(0x4C, "mode"), (Numbers{1, 1, 0}));
        EXPECT_EQ(run.trace.Values(0x4C, "addr"), (Numbers{0, 0x70001000, 0x70001000}));
        EXPECT_EQ(run.trace.Count(0x15), 0u);
        EXPECT_EQ(board.Variable("KeshCommandData", kSecureFlashGuidText),
                  (Bytes{0, 0, 0, 1, 0, 0, 0, 0, 0}));
    }
}

TEST(OemSecure, EveryRefusalLeavesTheFlashAloneAndFails)
{
    const std::pair<const char*, const char*> cases[] = {
        {"signature = bad", kBadSignature},
        {"oem_pending = check", "does not support the current hardware configuration."},
        {"oem_flashes = 0", "Secure update failed."},
        {"fail = 0x4C, 0x25, 2, 0", "Some error occur during calling secure flash interface."},
        {"fail = 0x4C, 0x25, 3, 0", "Some error occur during calling secure flash interface."},
        {"secure_window = 0", "Read variable error"},
    };
    for (const auto& [keys, text] : cases) {
        SCOPED_TRACE(keys);
        Board board("enable = oem-secure");
        const RunResult run = Update(board.Keys(keys), Secure(NewRom()));
        ExpectRefused(board, run, kWriteRomFail, text);
        EXPECT_FALSE(run.Says("Flash complete!"));
    }
}

TEST(OemSecure, GoesOnByBlocksWhenTheFirmwareSaysSo)
{
    Board board("enable = oem-secure\nsignature = bad\noem_continue = 1");
    const RunResult run = Update(board, NewRom());
    ExpectUpdated(board, run, NewRom());
    EXPECT_EQ(run.trace.Count(0x15), 4u);
}

TEST(OemSecure, Ret2DosKeepsAKeshBoardRunning)
{
    Board board("enable = oem-secure\nvendor = kesh\nafter_flash = 2");
    ExpectUpdated(board, Update(board, NewRom(), {"-ret2dos", "-nopause"}), NewRom(), "exit");
}

TEST(DirectFlash, SendsTheImageThenNamesEachBlockThatDiffers)
{
    Board board("enable = direct\nbusy = 1");
    const Bytes image = WithRangeOf(NewRom(), board.OldFlash(), 64_KB, 64_KB);
    const RunResult run = Update(board, image, {"-df"});

    ExpectUpdated(board, run, image);
    EXPECT_THAT(board.Received("direct.bin"), SameBytes(image));
    EXPECT_EQ(run.trace.Values(0x51, "offset"),
              (Numbers{0, 0, 0x20000, 0x20000, 0x30000, 0x30000}));
    EXPECT_EQ(run.trace.Lines(0x51).back(),
              "smi 51 offset=00030000 addr=FFFF0000 size=00010000 status=00");
    EXPECT_EQ(run.trace.Count(0x15), 0u);
    EXPECT_TRUE(run.Says("Flash complete!"));
    // One progress line, redrawn for each block.
    EXPECT_TRUE(run.Says("Reading Block at FFFF0000h"));
    EXPECT_FALSE(run.Says("Updating Block"));
}

TEST(DirectFlash, WritesTheSelectedRegionsOwnBytesAndNoOthers)
{
    // Neither region ends on a block boundary.
    const char* layout = "enable = direct\nregion = 2, 0x1000, 0x17000, 1\n"
                         "region = 1, 0x18000, 0x28000, 1";
    const struct {
        const char* option;
        size_t offset, size;
    } regions[] = {{"-me", 0x1000, 0x17000}, {"-bios", 0x18000, 0x28000}};
    for (const auto& [option, offset, size] : regions) {
        for (const Bytes& file : {NewRom(), Cut(NewRom(), offset, size)}) {
            SCOPED_TRACE(option + (" from " + std::to_string(file.size())));
            Board board(layout);
            ExpectUpdated(board, Update(board, file, {"-df", option}),
                          WithRangeOf(board.OldFlash(), NewRom(), offset, size));
        }
    }
}

TEST(DirectFlash, KeepsProtectedAndLockedBytes)
{
    Board board("enable = direct\narea = 2, 0x31000, 0x1000\nlocked = 0, 0x10000");
    const Bytes kept = WithRangeOf(NewRom(), board.OldFlash(), 0x31000, 0x1000);
    ExpectUpdated(board, Update(board, NewRom(), {"-df"}),
                  WithRangeOf(kept, board.OldFlash(), 0, 64_KB));
}

TEST(DirectFlash, SendsASignedImageAsItIs)
{
    for (const size_t offset : {0_KB, 128_KB}) {
        Board board("enable = direct\nenable = capsule");
        const Bytes image = Secure(Cut(NewRom(), offset, 256_KB - offset));
        const RunResult run = Update(board.Keys(kTwoRegions), image, {"-df"});
        ExpectUpdated(board, run, WithRangeOf(NewRom(), board.OldFlash(), 0, offset));
        EXPECT_THAT(board.Received("direct.bin"), SameBytes(image));
    }
}

TEST(DirectFlash, EveryRefusalLeavesTheFlashAloneAndFails)
{
    const struct {
        const char* keys;
        Bytes image;
        int status;
        const char* text;
    } cases[] = {
        {"signature = bad", NewRom(), kWriteRomFail, kBadSignature},
        {"fail = 0x50, 0xEF, 1, 0", NewRom(), kWriteRomFail, "function is not supported. (50h)"},
        {"fail = 0x50, 0x25, 3, 1", NewRom(), kWriteRomFail, "KOVRA failed. (50h)"},
        {"fail = 0x51, 0x01, 1, 0", NewRom(), kWriteRomFail, "access-prohibited.  (51h)"},
        {"busy = forever", NewRom(), kWriteRomFail, "(51h)"},
        {"enable = capsule", NewRom(), kBeforeFlash, kSecureOnly},
        {"enable = capsule\narea = 2, 0x31000, 0x1000", Secure(NewRom()), kBeforeFlash,
         kCannotUpdate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        Board board("enable = direct");
        ExpectRefused(board, Update(board.Keys(c.keys), c.image, {"-df"}), c.status, c.text);
    }
}

TEST(DirectFlash, RefusesASignedImageThatAnEcImageShifts)
{
    Board board("enable = direct\nenable = capsule");
    board.files.Write("ec.bin", Bytes(64_KB));
    const Bytes image = Secure(Concat({RandomBytes(64_KB), NewRom()}));
    ExpectRefused(board, Update(board, image, {"-df", "-ecb"}), kBeforeFlash, kCannotUpdate);
}

TEST(DirectFlash, FailsWhenABlockNeverReadsBackRight)
{
    // Such a call reports success and writes nothing.
    Board board("enable = direct\nfail = 0x51, 0x00, 1, 0");
    const RunResult run = Update(board, NewRom(), {"-df"});
    ExpectRefused(board, run, kWriteRomFail, "compare fail after write. Address: FFFC0000");
    EXPECT_EQ(run.trace.Count(0x51), 3u);
}

} // namespace
TEST(SignedImage, IsRefusedWhenTheRunAsksForOnlyOneOfItsRegions)
{
    for (const char* path : {"enable = capsule", "enable = oem-secure"}) {
        Board board(kTwoRegions);
        board.Keys(path);
        ExpectRefused(board, Update(board, Secure(NewRom()), {"-BIOS"}), kBeforeFlash,
                      "This area cannot update.");
    }
}

} // namespace support
