// Tries, waits and reports of the wrappers, and the proof of a block write.
#include "smi_KVT/wrapper_test.h"

#include "firmware/discovery.h"
#include "lib/text.h"
#include "smi_KVT/completion.h"
#include "smi_KVT/flash_part.h"
#include "smi_KVT/frame.h"
#include "smi_KVT/hooks.h"
#include "smi_KVT/platform_info.h"
#include "smi_KVT/presence.h"
#include "smi_KVT/protect_map.h"
#include "smi_KVT/region_maps.h"
#include "smi_KVT/rom.h"
#include "smi_KVT/variables.h"

namespace {

using namespace support;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

using FrameTest = WrapperTest;

constexpr uint32_t kBase = FlashAddress(256_KB, 0);

bool CheckPresence()
{
    PlatformSupportRecord record;
    return SMI_IsSupportKovra(record) == KovraSupport::GoOn;
}

bool ReadSetup()
{
    ByteVector data;
    return SMI_VariableRead({"Setup", kSetupGuid, 16, true}, data) == 0;
}

bool ReadFirstBytes()
{
    Bytes data(16);
    return SMI_ReadRom(kBase, data) != RomRead::Failed;
}

bool WriteFirstBlock()
{
    return SMI_WriteRom(kBase, Bytes(64_KB));
}

TEST_F(FrameTest, EachWrapperTriesWaitsAndReportsOnce)
{
    const struct {
        uint8_t function;
        bool (*call)();
        size_t tries;
        size_t waits;
        size_t reports;
    } cases[] = {
        {0x00, ReadSetup, 5, 5, 1},
        {0x01, [] { return SMI_VariableWrite("Setup", kSetupGuid, Bytes{1}); }, 5, 5, 1},
        {0x10, CheckPresence, 1, 0, 1},
        {0x11, [] { return SMI_GetPlatformInfo().has_value(); }, 5, 5, 1},
        {0x12, [] { return SMI_GetPlatformProtectMap2().has_value(); }, 5, 5, 1},
        {0x13, [] { return SMI_GetFlashPartInfo(); }, 5, 5, 1},
        {0x14, ReadFirstBytes, 5, 5, 1},
        {0x15, WriteFirstBlock, 5, 5, 1},
        {0x16, ClearCmos, 5, 5, 1},
        {0x17, [] { return SMI_GetExternalRomMap().has_value(); }, 6, 6, 0},
        {0x1A, [] { return SMI_OemOdmCustom2(HOOK_BEFORE_WRITE, OUTCOME_NONE_YET); }, 5, 5, 0},
        {0x1C, SMI_IsATpSupport, 5, 5, 1},
        {0x1E, [] { return SMI_GetWholeRomMap().has_value(); }, 5, 5, 0},
        {0x1F, SMI_HookPoint01, 1, 0, 0},
    };
    for (const auto& row : cases) {
        const std::string number = sim::Hex(row.function, 2);
        SCOPED_TRACE(number);
        Boot("fail = 0x" + number + ", 0x26, 1, 0");
        EXPECT_FALSE(row.call());
        const SmiTrace trace = Trace();
        EXPECT_EQ(trace.Count(row.function), row.tries);
        EXPECT_EQ(trace.clockMs, 10 * trace.calls.size() + 100 * row.waits);
        EXPECT_EQ(TimesShown("KOVRA failed.  (" + number + "h)"), row.reports);
        EXPECT_EQ(TimesShown("Internal Error 26\n"), row.reports);
        EXPECT_EQ(TimesShown("QOVL: Erase bios failed."), row.reports);
    }
}

// Only the functions that have a line of their own leave one, after the last try.
TEST_F(FrameTest, AFailureLeavesOneLineOfRegistersInTheLog)
{
    const struct {
        uint8_t function;
        bool (*call)();
        const char* line; // a pattern; nullptr where the function has no such line
    } cases[] = {
        {0x00, ReadSetup, nullptr},
        {0x10, CheckPresence, nullptr},
        {0x11, [] { return SMI_GetPlatformInfo().has_value(); },
         "PopError11: edi:.+, ah:[0-9A-F]+, al:26"},
        {0x12, [] { return SMI_GetPlatformProtectMap2().has_value(); },
         "PopError12:edi:.+, esi:.+, al:26"},
        {0x13, [] { return SMI_GetFlashPartInfo(); }, "PopError13:edi:.+, esi:.+, cl:0, al:26"},
        {0x14, ReadFirstBytes, "PopError14:edi:FFFC0000, esi:.+, ecx:00000010, al:26"},
        {0x15, WriteFirstBlock, "PopError15:edi:FFFC0000, esi:.+, ecx:00010000, al:26"},
        {0x16, ClearCmos, "PopError16:cl:0, ch:1, al:26"},
        {0x17, [] { return SMI_GetExternalRomMap().has_value(); }, nullptr},
        {0x1A, [] { return SMI_OemOdmCustom2(HOOK_BEFORE_WRITE, OUTCOME_NONE_YET); },
         "PopError1A:al:26"},
        {0x1C, SMI_IsATpSupport, nullptr},
        {0x1E, [] { return SMI_GetWholeRomMap().has_value(); }, "PopError1E: edi:.+, al:26"},
    };
    for (const auto& row : cases) {
        const std::string number = sim::Hex(row.function, 2);
        SCOPED_TRACE(number);
        const std::string logFile = "RUN" + number + ".LOG";
        Boot("fail = 0x" + number + ", 0x26, 1, 0");
        ReadPlatformIniSettings(true, "[Log_file]\nFlag=1\nFileName=" + logFile + "\n");
        ASSERT_TRUE(OpenLogFile());
        EXPECT_FALSE(row.call());
        CloseDebugLogFile();

        const std::string log = Contents(logFile);
        std::vector<std::string> lines;
        for (const std::string_view line : SplitTokens(log, "\n"))
            if (line.starts_with("PopError"))
                lines.emplace_back(line);
        if (row.line == nullptr)
            EXPECT_THAT(lines, testing::IsEmpty());
        else
            EXPECT_THAT(lines, ElementsAre(testing::MatchesRegex(row.line)));
    }
}

TEST_F(FrameTest, SuccessAtTheLastTryIsSilent)
{
    Boot("fail = 0x14, 0x24, 1, 4");
    EXPECT_TRUE(ReadFirstBytes());
    EXPECT_EQ(screen, "");
    EXPECT_EQ(Trace().clockMs, 5 * 10 + 4 * 100u);
}

TEST_F(FrameTest, QuietModeKeepsOnlyTheCatalogueMessage)
{
    EXPECT_EQ(Screen([] { ShowKovraErrorCode(0x5A); }), "Internal Error 5A\nError code: 5A\n");
    g_IniSettings.UI.Silent = 1;
    EXPECT_EQ(Screen([] { ShowKovraErrorCode(0x5A); }), "");
    EXPECT_THAT(Screen([] { ShowKovraErrorCode(0x01); }),
                AllOf(HasSubstr("EBX='$K4R'"), Not(HasSubstr("Internal Error"))));
}

TEST_F(FrameTest, AHookThatNobodyAnswersHasSucceeded)
{
    SetSmiValue(0x47);
    EXPECT_TRUE(SMI_OemOdmCustom2(HOOK_AFTER_WRITE, OUTCOME_WRITTEN));
    SetSmiValue(0xEF);
    EXPECT_THAT(Trace().Lines(0x1A), ElementsAre("smi 1A unanswered=47 status=47"));
}

TEST_F(FrameTest, ABlockIsComparedWrittenAndReadBack)
{
    const struct {
        const char* keys;
        bool result;
        std::vector<int> calls;
        const char* shown;
    } cases[] = {
        {"", true, {0x1F, 0x14, 0x15, 0x1F, 0x14}, ""},
        {"locked = 0, 1", true, {0x1F, 0x14}, ""},
        {"skipped = 0, 1", true, {0x1F, 0x14, 0x15}, ""},
        {"corrupt = 1, 1",
         false,
         {0x1F, 0x14, 0x15, 0x1F, 0x14},
         "compare fail after write. Address: FFFC0000"},
        // A block that cannot be read back is not proven, whatever the reason.
        {"fail = 0x14, 0x2A, 2, 0", false, {0x1F, 0x14, 0x15, 0x1F, 0x14}, "compare fail"},
        {"fail = 0x14, 0x24, 1, 0", false, {0x1F, 0x14}, "before write. Address: FFFC0000"},
    };
    g_dwSMIErrorRetry = 1;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.keys);
        board.SetFlash(MakeRom());
        Boot(row.keys);
        EXPECT_EQ(WriteFirstBlock(), row.result);
        EXPECT_EQ(g_RomWritten, row.result);
        EXPECT_EQ(Trace().Functions(), row.calls);
        EXPECT_THAT(screen, HasSubstr(row.shown));
    }
}

TEST_F(FrameTest, AnEqualBlockIsWrittenOnlyWhenComparingIsOff)
{
    const Bytes block = Cut(board.Flash(), 0, 64_KB);
    EXPECT_TRUE(SMI_WriteRom(kBase, block));
    EXPECT_THAT(Trace().Functions(), ElementsAre(0x1F, 0x14));

    Boot();
    g_IniSettings.Others.DisableCompare = 1;
    EXPECT_TRUE(SMI_WriteRom(kBase, block));
    EXPECT_THAT(Trace().Functions(), ElementsAre(0x15));
}

} // namespace
