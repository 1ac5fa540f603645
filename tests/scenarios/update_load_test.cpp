// Updates of less than the whole part, and files that do not fit it.
#include "scenarios/update_board.h"

namespace support {
namespace {

using testing::ElementsAre;

// No region fills its blocks, the GbE region is in two pieces, and ME and BIOS are equally large.
constexpr Span kDescriptor{0, 0x1000};
constexpr Span kGbeLow{0x1000, 0x800};
constexpr Span kMe{0x1800, 0x1F000};
constexpr Span kGbeHigh{0x20800, 0x800};
constexpr Span kBios{0x21000, 0x1F000};

constexpr std::string_view kRegions = R"(
region = 0, 0, 0x1000, 1
region = 3, 0x1000, 0x800, 1
region = 2, 0x1800, 0x1F000, 1
region = 3, 0x20800, 0x800, 1
region = 1, 0x21000, 0x1F000, 1
)";

Bytes WholeImage()
{
    return MakeRom({.version = "1.01", .tableOffset = 192_KB});
}

Bytes PiecesOf(const Bytes& image, const std::vector<Span>& spans)
{
    Bytes file;
    for (const Span& span : spans)
        Extend(file, Cut(image, span.offset, span.size));
    return file;
}

struct RegionCase {
    Arguments options;
    std::vector<Span> written;
};

TEST(Regions, OfAWholeImageOnlyTheSelectedOnesAreWritten)
{
    const RegionCase cases[] = {
        {{"-BIOS"}, {kBios}},
        {{"-DESC", "-ME"}, {kDescriptor, kMe}},
        {{"-GBE", "-PDR"}, {kGbeLow, kGbeHigh}},
        {{"-ME", "-FF"}, {kMe}},
    };
    for (const RegionCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        UpdateBoard board(kRegions);
        board.ExpectUpdated(board.Update(c.options),
                            With(board.OldFlash(), board.image, c.written));
    }
}

TEST(Regions, ASmallFileGoesToItsRegionAndNowhereElse)
{
    const RegionCase cases[] = {
        {{}, {kBios}}, // by its size
        {{"-ME"}, {kMe}},
        {{"-ME", "-FF"}, {kMe}},
        {{"-GBE"}, {kGbeLow, kGbeHigh}},
        {{"-DESC"}, {kDescriptor}},
    };
    for (const RegionCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        UpdateBoard board(kRegions);
        board.image = PiecesOf(WholeImage(), c.written);
        const RunResult run = board.Update(c.options);
        board.ExpectUpdated(run, With(board.OldFlash(), WholeImage(), c.written));
        EXPECT_EQ(run.Says("New     BIOS version"), c.options.empty());
        EXPECT_THAT(run.trace.Values(0x16, "mode"), ElementsAre(c.options.empty() ? 1 : 0));
    }
}

TEST(Regions, AKeptRangeOpensNoBlockOutsideThem)
{
    UpdateBoard board(kRegions);
    board.Keys("area = 2, 0x100, 0x100\narea = 5, 0x20000, 0x1100");
    const RunResult run = board.Update({"-BIOS"});
    board.ExpectUpdated(run, With(board.OldFlash(), board.image, {{0x21100, 0x1EF00}}));
    EXPECT_THAT(run.trace.Values(0x15, "addr"), ElementsAre(At(192_KB), At(128_KB)));
}

TEST(Regions, ASecureDataAreaIsWrittenOnlyAsFarAsTheFileGoes)
{
    UpdateBoard board(kRegions);
    board.Keys("map = 2, 0x20000, 0x2000, 0\nmap = 6, 0x100, 0x100, 0");
    board.image = PiecesOf(WholeImage(), {kBios});
    board.ExpectRefused(board.Update({"-SPN"}), "This area cannot update.", kErrorBeforeFlash);
    board.ExpectUpdated(board.Update({"-SPV"}),
                        With(board.OldFlash(), WholeImage(), {{0x21000, 0x1000}}));
}

TEST(Regions, AFileOrASelectionThatDoesNotFitIsRefused)
{
    const std::string regions(kRegions);
    const struct {
        std::string keys;
        size_t fileSize;
        Arguments options;
        const char* message;
        int status = kFailed;
    } cases[] = {
        {"", kPartSize + 1, {}, "(NEW.FD)"},
        {"", kPartSize - 1, {}, "BIOS image size is too small."},
        {"", 0, {}, "File size is 0"},
        {"", kPartSize, {"-BIOS"}, "Get region map failed."},
        {regions, kPartSize, {"-PDR"}, "Current region not found.", kErrorBeforeFlash},
        {regions, kMe.size - 1, {"-ME"}, "Region map does not match."},
        {regions + "image_region = 1, 0, 0x40000, 1", kPartSize, {}, "(NEW.FD)"},
        {regions + "image_region = 0, 0, 0x1000, 1", 0x1000, {"-DESC"}, "(NEW.FD)"},
        {"region = 2, 0, 0x1000, 0", kPartSize, {"-ME"}, "not have full access rights"},
        {"region = 2, 0, 0x1000, 0", 0x1000, {"-ME"}, "not have full access rights"},
        // A region that leaves the part makes the whole answer suspect.
        {"region = 2, 0x3F800, 0x1000, 1",
         0x1000,
         {"-ME"},
         "Get region map failed.  (17h)",
         kErrorBeforeFlash},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys + ' ' + std::to_string(c.fileSize));
        UpdateBoard board(c.keys);
        board.image.resize(c.fileSize);
        board.ExpectRefused(board.Update(c.options), c.message, c.status);
    }
}

// Run without arguments, the tool takes the region from platform.ini, and the firmware's filter
// may take it back. Neither the whole part nor the BIOS region, which the file's size would
// suggest, is what the run asked for.
// Twenty-five regions fill the answer's table, which then has room for the type of its end entry
// alone.
TEST(Regions, AFullTableIsAnswerEnough)
{
    UpdateBoard board("region = 1, 0x30000, 0x10000, 1");
    for (uint32_t region = 0; region < 24; ++region)
        board.Key("region", {4, region * 0x2000, 0x2000, 1});
    board.ExpectUpdated(board.Update(), board.image);
}

TEST(Regions, OneThatTheFirmwareForbidsIsNotReplacedByAnother)
{
    const std::string keys = std::string(kRegions) +
                             "features = 0x80\n"
                             "filter = 0xFF, 0xFF, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF";
    for (const uint32_t size : {kPartSize, kBios.size}) {
        SCOPED_TRACE(size);
        UpdateBoard board(keys);
        board.Settings("[FDFile]\nFileName=NEW.FD\n[Region]\nME=1\n");
        board.image.resize(size);
        board.disk.Write("NEW.FD", board.image);
        board.ExpectRefused(board.Run({}),
                            "Not supported argument on current platform.  ([Region])",
                            kErrorBeforeFlash);
    }
}

TEST(Regions, OtherAccessRightsInTheImageOnlyWarn)
{
    UpdateBoard board("region = 2, 0, 0x1000, 1\nimage_region = 2, 0, 0x1000, 0");
    const RunResult run = board.Update();
    board.ExpectUpdated(run, board.image);
    EXPECT_TRUE(run.Says("New BIOS region does not have full access rights.")) << run;
    EXPECT_TRUE(run.Says("(ME)"));
}

TEST(WrappedImages, OneThatClaimsMoreThanItHoldsIsRefused)
{
    const Bytes rom = WholeImage();
    const Bytes secure = MakeSecureImage({.bios = rom, .ini = "[UI]\n"});
    const Bytes pfat = MakePfatImage(rom);
    const Bytes hdr = MakeHdrImage(rom, {.bisSize = 16});
    const size_t sectionSize = OffsetOf(secure, "$_ZORUPD_BIOSIMG") + 20;
    const size_t blockCount = OffsetOf(pfat, "$PFATHDR") + 0x0C;
    const struct {
        const char* what;
        Bytes file;
        Arguments options = {};
    } cases[] = {
        {"secure, cut short", Cut(secure, 0, secure.size() - 1)},
        {"secure, huge section", Patched(secure, sectionSize, Le32(0xFFFFFFF0))},
        {"PFAT, too many blocks", Patched(pfat, blockCount, Le32(5))},
        {"PFAT, a size that wraps to the part's", Patched(pfat, blockCount, Le32(0x10004))},
        {"HDR, nothing but a header", Cut(hdr, 0, 0x24)},
        {"HDR, a block longer than the file", Patched(Cut(hdr, 0, 0x100), 0x24, Le16(0xFFFF))},
        {"an EC image above 2 MB", Concat({RandomBytes(2_MB + 1), rom}), {"-ECB"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateBoard board;
        board.files.Write("ec.bin", Bytes(4_MB));
        board.image = c.file;
        board.ExpectRefused(board.Update(c.options), "Error", kErrorBeforeFlash);
    }
}

TEST(WrappedImages, AnMeOnlyImageGoesByCapsuleOrNotAtAll)
{
    const std::pair<const char*, Arguments> cases[] = {
        {"", {}},
        {"enable = oem-secure", {}},
        {"enable = capsule\nenable = direct", {"-DF"}},
        {"enable = capsule\nmap = 2, 0, 0x1000, 0", {"-SPV"}},
    };
    const Bytes me = RandomBytes(kMe.size, 7);
    const Bytes image = MakeSecureImage({.me = me, .ini = "[UI]\n"});
    for (const auto& [keys, options] : cases) {
        SCOPED_TRACE(keys);
        UpdateBoard board(keys);
        board.image = image;
        board.ExpectRefused(board.Update(options), "does not support Secure Flash",
                            kErrorBeforeFlash);
    }

    UpdateBoard board(kRegions);
    board.Keys("enable = capsule");
    board.image = image;
    board.ExpectUpdated(board.Update(), Patched(board.OldFlash(), kMe.offset, me));
}

TEST(ProtectedArea, TakesTheFileAndKeepsTheRest)
{
    for (const size_t size : {0x2000, 0x1001, 1}) {
        UpdateBoard board("area = 2, 0, 0x1000\narea = 5, 0xF100, 0x2000\nenable = capsule");
        board.image = RandomBytes(size, 7);
        board.ExpectUpdated(board.Update({"-PBI:5"}),
                            Patched(board.OldFlash(), 0xF100, board.image));
    }
}

TEST(ProtectedArea, Refusals)
{
    const struct {
        const char* keys;
        const char* message;
        int status = kFailed;
    } cases[] = {
        {"area = 10, 0x1000, 0xFF", "larger than Profile region size", kErrorBeforeFlash},
        {"area = 2, 0x1000, 0x1000", "Input protected region type not found.  (0xA)"},
        {"area = 10, 0x40000, 0x1000", "Input protected region type not found.  (0xA)"},
        {"vendor = arvo", "did not support ABCT BIOS structure"},
        {"area = 10, 0x1000, 0x1000\nprivate = 0x1F00, 0x200", "This area cannot update."},
        {"area = 10, 0x1000, 0x1000\nprivate = 0, 0x4000", "This area cannot update."},
        {"area = 10, 0x3FF80, 0x1000", "This area cannot update."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        UpdateBoard board(c.keys);
        board.image = RandomBytes(0x100);
        board.ExpectRefused(board.Update({"-PBI:A"}), c.message, c.status);
    }
}

// The words of a volume's header add up to 0.
Bytes MakeFirmwareVolume()
{
    constexpr uint16_t kHeaderSize = 0x48;
    Bytes volume = RandomBytes(0x400, 3);
    Patch(volume, 0x10,
          Concat({Le32(0x7A9354D9),
                  Le16(0x0468),
                  Le16(0x444A),
                  {0x81, 0xCE, 0x0B, 0xF6, 0x17, 0xD8, 0x90, 0xDF}}));
    Patch(volume, 0x30, Concat({Le16(kHeaderSize), Le16(0)}));
    int sum = 0;
    for (size_t i = 0; i < kHeaderSize; i += 2)
        sum += volume[i] + 256 * volume[i + 1];
    return Patched(volume, 0x32, Le16(-sum));
}

TEST(ProtectedArea, AnArvoProfileIsAFirmwareVolumeAndNeedsThePassword)
{
    UpdateBoard board("vendor = arvo\narea = 10, 0x1100, 0x1000\npassword = secret");
    const Bytes volume = MakeFirmwareVolume();
    const Arguments options = {"-PBI:A", "-PWD:secret"};

    board.image = Patched(volume, 0x10, {0});
    board.ExpectRefused(board.Update(options), "is not VelmoraK4R", kErrorBeforeFlash);
    board.image = Patched(volume, 0x47, {static_cast<uint8_t>(volume[0x47] + 1)});
    board.ExpectRefused(board.Update(options), "Checksum error.", kErrorBeforeFlash);
    board.image = volume;
    board.ExpectRefused(board.Update({"-PBI:A", "-PWD:guess"}), "Incorrect password.",
                        kErrorBeforeFlash);
    board.ExpectUpdated(board.Update(options), Patched(board.OldFlash(), 0x1100, volume));
}

TEST(UpdateBlock, WritesItsRangeWhateverProtectsIt)
{
    UpdateBoard board("blocks = 0x1000, 16\nblocks = 0x10000, 3\n"
                      "area = 2, 0xE000, 0x2000\nprivate = 0x10000, 0x10");
    board.image = RandomBytes(16_KB, 7);
    const RunResult run = board.Update({"-E:123,2000,FFFCE801", "-RA", "-PRM"});
    board.ExpectUpdated(run, Patched(board.OldFlash(), 0xE801, Cut(board.image, 0x123, 0x2000)));
    EXPECT_THAT(run.trace.Values(0x15, "addr"), ElementsAre(At(0xE000), At(0xF000), At(0x10000)));
}

TEST(UpdateBlock, ShowsHowFarTheFileIsLoaded)
{
    UpdateBoard board("", MakeRom({.size = 4_MB}));
    board.image = Cut(board.OldFlash(), 0, 2560_KB);
    const RunResult run = board.Update({"-E:0,280000,FFC00000"});
    board.ExpectUpdated(run, board.OldFlash());
    for (const char* step : {"loading    40 %", "loading    80 %", "loading    100 %"})
        EXPECT_TRUE(run.Says(step)) << run;
}

TEST(UpdateBlock, Refusals)
{
    const struct {
        const char* option;
        const char* message;
        size_t fileSize = 8_KB;
        int status = kErrorBeforeFlash;
    } cases[] = {
        {"-E:0,1000,FFFBFFFF", "UpdateAddress = FFFBFFFF, RomBase Address = FFFC0000", 8_KB,
         kFailed},
        {"-E:2001,1,FFFC0000", "File offest is bigger than file size"},
        {"-E:0,0,FFFC0000", "The flash size is zero"},
        {"-E:1000,1001,FFFC0000", "File offest + size is bigger than file size"},
        {"-E:1000,FFFFF000,FFFC0000", "File offest + size is bigger than file size"},
        {"-E:0,1000,FFFC0000", "File size must be sector size alignment", 8_KB + 1},
        {"-E:0,1001,FFFFF000", "This area cannot update."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        UpdateBoard board;
        board.image.resize(c.fileSize);
        board.ExpectRefused(board.Update({c.option}), c.message, c.status);
    }
}

TEST(UpdateBlock, TheSettingsMayNameAFileOfItsOwn)
{
    UpdateBoard board;
    board.Settings("[UpdateBlock]\nPatchFv=1\nFileName=PATCH.BIN\nFileOffset=0\nFlashSize=100\n"
                   "PhysicalAddress=FFFFFF00\n");
    const RunResult missing = board.Update({"-LF"}, " ");
    board.ExpectRefused(missing, "(path=\"PATCH.BIN\")", kFileNotFound);
    EXPECT_TRUE(missing.Says("Insert disk and press a key."));

    const Bytes patch = RandomBytes(4_KB, 7);
    board.disk.Write("PATCH.BIN", patch);
    board.ExpectUpdated(board.Update(), Patched(board.OldFlash(), 0x3FF00, Cut(patch, 0, 0x100)));
}

} // namespace
} // namespace support
