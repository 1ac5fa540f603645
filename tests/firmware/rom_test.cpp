// The library's routines for the flash part and for images.
#include "firmware/image_info.h"
#include "firmware/rom.h"
#include "lib/file.h"
#include "lib/text.h"
#include "support/pc_test.h"

namespace {

using namespace support;

// 256 KB: sixteen blocks of 4 KB, then three of 64 KB.
constexpr std::string_view kMixedBlocks = "blocks = 0x1000, 16\nblocks = 0x10000, 3\n";

class RomTest : public PcTest {
protected:
    void BootWithBiosRegion(uint32_t offset, uint32_t size, std::string_view more = "")
    {
        Boot(std::string(kMixedBlocks) + Format("region = 1, %u, %u, 1\n", offset, size) +
             std::string(more));
    }

    static Bytes Copy(const HeapBlock& block)
    {
        return {block.Bytes().begin(), block.Bytes().end()};
    }

    // Collects the sub-codes of function 1Fh from now on.
    void WatchNotices()
    {
        pc().beforeSmi = [this](CpuRegisters& r, sim::Pc&) {
            if (r.eax >> 8 == 0x1F)
                notices.push_back(r.ecx);
        };
    }

    std::vector<uint32_t> notices;
};

TEST_F(RomTest, ReadsExactlyTheBiosRegionAtAnyAlignment)
{
    const struct {
        uint32_t offset, size;
        size_t reads;
    } cases[] = {{0, 256_KB, 19},   {0, 8_KB, 2},     {64_KB, 192_KB, 3}, {60_KB + 1, 4_KB, 2},
                 {4_KB, 70_KB, 16}, {130_KB, 100, 1}, {256_KB - 1, 1, 1}};
    for (const auto& c : cases) {
        BootWithBiosRegion(c.offset, c.size);
        HeapBlock region;
        ASSERT_EQ(ReadBiosRegion(region), LIB_SUCCESS) << c.offset;
        EXPECT_THAT(Copy(region), SameBytes(Cut(board.Flash(), c.offset, c.size)));
        EXPECT_EQ(Trace().Count(0x14), c.reads) << c.offset;
    }
}

TEST_F(RomTest, TheWholePartStandsInOnlyWhenThereIsNoBiosRegion)
{
    for (const char* keys : {"", "region = 2, 0, 0x1000, 1"}) {
        Boot(keys);
        HeapBlock region;
        ASSERT_EQ(ReadBiosRegion(region), LIB_SUCCESS);
        EXPECT_THAT(Copy(region), SameBytes(board.Flash()));
    }
}

TEST_F(RomTest, AFailedReadGivesNoDataAndStillSendsTheEndNotice)
{
    const std::pair<const char*, int> cases[] = {
        {"fail = 0x13, 0x23, 1, 0", LIB_FAILURE},
        {"fail = 0x17, 0x22, 1, 0", LIB_FAILURE},
        {"fail = 0x14, 0x24, 2, 1", LIB_FAILURE},
        {"locked = 0x20000, 0x10000", LIB_LOCKED},
    };
    for (const auto& [keys, status] : cases) {
        BootWithBiosRegion(64_KB, 192_KB, keys);
        notices.clear();
        WatchNotices();
        HeapBlock region;
        EXPECT_EQ(ReadBiosRegion(region), status) << keys;
        EXPECT_EQ(region.Size(), 0u);
        EXPECT_EQ(notices.at(notices.size() - 1), 0u);
    }
}

TEST_F(RomTest, AnswersThatDoNotFitThePartAreRefusedBeforeAnyRead)
{
    const auto regionAt = [](uint32_t offset, uint32_t size) {
        return Concat({{1}, Le32(offset), Le32(size), {1, 0xFF}});
    };
    const struct {
        uint32_t function;
        uint32_t CpuRegisters::*buffer;
        Bytes answer;
    } cases[] = {
        {0x17, &CpuRegisters::edi, regionAt(192_KB, 64_KB + 1)},
        {0x17, &CpuRegisters::edi, regionAt(0xFFFF0000, 128_KB)},
        {0x17, &CpuRegisters::edi, regionAt(0, 0)},
        {0x13, &CpuRegisters::edi, {0}},
        {0x13, &CpuRegisters::edi, Bytes(72, 0xFF)},
        {0x13, &CpuRegisters::esi, Concat({Le16(0x100), Le16(3), Le32(0xFFFF)})},
        {0x13, &CpuRegisters::esi, Concat({Le16(0xFFFE), Le16(0xFFFF)})},
    };
    for (const auto& c : cases) {
        BootWithBiosRegion(64_KB, 192_KB);
        pc().afterSmi = [&](const CpuRegisters& request, CpuRegisters&, sim::Pc& pc) {
            if (request.eax >> 8 == c.function)
                pc.memory.Write(request.*c.buffer, c.answer);
        };
        HeapBlock region;
        EXPECT_EQ(ReadBiosRegion(region), LIB_BAD_EXTENT) << &c - cases;
        EXPECT_EQ(Trace().Count(0x14), 0u);
    }
}

TEST_F(RomTest, AWriteChangesItsBytesAndNoOthers)
{
    const struct {
        uint32_t offset, size;
        size_t writes;
    } cases[] = {{0, 4_KB, 1}, {4_KB - 2, 4, 2}, {50_KB, 80_KB, 4}, {248_KB - 1, 1, 1}};
    for (const auto& c : cases) {
        BootWithBiosRegion(8_KB, 248_KB);
        notices.clear();
        WatchNotices();
        const Bytes data = RandomBytes(c.size, c.offset + 7);
        const Bytes expected = Patched(board.Flash(), 8_KB + c.offset, data);
        EXPECT_EQ(WriteBiosRegionData(data, c.offset), LIB_SUCCESS);
        EXPECT_THAT(board.Flash(), SameBytes(expected));
        EXPECT_EQ(Trace().Count(0x15), c.writes) << c.offset;
        EXPECT_EQ(notices, (std::vector<uint32_t>{1, 2, 3, 0}));
    }
}

TEST_F(RomTest, NothingIsWrittenOutsideTheRegionOrAfterAFailure)
{
    BootWithBiosRegion(8_KB, 8_KB);
    EXPECT_EQ(WriteBiosRegionData(Bytes(2), 8_KB - 1), LIB_FAILURE);
    EXPECT_EQ(WriteBiosRegionData(Bytes(2), 0xFFFFFFFF), LIB_FAILURE);
    for (const char* keys :
         {"fail = 0x14, 0x24, 2, 1", "fail = 0x17, 0x22, 1, 1", "fail = 0x15, 0x25, 1, 1"}) {
        BootWithBiosRegion(8_KB, 8_KB, keys);
        EXPECT_EQ(WriteBiosRegionData(Bytes(8_KB), 0), LIB_FAILURE) << keys;
    }
    EXPECT_TRUE(board.FlashUnchanged());
}

TEST_F(RomTest, AsksForVersionSizeAndRegions)
{
    BootWithBiosRegion(64_KB, 192_KB, "interface = 0x1705");
    Bytes buffer(kVersionBufferSize);
    uint8_t supported = 0;
    uint16_t version = 0;
    EXPECT_EQ(GetKovraVersion(buffer, supported, version), 0);
    EXPECT_EQ(version, 0x1705);
    uint32_t offset = 0;
    uint32_t size = 0;
    EXPECT_EQ(FindRomMapEntry(2, offset, size), -1);
    EXPECT_EQ(FindRomMapEntry(1, offset, size), 0);
    EXPECT_EQ(std::pair(offset, size), std::pair(64_KB, 192_KB));
    EXPECT_EQ(SendFlashCompleteRecord(0, COMPLETE_POWER_OFF, 0), 0);
    EXPECT_EQ(ending, sim::Ending::PowerOff);

    EXPECT_EQ(GetRomSizeFromPartInfo(Bytes{0}), 0u);
    EXPECT_EQ(GetRomSizeFromPartInfo(Bytes{5}), 2_MB);
    EXPECT_EQ(GetRomSizeFromPartInfo(Concat({Bytes(0x44, 0xFF), Le32(24_MB)})), 24_MB);
}

TEST_F(RomTest, TheWholeRomMapIsTriedFiveTimes)
{
    WholeRomMapList list;
    EXPECT_EQ(LoadWholeRomMap(list), KOVRA_FUN_NOT_SUPPORTED);
    EXPECT_EQ(pc().clock.Milliseconds(), 5 * 110u);
    Boot("map = 3, 0x10000, 0x2000, 7\nfail = 0x1E, 0x22, 1, 4");
    EXPECT_EQ(LoadWholeRomMap(list), KOVRA_SUCCESS);
    EXPECT_EQ(list, (WholeRomMapList{{3, 0xFFFD0000, 0x2000, 7}}));
}

TEST_F(RomTest, ReportsTheVersionOfAnImageOrOfTheRunningRom)
{
    const Bytes image = Concat({MakeRom({.version = "2.00"}), MakeRom({.version = "3.00"})});
    EXPECT_EQ(GetBiosVersionFromBvdt(image), "3.00");
    {
        const File file("report.txt", "wb");
        WriteConfigAndBiosVersion(file.Stream(), {}, 0x1A, "Desk");
        EXPECT_EQ(screen, "");
        WriteConfigAndBiosVersion(file.Stream(), Bytes(64), kNoConfigId, "");
    }
    EXPECT_EQ(board.disk.ReadText("report.txt"), " - Config Name ID: [Desk] \n"
                                                 " - Config ID: [1a](In hex)\n"
                                                 " - BIOS Version(From BVDT): \"1.00\"\n\n"
                                                 " - Config Name ID: [] \n"
                                                 " - Config ID: [](In hex)\n"
                                                 " - BIOS Version(From BVDT): \"\"\n\n");
    EXPECT_EQ(screen, "Read Memory data failed!\nCan't write BIOS Version fo File!\n");
}

TEST(PeImageTest, NeedsBothSignaturesAndAWholeHeader)
{
    const Bytes image = Concat({FieldBytes("MZ", 60), Le32(0x40), FieldBytes("PE", 248)});
    EXPECT_EQ(CheckPeImage(image), LIB_SUCCESS);
    EXPECT_EQ(CheckPeImage(Patched(image, 0, {'N'})), LIB_FAILURE);
    EXPECT_EQ(CheckPeImage(Patched(image, 0x42, {1})), LIB_FAILURE);
    EXPECT_EQ(CheckPeImage(Cut(image, 0, image.size() - 1)), LIB_BAD_EXTENT);
    EXPECT_EQ(CheckPeImage(Cut(image, 0, 63)), LIB_BAD_EXTENT);
    EXPECT_EQ(CheckPeImage(Patched(image, 60, Le32(0xFFFFFFF0))), LIB_BAD_EXTENT);
}

} // namespace
