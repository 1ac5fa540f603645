// Physical memory, the image blocks and the signature search.
#include "lib/status.h"
#include "platform/image_blocks.h"
#include "platform/physical_memory.h"
#include "platform/signature.h"
#include "support/pc_test.h"

namespace {

using namespace support;
using sim::DpmiService;

class PhysicalMemoryTest : public PcTest {
protected:
    static Bytes Peek(uint32_t address, size_t size)
    {
        Bytes data(size);
        pc().memory.Read(address, data);
        return data;
    }

    static void Refuse(DpmiService service) { pc().board.dpmiFailures[service] = {{1, 0}}; }
    static bool HoldsNothing() { return pc().dpmi.Usage() == sim::DpmiUsage(); }
};

TEST_F(PhysicalMemoryTest, TransfersOnEitherSideOfOneMegabyteAndAcrossIt)
{
    for (const uint32_t address : {1_MB - 64, 1_MB - 20, 1_MB, 5_MB + 3}) {
        Bytes data = RandomBytes(64, address);
        ASSERT_TRUE(AccessPhysicalMemory(false, address, data));
        EXPECT_EQ(Peek(address, 64), data) << address;
        Bytes back(64);
        EXPECT_TRUE(ReadPhysicalMemory(uint64_t{7} << 32 | address, back));
        EXPECT_EQ(back, data) << address;
    }
    EXPECT_TRUE(HoldsNothing());
}

TEST_F(PhysicalMemoryTest, ARangeMayEndAtFourGigabytesButNotWrap)
{
    HeapBlock block;
    ASSERT_EQ(ReadPhysicalBlock(0xFFFFFFF0, block, 16), LIB_SUCCESS);
    EXPECT_TRUE(::SameBytes(block.Bytes(), Cut(board.Flash(), 256_KB - 16, 16)));
    EXPECT_EQ(ReadPhysicalBlock(0xFFFFFFF0, block, 17), LIB_FAILURE);
    EXPECT_EQ(block.Size(), 16u);
    const Bytes low = Peek(0, 16);
    EXPECT_FALSE(WritePhysicalMemory(0xFFFFFFF0, RandomBytes(32)));
    EXPECT_EQ(Peek(0, 16), low);
}

TEST_F(PhysicalMemoryTest, ARefusalByTheHostTransfersNothingAndKeepsNothing)
{
    for (const DpmiService service : {DpmiService::Mapping, DpmiService::Descriptor}) {
        Boot();
        Refuse(service);
        Bytes data = RandomBytes(32);
        const Bytes before = Peek(1_MB - 16, 32);
        EXPECT_FALSE(AccessPhysicalMemory(false, 1_MB - 16, data));
        EXPECT_EQ(Peek(1_MB - 16, 32), before);
        EXPECT_THAT(screen, testing::HasSubstr("Allocate Physical Memory failed."));
        EXPECT_EQ(CopyFromPhysical(data, 2_MB), -1);
        EXPECT_THAT(screen, testing::HasSubstr("Error: AllocateLDTDescriptor"));
        EXPECT_EQ(ReadPhysDword(2_MB), 0xFFFFFFFF);
        EXPECT_EQ(AllocPhysicalImageBlock(data), std::nullopt);
        // Neither of these needs the host.
        EXPECT_TRUE(AccessPhysicalMemory(true, 1_MB - 32, data));
        EXPECT_TRUE(AccessPhysicalMemory(true, 1_MB, {}));
        EXPECT_TRUE(HoldsNothing());
    }
}

TEST_F(PhysicalMemoryTest, WritesSingleValuesOfThreeWidths)
{
    pc().memory.Write(2_MB, Bytes(16));
    for (const uint32_t width : {1, 2, 3, 4})
        WritePhysMem(2_MB, 4 * (width - 1), 0x44332211, width);
    EXPECT_EQ(Peek(2_MB, 16), Concat({Le32(0x11), Le32(0x2211), Le32(0), Le32(0x44332211)}));
    EXPECT_EQ(ReadPhysDword(2_MB, 3), 0x44332211u);
}

TEST_F(PhysicalMemoryTest, AWindowIsMappedFromTheBoundaryBelowItsAddress)
{
    const std::optional<uint32_t> linear = MapPhysicalWindow(4_MB + 1_KB, 20_MB);
    ASSERT_TRUE(linear);
    EXPECT_EQ(pc().dpmi.Translate({*linear - 1_KB, 20_MB}), 4_MB);
    const Bytes image = RandomBytes(100_KB);
    EXPECT_TRUE(WriteLinear(*linear, image));
    EXPECT_EQ(Peek(4_MB + 1_KB, image.size()), image);
    EXPECT_EQ(MapPhysicalWindow(0xFF000000, 20_MB), std::nullopt);
    EXPECT_EQ(pc().dpmi.Usage(), sim::DpmiUsage{.mappings = 1});
}

TEST_F(PhysicalMemoryTest, ImageBlocksHoldTheirDataUntilFreed)
{
    const Bytes data = RandomBytes(64_KB);
    const uint32_t first = AllocPhysicalImageBlock(data).value();
    EXPECT_TRUE(FreePhysicalImageBlock(AllocPhysicalImageBlock(data).value()));
    const uint32_t last = AllocPhysicalImageBlock(RandomBytes(100, 2)).value();
    EXPECT_EQ(Peek(first, data.size()), data);
    EXPECT_EQ(Peek(last, 100), RandomBytes(100, 2));
    EXPECT_FALSE(FreePhysicalImageBlock(first + 1));

    Refuse(DpmiService::FreeBlock);
    EXPECT_FALSE(FreePhysicalImageBlock(last));
    pc().board.dpmiFailures.clear();
    EXPECT_TRUE(FreePhysicalImageBlock(last));
    EXPECT_TRUE(FreePhysicalImageBlock(first));
    EXPECT_FALSE(FreePhysicalImageBlock(first));
    EXPECT_TRUE(HoldsNothing());
}

TEST(FindSignatureTest, SearchesAGridInEitherDirection)
{
    constexpr std::optional<uint32_t> kNone;
    const struct {
        std::string_view data, pattern;
        uint32_t step;
        std::optional<uint32_t> forward, backward;
    } cases[] = {
        {"ab..ab..", "ab", 4, 0, 4},         {"......ab", "ab", 2, 6, 6}, // ends on the last byte
        {".ab..ab.", "ab", 2, kNone, kNone}, {"....a", "ab", 4, kNone, kNone},
        {"ab", "abc", 1, kNone, kNone},      {"ab..", "ab", 4, kNone, kNone},
        {"ab..", "ab", 0, kNone, kNone},     {"ab..", "", 1, kNone, kNone},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindSignature(AsBytes(c.data), AsBytes(c.pattern), c.step), c.forward) << c.data;
        EXPECT_EQ(FindSignature(AsBytes(c.data), AsBytes(c.pattern), c.step, true), c.backward)
            << c.data;
    }
}

TEST_F(PhysicalMemoryTest, FindsASignatureOnTheFirstByteOfARange)
{
    pc().memory.Write(2_MB, TextBytes("$TAG"));
    uint32_t offset = 7;
    EXPECT_EQ(FindPhysicalSignature(2_MB, 64, AsBytes("$TAG"), 16, false, offset), LIB_SUCCESS);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(FindPhysicalSignature(2_MB - 32, 64, AsBytes("$TAG"), 16, true, offset), LIB_SUCCESS);
    EXPECT_EQ(offset, 32u);
    EXPECT_EQ(FindPhysicalSignature(2_MB, 64, AsBytes("$NOT"), 16, false, offset), LIB_NOT_FOUND);
}

} // namespace
