// The routines behind signed and packaged images, where a run of the tool cannot show enough.
#include "app/config/options.h"
#include "app/config/settings.h"
#include "firmware/discovery.h"
#include "smi_KVT/direct_flash.h"
#include "smi_KVT/permission.h"
#include "support/pc_test.h"
#include "update/actions/package_export.h"
#include "update/check/image_info.h"
#include "update/flash/image_buffers.h"
#include "update/image/companion_images.h"
#include "update/image/hdr_image.h"
#include "update/image/image_flags.h"
#include "update/image/package.h"
#include "update/image/package_format.h"
#include "update/write/after_flash.h"

namespace {

using support::Bytes;
using support::Concat;
using support::RandomBytes;
using support::TextBytes;
using support::operator""_KB;
using support::operator""_MB;

TEST(Crc32, GivesTheCatalogueCheckValue)
{
    EXPECT_EQ(CalcCrc32(TextBytes("123456789")), 0x340BC6D9u);
    EXPECT_EQ(CalcCrc32({}), std::nullopt);
}

TEST(PackageText, IsRotatedByOneBit)
{
    Bytes text = {'A', '[', '\r', 0x80};
    EXPECT_TRUE(RotateBytesLeft(text));
    EXPECT_EQ(text, (Bytes{0x82, 0xB6, 0x1A, 0x01}));
    EXPECT_TRUE(RotateBytesRight(text));
    EXPECT_EQ(text, (Bytes{'A', '[', '\r', 0x80}));
    EXPECT_FALSE(RotateBytesRight({}));
}

TEST(ExtractCommand, LeavesAnOptionBehindItAlone)
{
    std::vector<std::string> arguments = {"tool", "-ExtrFD", "-all"};
    EXPECT_EQ(CheckExtrfdCommand(arguments), ".");
    EXPECT_THAT(arguments, testing::ElementsAre("tool", "", "-all"));
}

class SignedFormats : public support::PcTest {
protected:
    void Start(std::string_view keys = "")
    {
        Boot(keys);
        SetDefaultIniSettings();
        ASSERT_EQ(K4RSearchSMI(), 0);
    }

    // From now on, keeps what the register points at in each call.
    void Record(Bytes& bytes, uint32_t CpuRegisters::*address, size_t size)
    {
        pc().beforeSmi = [&bytes, address, size, before = pc().beforeSmi](CpuRegisters& regs,
                                                                          sim::Pc& machine) {
            bytes.resize(size);
            machine.memory.Read(regs.*address, bytes);
            if (before)
                before(regs, machine);
        };
    }
};

TEST_F(SignedFormats, APackageTagIsFoundAtEveryOffsetWhateverTheChunks)
{
    constexpr uint32_t kChunk = 32;
    ASSERT_TRUE(g_pbyPackageWork.Allocate(kChunk));
    for (uint32_t offset = 0; offset + kPackageTagSize <= 3 * kChunk; ++offset) {
        board.disk.Write("TOOL.EXE",
                         support::Patched(Bytes(3 * kChunk), offset, TextBytes("$ROM_P42_")));
        ClearPackageSearches();
        EXPECT_EQ(FindPackSignatureInFile("C:\\TOOL.EXE", 42), offset);
        EXPECT_EQ(FindPackSignatureInFile("C:\\TOOL.EXE", 4), std::nullopt);
    }
}

TEST_F(SignedFormats, ThePermissionRequestHoldsItemsAndSwitches)
{
    Start("permit = 0, 5, 0");
    Bytes items, switches;
    Record(items, &CpuRegisters::esi, 803);
    Record(switches, &CpuRegisters::edi, 256);
    FlashByBiosCheckInput input{};
    input.power.acConnected = input.power.batteryPresent = true;
    input.power.batteryPercent = 80;
    input.current.version = "1";
    input.update.version = "2";
    input.current.model = "M";
    input.update.model = "N";

    const auto answer = SMI_FlashByBiosCheck(input, "A B\tC");
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->allowed);
    EXPECT_EQ(answer->reason, 5);
    EXPECT_EQ(items, Concat({{1, 1, 0xFF, 2, 1, 0xFF, 3, 80, 0xFF},
                             {4, '1', 0xFF, 5, '2', 0xFF, 6, 'M', 0xFF, 7, 'N', 0xFF},
                             Bytes(803 - 21)}));
    EXPECT_EQ(switches, Concat({{'A', 0, 'B', 0, 'C', 0, 0xFF}, Bytes(256 - 7)}));

    // Texts and switches that overflow their buffers still end with their marks.
    input.current.version = input.update.version = std::string(200, 'v');
    input.current.model = input.update.model = std::string(400, 'm');
    ASSERT_TRUE(SMI_FlashByBiosCheck(input, "A " + std::string(300, 'B')));
    EXPECT_EQ(items.back(), 0xFF);
    EXPECT_EQ(support::Cut(switches, 0, 3), (Bytes{'A', 0, 0xFF}));
}

TEST_F(SignedFormats, TheEndCallOfTheLargestSpecialImageCarriesTheBlockOfItsIndex)
{
    const Bytes special = RandomBytes(16_MB);
    board.files.Write("special.bin", Bytes(16_MB));
    Start();
    g_ArgOptions.dwInterfaceVersion = 0x1808;
    ASSERT_TRUE(g_SpecialImage.Allocate(16_MB));
    WriteBytes(g_SpecialImage.Bytes(), 0, special);
    Bytes lastBlock;
    Record(lastBlock, &CpuRegisters::esi, 64_KB);

    EXPECT_TRUE(FlashCalpellaME());
    EXPECT_THAT(lastBlock, support::SameBytes(support::Cut(special, 0xEF * 64_KB, 64_KB)));
    EXPECT_THAT(board.files.Read("special.bin"), support::SameBytes(special));
}

TEST_F(SignedFormats, TheSectionsOfASecureImageAreTakenOutIfTheEcFits)
{
    board.files.Write("ec.bin", Bytes(64_KB));
    Start();
    const Bytes bios = RandomBytes(500);
    const Bytes ec = RandomBytes(100, 2);

    EXPECT_EQ(GetBiosImageFromSecureImage(support::MakeSecureImage({.bios = bios, .ec = ec})),
              bios);
    EXPECT_EQ(g_EcImage, Concat({ec, Bytes(28, 0xFF)}));
    EXPECT_TRUE(IsEcImageInSecureImage());

    EXPECT_FALSE(
        GetBiosImageFromSecureImage(support::MakeSecureImage({.bios = bios, .ec = Bytes(65_KB)})));
    EXPECT_FALSE(GetBiosImageFromSecureImage(bios));
    EXPECT_THAT(screen, testing::HasSubstr("Signature not found.  ($_ZORUPD_BIOSIMG)"));
}

TEST_F(SignedFormats, AFirmwareWithoutFunction4EIsReported)
{
    Start();
    uint32_t ecx = 0, esi = 0;
    EXPECT_FALSE(SMI_QueryFunction4E(ecx, esi));
    EXPECT_EQ(Trace().Count(0x4E), 1u);
    EXPECT_THAT(screen, testing::HasSubstr("KOVRA function is not supported. (4Eh)"));
}

} // namespace
