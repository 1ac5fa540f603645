// What is written besides the BIOS: the special area and the embedded controller.
#include "scenarios/signed_checks.h"

namespace support {
namespace {

constexpr uint32_t kFull = 64_KB;

// Index, size and action of each block call.
using Blocks = std::vector<std::array<uint32_t, 3>>;

Blocks BlocksOf(const RunResult& run, uint8_t function)
{
    Blocks blocks;
    for (const TracedCall& call : run.trace.Calls(function))
        blocks.push_back({call["index"], call["size"], call["action"]});
    return blocks;
}

// A board whose EC and special area hold zeros.
struct FullBoard : Board {
    explicit FullBoard(std::string_view keys = "", size_t ecSize = 128_KB) : Board(keys)
    {
        files.Write("ec.bin", Bytes(ecSize));
        files.Write("special.bin", Bytes(256_KB));
    }

    Bytes Ec() const { return files.Read("ec.bin"); }
    Bytes Special() const { return files.Read("special.bin"); }
};

TEST(SpecialArea, FollowsTheProtocolOfEachInterface)
{
    const struct {
        const char* keys;
        uint32_t size;
        const char* option;
        Blocks blocks;
    } cases[] = {
        {"interface = 0x1808", 128_KB, "-r", {{0, kFull, 0xEF}, {1, kFull, 3}, {0xEF, kFull, 3}}},
        {"interface = 0x1808", 64_KB, "-s", {{0, kFull, 4}, {0xEF, kFull, 4}}},
        {"interface = 0x1808", 64_KB, "-n", {{0, kFull, 0}, {0xEF, kFull, 0}}},
        {"interface = 0x1807", 128_KB, "-r", {{0, kFull, 3}, {1, kFull, 3}, {0xEF, kFull, 3}}},
        {"interface = 0x1805", 96_KB, "-r", {{0, kFull, 3}, {0xEF, 32_KB, 3}, {0xEF, 32_KB, 3}}},
        {"fail = 0x30, 0xEF, 1, 0", 64_KB, "-et:1", {{0, kFull, 0}, {0xEF, kFull, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        FullBoard board(c.keys);
        const Bytes special = RandomBytes(c.size);
        board.disk.Write("ME.BIN", special);
        const RunResult run = Update(board, NewRom(), {"-cm:ME.BIN", c.option});

        EXPECT_EQ(run.status, 0) << run;
        EXPECT_THAT(board.Flash(), SameBytes(NewRom()));
        EXPECT_THAT(board.Special(), SameBytes(Patched(Bytes(256_KB), 0, special)));
        EXPECT_EQ(BlocksOf(run, 0x31), c.blocks);
        EXPECT_EQ(run.trace.Count(0x30) == 0, c.size == 96_KB);
    }
}

// A run that its settings keep in DOS is not restarted by the last block either.
TEST(SpecialArea, WithoutAnOptionTheLastBlockEndsAsTheSettingsSay)
{
    const std::pair<const char*, uint32_t> cases[] = {{"0", 0}, {"1", 4}, {"2", 3}};
    for (const auto& [setting, action] : cases) {
        FullBoard board;
        board.disk.WriteText("platform.ini", std::string("[FlashComplete]\nAction=") + setting);
        board.disk.Write("ME.BIN", RandomBytes(64_KB));
        const RunResult run = Update(board, NewRom(), {"-cm:ME.BIN"});
        EXPECT_EQ(run.status, 0) << run;
        EXPECT_EQ(BlocksOf(run, 0x31), (Blocks{{0, kFull, action}, {0xEF, kFull, action}}))
            << setting;
    }
}

TEST(SpecialArea, TheSameVersionIsWrittenOnlyOnDemand)
{
    const Bytes special = Patched(RandomBytes(256_KB), 0xC24, Bytes(8));
    for (const bool forced : {false, true}) {
        FullBoard board;
        board.disk.Write("ME.BIN", special);
        const RunResult run = Update(board, NewRom(), {forced ? "-cms:ME.BIN" : "-cm:ME.BIN"});
        ExpectUpdated(board, run, NewRom());
        EXPECT_EQ(run.Says("Special Area version is the same!"), !forced);
        EXPECT_THAT(board.Special(), SameBytes(forced ? special : Bytes(256_KB)));
    }
}

TEST(SpecialArea, ABadFileIsRefusedBeforeTheBiosIsWritten)
{
    const struct {
        const char* keys;
        std::optional<size_t> size;
        const char* text;
    } cases[] = {
        {"", {}, "Open file failed."},
        {"interface = 0x1805", {}, "Open file failed."},
        {"", 0, "File size is 0"},
        {"", 96_KB, "ME file size input error"},
        {"", 512_KB, "This special file is larger than Rom part"},
        {"fail = 0x30, 0x25, 1, 0", 64_KB, "(30h)"},
    };
    for (const auto& c : cases) {
        FullBoard board(c.keys);
        if (c.size)
            board.disk.Write("ME.BIN", RandomBytes(*c.size));
        ExpectRefused(board, Update(board, NewRom(), {"-cm:ME.BIN"}), kBeforeFlash, c.text);
    }
}

TEST(SpecialArea, AFailedBlockOrEndCallFailsTheRun)
{
    for (const char* keys : {"fail = 0x31, 0x25, 2, 0", "fail = 0x31, 0x25, 3, 0",
                             "fail = 0x31, 0x25, 2, 0\nenable = capsule"}) {
        FullBoard board(keys);
        board.disk.Write("ME.BIN", RandomBytes(128_KB));
        ExpectFailed(Update(board, Secure(NewRom()), {"-cm:ME.BIN"}), kWriteRomFail, "(31h)");
    }
}

const Bytes kEc = RandomBytes(128_KB, 7);

Bytes SecureWithEc(const Bytes& ec, const std::string& ini = kImageSettings)
{
    return MakeSecureImage({.bios = NewRom(), .ec = ec, .ini = ini});
}

TEST(SpecialArea, AFailureLeavesNoOldEcBesideTheNewBios)
{
    const struct {
        const char* keys;
        Arguments options;
        bool ecWritten = true;
    } cases[] = {
        {"fail = 0x31, 0x25, 2, 0", {}},
        {"fail = 0x31, 0x25, 3, 0", {}},
        {"fail = 0x31, 0x25, 1, 0\nenable = capsule", {"-ecb"}},
        {"fail = 0x31, 0x25, 2, 0\nfail = 0x20, 0x25, 1, 0", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        FullBoard board(c.keys);
        board.disk.Write("ME.BIN", RandomBytes(128_KB));
        Arguments options = c.options;
        options.push_back("-cm:ME.BIN");
        const RunResult run = Update(board, SecureWithEc(kEc), options);

        ExpectFailed(run, kWriteRomFail, "(31h)");
        EXPECT_FALSE(run.Says("Updating special data 100%")) << run;
        EXPECT_FALSE(run.Says("Special data flash complete.")) << run;
        EXPECT_THAT(board.Flash(), SameBytes(NewRom()));
        EXPECT_THAT(board.Ec(), SameBytes(c.ecWritten ? kEc : Bytes(128_KB)));
        EXPECT_EQ(run.Says("(20h)"), !c.ecWritten);
    }
}

TEST(EcWithBios, ComesFromAFileAPrefixOrASection)
{
    const struct {
        const char* keys;
        Bytes image;
        Arguments options;
        bool written = true;
        const char* how = "restart";
    } cases[] = {
        {"", NewRom(), {"-ec:EC.BIN"}},
        {"", Concat({kEc, NewRom()}), {"-ecb"}},
        {"", Concat({kEc, NewRom()}), {"-ecbp"}},
        {"", Concat({kEc, NewRom()}), {"-eob"}, false},
        {"", SecureWithEc(kEc), {}},
        {"enable = capsule", SecureWithEc(kEc), {}, false},
        {"enable = capsule", SecureWithEc(kEc), {"-ecb"}},
        {"enable = oem-secure", Secure(NewRom()), {"-ec:EC.BIN"}},
        // That firmware writes the BIOS of the image and leaves its EC to the tool.
        {"enable = oem-secure", SecureWithEc(kEc), {}},
        {"enable = oem-secure\nafter_flash = 2", SecureWithEc(kEc), {}, true, "power-off"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        FullBoard board(c.keys);
        board.disk.Write("EC.BIN", kEc);
        ExpectUpdated(board, Update(board, c.image, c.options), NewRom(), c.how);
        EXPECT_THAT(board.Ec(), SameBytes(c.written ? kEc : Bytes(128_KB)));
    }
}

TEST(EcWithBios, ComesLastAndKeepsTheSpecialAreaFromRestarting)
{
    FullBoard board;
    board.disk.Write("ME.BIN", RandomBytes(64_KB));
    const RunResult run = Update(board, SecureWithEc(kEc), {"-cm:ME.BIN"});

    std::vector<int> writes = run.trace.Functions();
    std::erase_if(writes, [](int f) { return f != 0x15 && f != 0x31 && f != 0x20 && f != 0x16; });
    EXPECT_THAT(writes, testing::ElementsAre(0x15, 0x15, 0x15, 0x15, 0x31, 0x31, 0x20, 0x16));
    EXPECT_EQ(run.trace.Values(0x31, "action"), (Numbers{0, 0}));
}

TEST(EcWithBios, AMissingOrOversizedImageIsRefusedBeforeTheBiosIsWritten)
{
    const char* none = "File may not have EC rom";
    const char* tooLarge = "EC size is larger than buffer size.";
    const Bytes huge(2_MB + 1);
    const struct {
        Bytes image;
        Arguments options;
        const char* text;
        const char* keys = "";
    } cases[] = {
        {NewRom(), {"-ecb"}, none},
        {NewRom(), {"-ecbp"}, none, "interface = 0x1805"},
        {Secure(NewRom()), {"-ecb"}, none, "enable = capsule"},
        {NewRom(), {"-ec:EMPTY.BIN"}, none},
        {NewRom(), {"-ec:NOSUCH.BIN"}, "Open file failed."},
        {NewRom(), {"-ec:HUGE.BIN"}, tooLarge},
        {Concat({huge, NewRom()}), {"-ecb"}, tooLarge},
        {SecureWithEc(huge), {}, tooLarge},
        {Concat({Bytes(256_KB), NewRom()}), {"-ecb"}, "This EC file is larger than EC ROM part."},
        {Concat({kEc, NewRom()}), {"-ecb"}, "Get EC part information", "fail = 0x21, 0x25, 1, 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        FullBoard board(c.keys);
        board.disk.Write("EMPTY.BIN", {});
        board.disk.Write("HUGE.BIN", huge);
        const RunResult run = Update(board, c.image, c.options);
        ExpectRefused(board, run, kBeforeFlash, c.text);
        EXPECT_EQ(run.trace.Count(0x20), 0u);
    }
}

TEST(EcWithBios, AFailedWriteFailsTheRun)
{
    for (const char* path : {"", "enable = capsule"}) {
        for (const char* option : {"-ecb", "-ecbp"}) {
            FullBoard board("fail = 0x20, 0x25, 2, 0");
            const RunResult run = Update(board.Keys(path), SecureWithEc(kEc), {option});
            ExpectFailed(run, kWriteEcFail, "(20h)");
        }
    }
}

TEST(EcWithBios, FollowsTheSettings)
{
    const struct {
        const char* settings;
        const char* typed;
        Blocks blocks;
    } cases[] = {
        {"EC_BlockSize=48", "", {{0, 48_KB, 0}, {0, 48_KB, 0}, {0, 32_KB, 0}}},
        // A block size of 0 would send nothing, or never end.
        {"EC_BlockSize=0", "", {{0, kFull, 0}, {0, kFull, 0}}},
        {"EC_BlockSize=0\nProgress_Bar=1", "", {{0, kFull, 0}, {1, kFull, 0}}},
        {"Action_20h=1", "", {{0, kFull, 0}, {0, kFull, 1}}},
        {"Action_20h=1\nProgress_Bar=1\n[FlashComplete]\nAction=1",
         "",
         {{0, kFull, 0}, {1, kFull, 5}}},
        {"EC_Dialog=1\nEC_BlockSize=128", "y", {{0, 128_KB, 0}}},
        {"EC_Dialog=1", "n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        FullBoard board;
        board.disk.Write("NEW.FD", Concat({kEc, NewRom()}));
        board.disk.WriteText("platform.ini", "[FDFile]\nFileName=NEW.FD\n[UpdateEC]\nFlag=1\n" +
                                                 std::string(c.settings) + "\n");
        const RunResult run = board.Run({}, {.input = c.typed});
        EXPECT_EQ(run.status, 0) << run;
        EXPECT_EQ(BlocksOf(run, 0x20), c.blocks);
        EXPECT_THAT(board.Ec(), SameBytes(c.blocks.empty() ? Bytes(128_KB) : kEc));
    }
}

TEST(EcWithBios, AnUnaskedSectionGoesInOneBlockIfMemoryAllows)
{
    for (const uint32_t size : {128_KB, 1_MB}) {
        FullBoard board("", size);
        const Bytes ec = RandomBytes(size);
        const RunResult run = Update(board, SecureWithEc(ec));
        EXPECT_EQ(run.trace.Values(0x20, "size"),
                  size == 1_MB ? Numbers(16, kFull) : Numbers{size});
        EXPECT_THAT(board.Ec(), SameBytes(ec));
        EXPECT_FALSE(run.Says("Error")) << run;
    }
}

TEST(EcAlone, IsPaddedAndSentByTheProtocolOfEachInterface)
{
    const Bytes ec = RandomBytes(96_KB - 100);
    const struct {
        const char* keys;
        const char* option;
        Blocks blocks;
        size_t written;
    } cases[] = {
        {"interface = 0x1808", "-ec", {{0, kFull, 0}, {0, 32_KB, 0}}, 96_KB},
        {"interface = 0x1808", "-ecp", {{0, kFull, 0}, {1, kFull, 0}}, 128_KB},
        {"interface = 0x1807", "-ecp", {{0, kFull, 0}, {1, 32_KB, 0}, {2, 32_KB, 0}}, 128_KB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        FullBoard board(c.keys);
        const RunResult run = Update(board, ec, {c.option});
        ExpectUpdated(board, run, board.OldFlash(), "exit");
        EXPECT_EQ(BlocksOf(run, 0x20), c.blocks);
        const Bytes padded = Patched(Bytes(c.written, 0xFF), 0, ec);
        EXPECT_THAT(board.Ec(), SameBytes(Patched(Bytes(128_KB), 0, padded)));
    }
}

TEST(EcAlone, APartWithoutASizeCodeIsMeasuredByItsPieces)
{
    FullBoard board("", 96_KB);
    ExpectFailed(Update(board, RandomBytes(96_KB + 1), {"-ec"}), kNoCode, "larger than EC ROM");
    ExpectFailed(Update(board, {}, {"-ec"}), kNoCode, "File may not have EC rom");
    EXPECT_EQ(Update(board, RandomBytes(96_KB), {"-ec"}).status, 0);
    EXPECT_THAT(board.Ec(), SameBytes(RandomBytes(96_KB)));
}

TEST(EcAlone, AVerifyThatFailsStartsAgainFromTheFirstByteThreeTimes)
{
    for (const char* option : {"-ec", "-ecp"}) {
        SCOPED_TRACE(option);
        FullBoard once("ec_corrupt = 1, 1\nec_read_kb = 24");
        const RunResult mended = Update(once, kEc, {option, "-ecv"});
        EXPECT_EQ(mended.status, 0) << mended;
        EXPECT_EQ(mended.trace.Count(0x20), 2 * 2u);
        EXPECT_THAT(once.Ec(), SameBytes(kEc));

        for (const char* keys : {"ec_corrupt = 1, 0", "ec_read_kb = 0", "fail = 0x22, 0, 1, 0"}) {
            SCOPED_TRACE(keys);
            FullBoard never(keys);
            const RunResult run = Update(never, kEc, {option, "-ecv"});
            EXPECT_EQ(run.status, kNoCode) << run;
            EXPECT_TRUE(run.Says("EC Verify Fail!"));
            EXPECT_FALSE(run.Says("complete."));
        }
    }
}

TEST(EcWithBios, TheVerifySettingFailsTheRunAfterFourAttempts)
{
    FullBoard board("ec_corrupt = 1, 0");
    board.disk.Write("NEW.FD", Concat({kEc, NewRom()}));
    board.disk.WriteText("platform.ini",
                         "[FDFile]\nFileName=NEW.FD\n[UpdateEC]\nFlag=1\nEC_Verify=1\n");
    const RunResult run = board.Run({});
    ExpectFailed(run, kWriteEcFail, "EC Update Fail.");
    EXPECT_EQ(run.trace.Count(0x20), 4 * 2u);
}

TEST(EcAlone, ACompareSparesOnlyAnEqualEc)
{
    for (const char* option : {"-ec", "-ecp"}) {
        FullBoard board;
        board.files.Write("ec.bin", Flipped(kEc, kEc.size() - 1));
        EXPECT_EQ(Update(board, kEc, {option, "-ecc"}).trace.Count(0x20), 2u);
        EXPECT_THAT(board.Ec(), SameBytes(kEc));

        const RunResult again = Update(board, kEc, {option, "-ecc"});
        EXPECT_EQ(again.status, 0) << again;
        EXPECT_EQ(again.trace.Count(0x20), 0u);
    }
}

TEST(EcRead, SavesTheWholeEcOrNothing)
{
    for (const char* keys : {"ec_read_kb = 0", "fail = 0x22, 0x24, 3, 0"}) {
        FullBoard board(keys);
        ExpectFailed(board.Run({"EC.BIN", "-ecr"}), kNoCode, "Read EC fail.");
        EXPECT_FALSE(board.disk.Has("EC.BIN"));
    }
    FullBoard board("ec_read_kb = 48");
    board.files.Write("ec.bin", kEc);
    const RunResult run = board.Run({"EC.BIN", "-ecr"});
    EXPECT_EQ(run.status, 0) << run;
    EXPECT_THAT(board.disk.Read("EC.BIN"), SameBytes(kEc));
}

} // namespace
TEST(EcFile, NeedsNoFilterBitButItsOwn)
{
    Board board("filter = 0, 0, 0, 1");
    board.files.Write("ec.bin", Bytes(64_KB));
    board.disk.Write("EC.BIN", RandomBytes(64_KB));
    ExpectUpdated(board, Update(board, NewRom(), {"-EC:EC.BIN"}), NewRom());
    EXPECT_THAT(board.files.Read("ec.bin"), SameBytes(RandomBytes(64_KB)));
}

} // namespace support
