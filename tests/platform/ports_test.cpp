// Port access: its order, its widths and its waits.
#include "platform/hardware.h"
#include "platform/ports.h"
#include "platform/speaker.h"
#include "support/pc_test.h"

namespace {

using namespace support;
using Accesses = std::vector<sim::PortAccess>;
using PortsTest = PcTest;

TEST_F(PortsTest, ReadsConditionValuesByteByByteWithAWaitAfterEach)
{
    Boot("io = 0x300, 0x34\nio = 0x301, 0x12\npci = 0, 31, 3, 0x40, 0xCAFE0001");
    EXPECT_EQ(ReadIoValue(0x300, 1), 0x34u);
    EXPECT_EQ(ReadIoValue(0x300, 2), 0x1234u);
    EXPECT_EQ(ReadIoValue(0x300, 4), 0xFFFF1234u);
    EXPECT_EQ(pc().clock.Milliseconds(), 70u);

    portAccesses.clear();
    EXPECT_EQ(ReadPciValue(0, 31, 3, 0x40), 0xCAFE0001);
    EXPECT_EQ(portAccesses,
              (Accesses{{true, 0xCF8, 4, 0x8000FB40}, {false, 0xCFC, 4, 0xCAFE0001}}));
}

TEST_F(PortsTest, KeepsTheCmosBanksApartAndWaitsOnlyAfterReads)
{
    CmosWriteByte(0x20, 1);
    CmosHighWriteByte(0x20, 2);
    EXPECT_EQ(pc().clock.Milliseconds(), 0u);
    EXPECT_EQ(pc().cmos.Read(0xA0), 2);
    EXPECT_EQ(CmosReadByte(0x20), 1);
    EXPECT_EQ(CmosHighReadByte(0x20), 2);
    EXPECT_EQ(pc().clock.Milliseconds(), 20u);
}

TEST_F(PortsTest, ProcessorRegistersKeepTheirHalves)
{
    WriteMsr(0x1B, 1, 2);
    EXPECT_EQ(pc().board.msrs[0x1B], 0x200000001u);
    uint32_t low = 0;
    uint32_t high = 0;
    ReadMsr(0x1B, low, high);
    EXPECT_EQ(std::pair(low, high), std::pair(1u, 2u));
    pc().board.cpuId[{7, 1}] = {1, 2, 3, 4};
    EXPECT_EQ(CpuIdEx(7, 1).edx, 4u);
}

TEST_F(PortsTest, BlocksStepThroughPortsAndStringsStayOnOne)
{
    Boot("io = 0x300, 0x11\nio = 0x304, 0x22");
    EXPECT_EQ(PortRead64(0x300), 0xFFFFFF22FFFFFF11);
    Bytes data(6);
    EXPECT_EQ(PortReadBlock16(0x300, data), 6u);
    EXPECT_EQ(data, (Bytes{0x11, 0xFF, 0xFF, 0xFF, 0x22, 0xFF}));

    portAccesses.clear();
    PortWrite64(0x310, 1, 2);
    PortWriteBlock32(0xFFFC, Concat({Le32(3), Le32(4)}));
    const uint16_t words[] = {5, 6};
    OutPortString16(0x320, words);
    EXPECT_EQ(portAccesses, (Accesses{{true, 0x310, 4, 1},
                                      {true, 0x314, 4, 2},
                                      {true, 0xFFFC, 4, 3},
                                      {true, 0, 4, 4},
                                      {true, 0x320, 2, 5},
                                      {true, 0x320, 2, 6}}));
    EXPECT_EQ(pc().clock.Milliseconds(), 0u);
}

TEST_F(PortsTest, TheSpeakerLeavesTheOtherBitsOfItsPortAlone)
{
    Boot("io = 0x61, 0x31");
    StartSpeaker(1000); // 1193180 / 1000 = 4A9h
    StartSpeaker(0);
    EXPECT_EQ(portAccesses, (Accesses{{true, 0x43, 1, 0xB6},
                                      {true, 0x42, 1, 0xA9},
                                      {true, 0x42, 1, 0x04},
                                      {false, 0x61, 1, 0x31},
                                      {true, 0x61, 1, 0x33},
                                      {false, 0x61, 1, 0x31},
                                      {true, 0x61, 1, 0x30}}));
}

} // namespace
