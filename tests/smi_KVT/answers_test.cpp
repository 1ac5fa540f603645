// What the wrappers make of the firmware's answers, damaged ones included.
#include "smi_KVT/wrapper_test.h"

#include "smi_KVT/board_type.h"
#include "smi_KVT/flash_part.h"
#include "smi_KVT/platform_info.h"
#include "smi_KVT/presence.h"
#include "smi_KVT/protect_map.h"
#include "smi_KVT/region_maps.h"
#include "smi_KVT/secure_flash.h"
#include "update/flash/block_table.h"
#include "update/flash/image_buffers.h"
#include "update/flash/private_regions.h"
#include "update/flash/write_plan.h"

namespace {

using namespace support;
using testing::ElementsAre;
using testing::HasSubstr;

using AnswersTest = WrapperTest;

constexpr uint32_t kBase = FlashAddress(256_KB, 0);

TEST_F(AnswersTest, ADamagedFilterIsRefused)
{
    const struct {
        uint32_t offset;
        Bytes rest;
        bool good;
    } cases[] = {
        {498, Concat({Le32(14), {7, 9}}), true},
        {498, Concat({Le32(15), {7, 9}}), false},
        {100, Le32(11), false},
        {100, Le32(0), false},
        {100, Le32(0xFFFFFFFF), false},
        {504, {}, false},
    };
    for (const auto& row : cases) {
        Boot();
        Spoil(0x10, &CpuRegisters::edi, row.offset, Concat({TextBytes("$CMDFILT"), row.rest}));
        PlatformSupportRecord record;
        EXPECT_EQ(SMI_IsSupportKovra(record) == KovraSupport::GoOn, row.good);
        EXPECT_EQ(TimesShown("Invalid KOVRA output data."), row.good ? 0u : 1u);
        EXPECT_EQ(record.filter, (row.good ? Bytes{7, 9} : Bytes{}));
    }
}

TEST_F(AnswersTest, TheInterfaceVersionIsStoredWithoutTheAcCheckToo)
{
    Boot("interface = 0x1906");
    g_IniSettings.AC_Adapter.Flag = 0;
    PlatformSupportRecord record;
    EXPECT_EQ(SMI_IsSupportKovra(record), KovraSupport::GoOn);
    EXPECT_EQ(g_ArgOptions.dwInterfaceVersion, 0x1906u);
}

TEST_F(AnswersTest, ExtendedItemsAreWalkedInsideTheirBuffer)
{
    const auto item = [](uint8_t type, uint32_t length, const Bytes& data) {
        return Concat({{type}, Le32(length), data});
    };
    const Bytes build = item(2, 6, Utf16Bytes("B42"));
    const struct {
        uint32_t count;
        Bytes items;
        const char* text;
    } cases[] = {
        {2, Concat({item(1, 3, Bytes(3)), build}), "B42"},
        {1, Concat({item(1, 3, Bytes(3)), build}), "N/A"},
        {2, Concat({item(1, 0xFFFFFFFB, {}), build}), "N/A"},
        {0xFFFFFFFF, {}, "N/A"},
        {2, Concat({item(1, 230, Bytes(230)), item(2, 64, Utf16Bytes("B4"))}), "B4"},
    };
    for (const auto& row : cases) {
        Spoil(0x11, &CpuRegisters::esi, 0,
              Concat({TextBytes("$EXTINFO"), Le32(row.count), row.items}));
        EXPECT_EQ(SMI_QueryPlatformInfo().value().build, row.text);
    }
}

TEST_F(AnswersTest, FeatureFlagsSwitchOptionsOn)
{
    Boot("features = 0xB2\next_flags = 1");
    ASSERT_TRUE(SMI_GetPlatformInfo());
    const ArgOptions& got = g_ArgOptions;
    EXPECT_TRUE(got.bVersionCheck && got.bNoIdDisplay && got.bHideVersion && got.bPlatformFeature);
    EXPECT_FALSE(got.bModelCheck || got.bVerifyFile || got.bDisableCompare);

    g_IniSettings.FlatForceFlash.Enable = true;
    ASSERT_TRUE(SMI_GetPlatformInfo());
    EXPECT_FALSE(got.bVersionCheck || got.bNoIdDisplay || got.bHideVersion);
    EXPECT_EQ(Trace().Count(0x11), 1u);
}

// Read in another layout than the firmware wrote, or damaged: nothing of it can be trusted.
TEST_F(AnswersTest, AListWithoutItsEndInsideTheAnswerIsMalformed)
{
    Bytes list;
    for (uint32_t i = 0; i < 2304 / 8; ++i)
        Extend(list, Concat({Le32(kBase + i * 0x200), Le32(0x100)}));
    Spoil(0x12, &CpuRegisters::esi, 0, list);
    ProtectMapAreas areas;
    EXPECT_EQ(SMI_GetPlatformProtectMap1(areas), ProtectMapResult::Malformed);
}

TEST_F(AnswersTest, AMapWithoutItsEndInsideTheAnswerIsMalformed)
{
    Spoil(0x12, &CpuRegisters::edi, 0, Bytes(2304, 0xFE));
    ProtectMapAreas areas;
    EXPECT_EQ(SMI_GetPlatformProtectMap1(areas), ProtectMapResult::Malformed);

    Spoil(0x12, &CpuRegisters::edi, 0, Bytes(4096, 0xFE));
    EXPECT_FALSE(SMI_GetPlatformProtectMap2().has_value());
}

TEST_F(AnswersTest, AMovingAreaHasAFourCharacterNameAndItsFlagBehindThat)
{
    g_ArgOptions.bRm = true;
    Spoil(0x12, &CpuRegisters::edi, 0,
          Concat({{2},
                  Le32(kBase),
                  Le32(0x100),
                  TextBytes("STAY"),
                  {0}, //
                  {7},
                  Le32(kBase + 0x200),
                  Le32(0x80),
                  TextBytes("$MOV"),
                  {1},
                  {0xFF}}));
    ProtectMapAreas areas;
    ASSERT_EQ(SMI_GetPlatformProtectMap1(areas), ProtectMapResult::Found);
    ASSERT_EQ(areas.moves.size(), 1u);
    EXPECT_EQ(areas.moves[0].tag, "$MOV");
    EXPECT_EQ(areas.moves[0].range, RangeAt(kBase + 0x200, 0x80));
    EXPECT_EQ(g_ReservedRanges.protectedAreas, SetOf(RangeAt(kBase, 0x100)));
}

TEST_F(AnswersTest, TheGeometryFollowsSizeCodeAndBlockMap)
{
    const struct {
        const char* keys;
        uint32_t size, eraseSize, blocks;
    } cases[] = {
        {"blocks = 0x1000, 16\nblocks = 0x10000, 3", 256_KB, 64_KB, 19},
        {"blocks = 0x1000, 32\nblocks = 0x8000, 4", 256_KB, 4_KB, 36},
        {"size_code = 0xFF", 256_KB, 64_KB, 4},
        {"size_code = 0x0C\nblocks = 0x10000, 16", 1_MB, 64_KB, 16},
        {"size_code = 7\nblocks = 0x100, 0x8000", 8_MB, 0x100, 0x8000},
        {"size_code = 8\nblocks = 0x100, 0x8000\nblocks = 0x100, 0x8000", 0, 0, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.keys);
        Boot(row.keys);
        EXPECT_EQ(SMI_GetFlashPartInfo(), row.size != 0);
        EXPECT_EQ(g_dwRomBase, 0 - row.size);
        EXPECT_EQ(g_dwEraseSize, row.eraseSize);
        EXPECT_EQ(GetFlashBlockCount(), row.blocks);
        EXPECT_EQ(TimesShown("FLASH_TABLE_SIZE out of bound."), row.size == 0 ? 1u : 0u);
    }

    // A part of no size, with an empty map to match it, leaves nothing that could be updated.
    Boot();
    Bytes noSize(0x48);
    noSize[0] = 0xFF;
    pc().afterSmi = [&](const CpuRegisters& request, CpuRegisters&, sim::Pc& machine) {
        if (static_cast<uint8_t>(request.eax >> 8) != 0x13)
            return;
        machine.memory.Write(request.edi, noSize);
        machine.memory.Write(request.esi, Bytes(4));
    };
    EXPECT_FALSE(SMI_GetFlashPartInfo());
    EXPECT_EQ(g_dwFlashPartSize, 0u);
    EXPECT_EQ(GetFlashBlockCount(), 0u);
}

TEST_F(AnswersTest, RegionsOfOneTypeAddUpAndAreOpenOnlyTogether)
{
    Boot("region = 1, 0, 0x4000, 0\nregion = 1, 0x4000, 0x2000, 1\nregion = 2, 0x6000, 0x1000, 1\n"
         "image_region = 5, 0, 0x1000, 1");
    const ExternalRomMap map = SMI_GetExternalRomMap().value();
    EXPECT_EQ(map.platform.totals[1].size, 0x6000u);
    EXPECT_FALSE(map.platform.totals[1].accessible);
    EXPECT_TRUE(map.platform.totals[2].accessible);
    EXPECT_THAT(map.image.totals, testing::Each(testing::Field(&RegionTotal::size, 0u)));
}

TEST_F(AnswersTest, RegionTablesWithoutAnEndStopWithTheirBuffers)
{
    Boot("region = 1, 0, 1, 1\nmap = 1, 0, 1, 1");
    Spoil(0x17, &CpuRegisters::edi, 0, Bytes(512, 1));
    EXPECT_EQ(SMI_GetExternalRomMap().value().platform.regions.size(), 25u);
    Spoil(0x1E, &CpuRegisters::edi, 0, Bytes(3328, 1));
    EXPECT_EQ(SMI_GetWholeRomMap().value().size(), 256u);
}

TEST_F(AnswersTest, BoardTypesCountUpToTheFirstUnknownWord)
{
    Boot("board_type = DCS\nboard_type = COMMERCIAL\nboard_type = SERVERS\nboard_type = MFG");
    ASSERT_TRUE(Parse({"-oemcus", "cusWord", "-mfg"}));
    g_IniSettings.UpdateEC.Flag = 1;
    DetectSpecialBoardType();
    EXPECT_THAT(Trace().Lines(0x19), ElementsAre("smi 19 words=MFG,cusWord,ECCMD status=00"));
    EXPECT_TRUE(g_ArgOptions.bBoardDcs && g_ArgOptions.bBoardCommercial);
    EXPECT_FALSE(g_ArgOptions.bBoardServer || g_ArgOptions.bBoardMfg);
}

TEST_F(AnswersTest, AnImageThatOverrunsTheWindowIsNotCopied)
{
    constexpr uint32_t kWindow = 0x703FF000; // leaves 16 MB and 4 KB of the 20 MB mapping
    Boot("enable = oem-secure\nsecure_window = 0x703FF000\nshort_read = 0");
    Bytes first(1);
    EXPECT_FALSE(SecureImageMemorySetup(Bytes(16_MB + 4_KB + 1, 7)));
    EXPECT_THAT(screen, HasSubstr("secure buffer's size is too small"));
    pc().memory.Read(kWindow, first);
    EXPECT_EQ(first, Bytes{0xFF});

    EXPECT_TRUE(SecureImageMemorySetup(Bytes(16_MB + 4_KB, 7)));
    pc().memory.Read(kWindow, first);
    EXPECT_EQ(first, Bytes{7});
}

} // namespace
