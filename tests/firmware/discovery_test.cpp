// The search for the SMI command port and value.
#include "firmware/calls.h"
#include "firmware/discovery.h"
#include "firmware/oem_notify.h"
#include "sim/acpi.h"
#include "support/pc_test.h"

namespace {

using namespace support;
using Patches = std::vector<std::pair<uint32_t, Bytes>>;

class DiscoveryTest : public PcTest {
protected:
    ~DiscoveryTest() override
    {
        SetSmiPort(0xB2);
        SetSmiValue(0xEF);
    }

    void BootWith(const Patches& patches)
    {
        Boot("smi = 0x1B4, 0xC1");
        for (const auto& [address, bytes] : patches)
            pc().memory.Write(address, bytes);
        SetSmiPort(1);
        SetSmiValue(2);
    }
};

TEST_F(DiscoveryTest, CallsReachABoardWithItsOwnPortAndValue)
{
    Boot("smi = 0x1B4, 0xC1");
    EXPECT_EQ(KovraCall1Fh(1), LIB_NOT_SUPPORTED);
    ASSERT_EQ(K4RSearchSMI(), 0);
    EXPECT_EQ(KovraCall1Fh(1), LIB_SUCCESS);
}

TEST_F(DiscoveryTest, StoresBothValuesOrNeither)
{
    const Bytes tag = Concat({TextBytes("$KOVRA"), Le16(0x1234)});
    const Bytes rsdp = Concat({TextBytes("RSD PTR "), Bytes(8), Le32(sim::kRsdtAddress)});
    const std::pair<uint32_t, Bytes> noTag = {sim::kSignatureAddress, {0}};
    const std::pair<uint32_t, Bytes> noRsdp = {sim::kRsdpAddress, {0}};
    const struct {
        const char* what;
        Patches patches;
        int result, port, value;
    } cases[] = {
        {"tag in the last paragraph", {noTag, {0xFFFF0, tag}}, 0, 0x1B4, 0x1234},
        {"tag below the root pointer", {noTag, {0xF0000, tag}}, 0, 0x1B4, 0xEF},
        {"tag off the grid", {noTag, {0xF8008, tag}}, 0, 0x1B4, 0xEF},
        {"value 0", {{sim::kSignatureAddress + 6, Le16(0)}}, 0, 0x1B4, 0xEF},
        {"root pointer first", {noRsdp, {0xF0000, rsdp}}, 0, 0x1B4, 0xC1},
        {"root pointer last", {noRsdp, {0xFFFF0, rsdp}}, 0, 0x1B4, 0xEF},
        {"wide port", {{sim::kFadtAddress + 48, Le32(0x700B0)}}, 0, 0xB0, 0xC1},
        {"no root pointer", {noRsdp}, -1, 1, 2},
        {"no RSDT", {{sim::kRsdpAddress + 16, Le32(0)}}, -1, 1, 2},
        {"RSDT at the end of memory", {{sim::kRsdpAddress + 16, Le32(0xFFFFFFF0)}}, -1, 1, 2},
        {"short RSDT", {{sim::kRsdtAddress + 4, Le32(35)}}, -1, 1, 2},
        {"endless RSDT",
         {{sim::kRsdtAddress + 4, Le32(0xFFFFFFFF)}, {sim::kFadtAddress, {0}}},
         -1,
         1,
         2},
        {"port 0", {{sim::kFadtAddress + 48, Le32(0)}}, -1, 1, 2},
    };
    for (const auto& c : cases) {
        BootWith(c.patches);
        EXPECT_EQ(K4RSearchSMI(), c.result) << c.what;
        EXPECT_EQ(GetSmiCmdPort(), c.port) << c.what;
        EXPECT_EQ(GetSwSmiValue(), c.value) << c.what;
        EXPECT_EQ(screen, "") << c.what;
    }
}

TEST_F(DiscoveryTest, TheOlderSearchSaysWhatIsMissing)
{
    uint8_t value = 0;
    uint16_t port = 0;
    BootWith({});
    EXPECT_TRUE(FindSMICommadPort(value, port));
    EXPECT_EQ(value, 0xC1);
    EXPECT_EQ(port, 0x1B4);

    const std::pair<uint32_t, const char*> cases[] = {
        {sim::kRsdpAddress, "RSD PTR not found."},
        {sim::kFadtAddress, "FACP not found."},
        {sim::kFadtAddress + 48, "SMI Cmd not found."},
    };
    for (const auto& [address, message] : cases) {
        BootWith({{address, Le32(0)}});
        EXPECT_FALSE(FindSMICommadPort(value, port));
        EXPECT_THAT(screen, testing::HasSubstr(message));
    }
}

TEST_F(DiscoveryTest, TheOemNotificationUsesTheLowByteOfThePort)
{
    SetSmiPort(0x1B2);
    pc().afterSmi = [](const CpuRegisters&, CpuRegisters&, sim::Pc& pc) { pc.ports.smiData = 0; };
    EXPECT_FALSE(NotifyOemSmi74());
    EXPECT_EQ(portAccesses,
              (std::vector<sim::PortAccess>{
                  {true, 0xB3, 1, 0xFF}, {true, 0xB2, 1, 0x74}, {false, 0xB3, 1, 0}}));
}

} // namespace
