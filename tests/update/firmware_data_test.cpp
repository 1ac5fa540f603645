// The wrappers for customize data, conditions and variables, where no action reaches them.
#include "../app/front_end_test.h"
#include "smi_KVT/conditions.h"
#include "smi_KVT/customize_data.h"
#include "smi_KVT/variables.h"
#include "update/actions/listings.h"

using namespace support;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

class FirmwareData : public FrontEndTest {
protected:
    // Lays the bytes over every answer that comes back in the record at ECX.
    static void SpoilAnswers(uint32_t offset, const Bytes& bytes)
    {
        pc().afterSmi = [=](const CpuRegisters& request, CpuRegisters&, sim::Pc& machine) {
            machine.memory.Write(request.ecx + offset, bytes);
        };
    }
};

TEST_F(FirmwareData, OnlyNotSupportedMeansThatThereIsNoCustomizeData)
{
    EXPECT_FALSE(SMI_CustomizeDataIsSupport());
    Boot("fail = 0x41, 0x24, 1, 0");
    EXPECT_TRUE(SMI_CustomizeDataIsSupport());
    EXPECT_EQ(screen, "");
}

TEST_F(FirmwareData, AQueryChecksSizesAndFlags)
{
    const struct {
        uint32_t offset;
        Bytes bytes;
        std::optional<uint64_t> value;
        const char* message;
    } cases[] = {
        {8, {0xFF, 2}, 0, ""},
        {8, {0xFF, 1}, {}, "physical size = 0x20000, data size for write request = 0x30000"},
        {10, Le32(0x2FFFF), {}, "physical size = 0x2FFFF, data size for write request = 0x30000"},
        {8, {2, 3}, {}, "block size = 0x2, data size index = 0x3"},
        {14, {0x00, 0x20, 7, 0, 0, 0, 1}, 0x100000007, ""},
        {14, Le16(0xA000), {}, "Type not support"},
        {14, Le16(0x0001), {}, "Incorrect data KOVRA return"},
    };
    for (const auto& [offset, bytes, value, message] : cases) {
        Boot();
        SpoilAnswers(offset, bytes);
        EXPECT_EQ(SMI_CustomizeDataQuery(4, 0x30000), value) << screen;
        EXPECT_THAT(screen, HasSubstr(message));
    }
}

TEST_F(FirmwareData, ConditionsPassWhenOneOfEachTypeDoes)
{
    g_IniSettings.ConditionalData.entries = {
        {4, 0, TextBytes("1.00")}, {5, 2, Le16(7)}, {4, 3, Le32(9)}};
    const struct {
        const char* keys;
        bool passed;
        int refusedType;
    } cases[] = {
        {"verdict = 0, 1, 1", true, 0},
        {"verdict = 0, 0, 1", false, 5},
        {"verdict = 0", false, 4},
        {"fail = 0x45, 1, 1, 0", true, 0},
    };
    for (const auto& [keys, passed, refusedType] : cases) {
        Boot(keys);
        const auto verdict = CheckConditionalDataByBios();
        ASSERT_TRUE(verdict) << keys;
        EXPECT_EQ(verdict->passed, passed) << keys;
        EXPECT_EQ(verdict->refusedType, refusedType) << keys;
    }

    Boot();
    CheckConditionalDataByBios();
    EXPECT_THAT(Trace().Values(0x45, "format"), ElementsAre(1, 2, 3));
    EXPECT_THAT(Trace().Values(0x45, "size"), ElementsAre(4, 2, 4));
}

TEST_F(FirmwareData, KeshRebrandingWaivesTheBrandCondition)
{
    Boot("verdict = 0");
    g_IniSettings.ConditionalData.entries = {{3, 1, TextBytes("BRAND")}};
    g_ArgOptions.bRebrand = true;
    EXPECT_FALSE(CheckConditionalDataByBios().value().passed);
    SetVendorId(kVendorKesh);
    EXPECT_TRUE(CheckConditionalDataByBios().value().passed);
}

TEST_F(FirmwareData, AConditionWithoutAGoodAnswerIsReportedButNoVersionIsRefusedForIt)
{
    const struct {
        const char* keys;
        uint32_t offset;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"fail = 0x45, 0xEF, 1, 0", 0, {}, "KOVRA failed.  (45h)"},
        {"verdict = 0", 0, {'?'}, "Signature not found.  ($CHKCNDO/45h)"},
        {"verdict = 0", 8, Le32(12), "Invalid KOVRA output data.  (45h)"},
    };
    for (const auto& [keys, offset, bytes, message] : cases) {
        Boot(keys);
        SpoilAnswers(offset, bytes);
        EXPECT_TRUE(CheckVersionByConditionalData("1.01")) << message;
        EXPECT_EQ(screen, "");
        EXPECT_FALSE(CheckConditionalData({4, 1, TextBytes("1.01")}).has_value()) << message;
        EXPECT_THAT(screen, HasSubstr(message));
    }
    Boot("verdict = 0");
    EXPECT_FALSE(CheckVersionByConditionalData("1.01"));
}

TEST_F(FirmwareData, OemInformationIsFetchedQuietly)
{
    Boot("oem_info = Line 7");
    EXPECT_EQ(SMI_GetOem1InformationExtending(), FieldBytes("Line 7", 34));
    Boot("fail = 0x46, 0xEF, 1, 0");
    EXPECT_FALSE(SMI_GetOem1InformationExtending());
    EXPECT_EQ(screen, "");
}

TEST_F(FirmwareData, AWriteWithoutAGuidLooksItUpAndKeepsToTheDataArea)
{
    EXPECT_TRUE(SMI_VariableWriteNoGUID("SetupMode", Bytes(8192, 1)));
    EXPECT_FALSE(SMI_VariableWriteNoGUID("SetupMode", Bytes(8193, 2)));
    EXPECT_EQ(board.Variable("SetupMode", kGlobalGuidText), Bytes(8192, 1));

    // The bytes of a name are widened with their sign.
    EXPECT_TRUE(SMI_VariableWriteNoGUID("Caf\xE9", Bytes{3}));
    EXPECT_EQ(board.Variable("Caf%FFE9", kDefaultGuidText), Bytes{3});
}

TEST_F(FirmwareData, TheDcsFlashTypeIsSoughtUnderTheSetupGuid)
{
    g_ArgOptions.szGuidText = kDefaultGuidText;
    board.SetVariable("DcsFlashType", kDefaultGuidText, {1});
    EXPECT_FALSE(CheckDcsFlashType());
    board.SetVariable("DcsFlashType", kSetupGuidText, {1});
    EXPECT_TRUE(CheckDcsFlashType());
    EXPECT_EQ(screen, "");
}

TEST_F(FirmwareData, TheFirmwaresVersionIsShownWithoutItsThirdDigit)
{
    ShowKOVRAVersion(0x18A4);
    EXPECT_EQ(screen, "Tool KOVRA version: 2.0.9\nBIOS KOVRA version: 1.8.4\n");
}

} // namespace
