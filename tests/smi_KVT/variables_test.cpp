// The variable wrappers: the two steps of a read, and the value forms of a write.
#include "smi_KVT/wrapper_test.h"

#include "smi_KVT/variables.h"

namespace {

using namespace support;
using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Le;

using VariablesTest = WrapperTest;

TEST_F(VariablesTest, AReadThatSucceedsHasTheDataEvenWithOneTry)
{
    const Bytes value = RandomBytes(20);
    board.SetVariable("Setup", kSetupGuidText, value);
    g_dwSMIErrorRetry = 1;
    for (const char* keys : {"short_read = 2", "short_read = 0"}) {
        for (const uint32_t firstLength : {0, 256}) {
            Boot(keys);
            ByteVector data;
            EXPECT_EQ(SMI_VariableRead({"Setup", kSetupGuid, 256, true, firstLength}, data), 0);
            EXPECT_EQ(data, value);
            EXPECT_THAT(Trace().Values(0x00, "size"), ElementsAre(firstLength, 20));
        }
    }
}

TEST_F(VariablesTest, NoLengthLeadsAReadPastItsCapacity)
{
    board.SetVariable("Setup", kSetupGuidText, Bytes(8));
    for (const uint32_t length : {18u, 0xFFFFFFF0u}) {
        Boot("short_read = 0");
        Spoil(0x00, &CpuRegisters::edi, 16, Le32(length));
        ByteVector data;
        EXPECT_EQ(SMI_VariableRead({"Setup", kSetupGuid, 17}, data), 0x02);
        EXPECT_TRUE(data.empty());
        EXPECT_THAT(Trace().Values(0x00, "size"), Each(Le(17u)));
    }
}

TEST_F(VariablesTest, ALengthThatNeverSettlesFailsTheRead)
{
    board.SetVariable("Setup", kSetupGuidText, Bytes(1));
    uint32_t length = 1;
    pc().afterSmi = [&](const CpuRegisters& request, CpuRegisters&, sim::Pc& machine) {
        machine.memory.Write(request.edi + 16, Le32(++length));
    };
    ByteVector data;
    EXPECT_NE(SMI_VariableRead({"Setup", kSetupGuid, 1024}, data), 0);
    EXPECT_EQ(Trace().Count(0x00), 2 * 5u);
}

TEST_F(VariablesTest, EachWriteOptionHasItsForm)
{
    const struct {
        const char* name;
        const char* option;
        std::optional<Bytes> stored;
    } cases[] = {
        {"SystemProductName", "-wv:AB", Bytes{'A', 'B', 0}},
        {"SystemProductName", "-wu:AB", Bytes{'A', 0, 'B', 0, 0, 0}},
        {"SystemProductName", "-wu:", Bytes{0, 0}},
        {"SystemProductName", "-ev", std::nullopt},
        {"Uuid", "-wv:000102030405060708090A0B0C0D0E0f",
         Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"uuid", "-wv:1", Bytes{'1', 0}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.option);
        Reset();
        ASSERT_TRUE(Parse({row.name, row.option}));
        EXPECT_TRUE(SMI_VariableWriteNG(row.name));
        EXPECT_EQ(board.Variable(row.name, kDefaultGuidText), row.stored);
    }
    EXPECT_THAT(screen, HasSubstr("Warning: uuid GUID not found."));
}

TEST_F(VariablesTest, ARefusedValueNeverReachesTheFirmware)
{
    const struct {
        const char* name;
        std::string option;
        const char* shown;
    } cases[] = {
        {"Version", "-wv:" + std::string(64, 'v'), "must smaller than 40."},
        {"Uuid", "-wu:1", "Uuid must use with /WV"},
        {"Uuid", "-wv:0001", "32"},
        {"Uuid", "-wv:" + std::string(32, 'x'), "32"},
    };
    for (const auto& row : cases) {
        Reset();
        ASSERT_TRUE(Parse({row.name, row.option}));
        EXPECT_FALSE(SMI_VariableWriteNG(row.name));
        EXPECT_THAT(screen, HasSubstr(row.shown));
    }
    EXPECT_FALSE(SMI_VariableWrite("Setup", kSetupGuid, Bytes(8193)));
    EXPECT_EQ(Trace().Count(0x01), 0u);
}

} // namespace
