// Firmware variables: their records on the wire, the self-sizing read, and store records.
#include "firmware/scripted_firmware.h"
#include "firmware/variables.h"

namespace {

using namespace support;
using VariablesTest = PcTest;
using VariableWireTest = ScriptedFirmwareTest;

const Bytes kSetupGuidBytes = {0xF4, 0x27, 0x4A, 0xA0, 0x00, 0xDF, 0x42, 0x4D,
                               0xB5, 0x52, 0x39, 0x51, 0x13, 0x02, 0x11, 0x3D};
const Bytes kSetupName = Concat({Utf16Bytes("Setup"), Le16(0)});

TEST_F(VariableWireTest, AWriteCarriesNameHeaderChecksumAndData)
{
    handler = [](CpuRegisters& r) {
        EXPECT_EQ(r.eax >> 8, 0x01u);
        EXPECT_EQ(Peek(r.esi, 22), Concat({kSetupGuidBytes, Le16('A'), Le16(0xFFE9), Le16(0)}));
        EXPECT_EQ(Peek(r.edi, 35), Concat({TextBytes("$K4R$Var$Tbl"),
                                           Le32(0),
                                           Le32(3),
                                           Le32(7),
                                           Bytes(5),
                                           {0x10},
                                           Le16(0xFFFA),
                                           {1, 2, 3}}));
    };
    EXPECT_EQ(WriteVariableByName("A\xE9", kSetupGuid, Bytes{1, 2, 3}), KOVRA_SUCCESS);
    EXPECT_EQ(portAccesses, (std::vector<sim::PortAccess>{{true, 0x80, 1, 0x71}}));
}

TEST_F(VariablesTest, ARawReadDeliversDataOnlyAtTheExactLength)
{
    ASSERT_EQ(WriteVariableByName("Setup", kSetupGuid, Bytes{1, 2, 3}), KOVRA_SUCCESS);
    Bytes data(4, 9);
    uint32_t length = 2;
    EXPECT_EQ(ReadVariableRaw(u"Setup", kSetupGuid, length, data), KOVRA_BUFFER_TOO_SMALL);
    EXPECT_EQ(data, Bytes(4, 9));
    EXPECT_EQ(ReadVariableRaw(u"Setup", kSetupGuid, length, ByteSpan(data).first(2)),
              LIB_BAD_ARGUMENT);
    EXPECT_EQ(ReadVariableRaw(u"Setup", kSetupGuid, length, data), KOVRA_SUCCESS);
    EXPECT_EQ(data, (Bytes{1, 2, 3, 9}));
}

TEST_F(VariablesTest, ASuccessfulReadHasTheDataHoweverTheLengthWasAnnounced)
{
    const Bytes stored = RandomBytes(3000);
    board.SetVariable("Setup", kSetupGuidText, stored);
    for (const uint8_t status : {KOVRA_BUFFER_TOO_SMALL, KOVRA_SUCCESS}) {
        Boot().board.shortVariableStatus = status;
        Bytes data;
        EXPECT_EQ(ReadVariableByName("Setup", kSetupGuid, data), KOVRA_SUCCESS);
        EXPECT_EQ(data, stored);
        EXPECT_EQ(Trace().Count(0x00), 2u);
        EXPECT_EQ(ReadVariableByName("Other", kSetupGuid, data), KOVRA_VARIABLE_NOT_FOUND);
        EXPECT_EQ(data, Bytes());
    }
}

TEST_F(VariableWireTest, AHugeOrEverChangingLengthFailsTheRead)
{
    for (const uint32_t growth : {0xFFFFFFF0u, 1u}) {
        handler = [&](CpuRegisters& r) {
            Poke(r.edi + 16, Le32(ReadU32(Peek(r.edi + 16, 4), 0) + growth));
        };
        Bytes data{1};
        EXPECT_EQ(ReadVariableAlloc(u"db", {}, data), KOVRA_BUFFER_TOO_SMALL);
        EXPECT_EQ(data, Bytes());
    }
}

TEST_F(VariablesTest, SecureBootIsEnforcedByBothValuesOrByItsVariable)
{
    EXPECT_TRUE(IsSecureBootEnforced(1, 1));
    EXPECT_FALSE(IsSecureBootEnforced(1, 0));
    board.SetVariable("SecureBootEnforce", "59d1c24f-50f1-401a-b101-f33e0daed443", {0});
    Boot();
    EXPECT_TRUE(IsSecureBootEnforced(0, 0));
}

TEST_F(VariablesTest, ASetupOptionGoesOutWithTheSetupData)
{
    EXPECT_EQ(ChangeSetupOption(5, "A", 0x66, 0), KOVRA_VARIABLE_NOT_FOUND);
    board.SetVariable("Setup", kSetupGuidText, {1, 2});
    std::vector<std::pair<uint32_t, Bytes>> sent;
    Boot().afterSmi = [&](const CpuRegisters& request, CpuRegisters& answer, sim::Pc& pc) {
        if (request.eax == 0x00EF)
            return;
        Bytes bytes(request.ecx - request.esi);
        pc.memory.Read(request.esi, bytes);
        sent.emplace_back(request.eax, bytes);
        answer.eax = 0;
        pc.memory.Write(request.ecx, Concat({Le32(1), Le16(5), Le16(2)}));
    };
    EXPECT_EQ(ChangeSetupOption(5, "A", 0x66, 2), 0);
    EXPECT_EQ(ChangeSetupOption(5, "A", 0x66, 3), 0);
    const Bytes dataAndList = {1, 2, 1, 0, 0, 0, 5, 0, 'A', 0};
    EXPECT_EQ(sent, (decltype(sent){{0x66, dataAndList},
                                    {0x52EF, Concat({kSetupGuidBytes, Le32(5), Le32(2), kSetupName,
                                                     dataAndList})}}));
}

TEST(StoreRecordTest, BothFormsAreBuiltAndReadBack)
{
    const Bytes data = {1, 2, 3, 4};
    const Bytes tail = Concat({Le32(12), Le32(4), kSetupGuidBytes, kSetupName, data});
    const std::pair<bool, Bytes> forms[] = {
        {false, Concat({{0xAA, 0x55, 0x7F, 0}, Le32(7), tail})},
        {true, Concat({{0xAA, 0x55, 0x3F, 0}, Le32(7), Bytes(28), tail})},
    };
    for (const auto& [authenticated, expected] : forms) {
        Bytes record;
        ASSERT_EQ(CreateNvVariableRecord(authenticated, "Setup", kSetupGuid, 4, data, record), 0);
        EXPECT_EQ(record, expected);
        ByteView found;
        EXPECT_EQ(GetNvVariableData(expected, found), LIB_SUCCESS);
        EXPECT_EQ(Bytes(found.begin(), found.end()), data);
        EXPECT_EQ(GetNvVariableData(ByteView(record).first(record.size() - 1), found),
                  LIB_BAD_EXTENT);
        EXPECT_EQ(GetNvVariableData(Patched(record, 0, {0}), found), LIB_FAILURE);
        EXPECT_EQ(CreateNvVariableRecord(authenticated, "Setup", kSetupGuid, 64_KB, {}, record),
                  LIB_BAD_ARGUMENT);
    }
}

} // namespace
