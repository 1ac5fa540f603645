// Steps of the update that no command line reaches, or whose effect no trace shows.
#include "app/config/return_code.h"
#include "app/flow/main_flow.h"
#include "app/flow/stages.h"
#include "app/front_end_test.h"
#include "firmware/discovery.h"
#include "smi_KVT/flash_part.h"
#include "update/check/load_file.h"
#include "update/check/model_check.h"
#include "update/check/version_rules.h"
#include "update/flash/block_table.h"
#include "update/flash/image_buffers.h"
#include "update/write/flash_rom.h"

namespace {

using namespace support;
using testing::ElementsAre;
using testing::HasSubstr;

class UpdateSteps : public FrontEndTest {
protected:
    ~UpdateSteps() override { FreeImageBuffers(); }

    void Start(std::string_view keys = "")
    {
        Boot(keys);
        ASSERT_EQ(K4RSearchSMI(), 0);
        ASSERT_TRUE(InitRomBuffers());
    }

    static void AskForUpdateBlock(uint32_t address, uint32_t size)
    {
        g_IniSettings.FDFile.FileName = "NEW.FD";
        g_IniSettings.UpdateBlock = {.PatchFv = 1, .FlashSize = size, .PhysicalAddress = address};
    }
};

TEST_F(UpdateSteps, TheSequenceLoadsAndWritesARange)
{
    const Bytes file = RandomBytes(4_KB, 7);
    board.disk.Write("NEW.FD", file);
    Start();
    AskForUpdateBlock(0xFFFCFF00, 4_KB);
    EXPECT_TRUE(FlashRomSequence());
    EXPECT_THAT(board.Flash(), support::SameBytes(Patched(board.OldFlash(), 0xFF00, file)));
    EXPECT_EQ(Trace().Count(0x16), 0u);
}

TEST_F(UpdateSteps, AFailedSequenceTellsTheFirmwareOnce)
{
    board.disk.Write("NEW.FD", RandomBytes(4_KB, 7));
    const std::pair<const char*, uint32_t> cases[] = {
        {"fail = 0x11, 1, 1, 0", 4_KB}, {"", 8_KB}, {"fail = 0x15, 0x25, 1, 0", 4_KB}};
    for (const auto& [keys, size] : cases) {
        Start(keys);
        AskForUpdateBlock(0xFFFC0000, size);
        EXPECT_FALSE(FlashRomSequence()) << keys;
        EXPECT_THAT(Trace().Values(0x16, "action"), ElementsAre(0)) << keys;
        EXPECT_TRUE(board.FlashUnchanged());
    }
}

TEST_F(UpdateSteps, EverySixteenthBlockBeeps)
{
    board.disk.Write("NEW.FD", RandomBytes(192_KB, 7));
    // The timer counts 1193180 a second, so 440 Hz are A97h counts and 1000 Hz 4A9h.
    const std::pair<const char*, std::vector<uint32_t>> cases[] = {
        {"-BEEP", {0x97, 0x0A, 0x97, 0x0A, 0x97, 0x0A}},
        {"-BEEP:1000", {0xA9, 0x04, 0xA9, 0x04, 0xA9, 0x04}},
        {"-N", {}},
    };
    for (const auto& [option, counts] : cases) {
        Reset();
        Start("blocks = 0x1000, 64");
        ASSERT_TRUE(Parse({option}));
        AskForUpdateBlock(0xFFFC1000, 192_KB);
        ASSERT_TRUE(FlashRomSequence());

        std::vector<uint32_t> written;
        bool sounding = false;
        for (const sim::PortAccess& access : portAccesses) {
            if (access.write && access.port == 0x42)
                written.push_back(access.value);
            if (access.write && access.port == 0x61)
                sounding = (access.value & 3) != 0;
        }
        EXPECT_EQ(written, counts) << option;
        EXPECT_FALSE(sounding);
    }
}

TEST_F(UpdateSteps, TheFirmwareJudgesTheConditionsOfTheSettings)
{
    const struct {
        const char* keys;
        const char* refusal;
    } cases[] = {
        {"verdict = 0, 1, 1", nullptr},
        {"verdict = 0, 1, 0", "Wrong\nboard"},
        {"fail = 0x45, 0x11, 1, 0", "Error occur when BIOS checking conditional data."},
    };
    g_IniSettings.ConditionalData = {
        true, {{4, 1, TextBytes("a")}, {4, 1, TextBytes("b")}, {5, 1, TextBytes("Wrong\\nboard")}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        Start(c.keys);
        EXPECT_EQ(Initialization().has_value(), c.refusal == nullptr);
        EXPECT_EQ(Trace().Count(0x16), c.refusal != nullptr ? 1u : 0u);
        EXPECT_THAT(screen, HasSubstr(c.refusal != nullptr ? c.refusal : "Initializing"));
    }
}

TEST_F(UpdateSteps, TheQuietModelCheckShowsOnlyARefusal)
{
    const struct {
        uint32_t rule;
        const char* model; // none: the image has no version table
        ImageVerdict verdict;
        const char* message;
        void (*prepare)() = [] {};
    } cases[] = {
        {1, "SAMPLE", ImageVerdict::Accepted, ""},
        {0, "OTHER", ImageVerdict::Accepted, ""},
        {1, "OTHER", ImageVerdict::Accepted, "",
         [] { g_IniSettings.SkipModelCheck.Enable = true; }},
        {1, nullptr, ImageVerdict::NoModelInformation, "did not have model information"},
        {1, "OTHER", ImageVerdict::Refused, "does not match this platform"},
        {1, "OTHER", ImageVerdict::Refused, "Cannot use a", [] { SetVendorId(kVendorKesh); }},
        {2, "OTHER", ImageVerdict::Refused, "Same ID.",
         [] {
             SetVendorId(kVendorKesh);
             g_ArgOptions.bBoardServer = g_ArgOptions.bRebrand = true;
         }},
    };
    for (const auto& c : cases) {
        Reset();
        screen.clear();
        g_IniSettings.Platform_Check.Flag = c.rule;
        c.prepare();
        const Bytes file = c.model != nullptr ? MakeVersionTable(c.model, "0.1") : Bytes(16);
        EXPECT_EQ(CheckNewRomFVPlatformInfoWithoutDisplayInfo(file, {"SAMPLE", "1.0"}), c.verdict);
        EXPECT_THAT(screen, HasSubstr(c.message));
        EXPECT_EQ(screen.empty(), c.verdict == ImageVerdict::Accepted);
    }
    EXPECT_EQ(GetReturnCode(), 33);
}

TEST_F(UpdateSteps, TheSameVersionHasItsOwnCodeWhereItIsNotAllowed)
{
    g_ArgOptions.bSameVersionAllowed = false;
    EXPECT_FALSE(CheckVersionRule("1.1", "1.0"));
    EXPECT_EQ(GetReturnCode(), kReturnCodeUnset);
    EXPECT_FALSE(CheckVersionRule("1.1", "1.01"));
    EXPECT_EQ(GetReturnCode(), 39);

    SetVendorId(kVendorLunet);
    EXPECT_FALSE(CheckVersionRule("1.1a(A)", "1.1A(B)"));
    g_IniSettings.BIOSVersionFormat = {true, "N.N"};
    EXPECT_FALSE(CheckVersionRule("1.1", "1.1"));
}

TEST_F(UpdateSteps, TheBlockListingEndsWithThePart)
{
    Start("blocks = 0x10000, 1\nblocks = 0x30000, 1");
    ASSERT_TRUE(SMI_GetFlashPartInfo());
    MarkBlockRange(RangeAt(0xFFFCFFFF, 1), true);
    uint32_t index = 0;
    EXPECT_FALSE(ShowBlockProgress(index, 0));
    EXPECT_EQ(index, 0x10000u);
    EXPECT_TRUE(ShowBlockProgress(index, 1));
    EXPECT_EQ(index, 0x40000u);
    EXPECT_EQ(screen, "[Protect] Addr: FFFC0000 Size: 10000\n[Flash] Addr: FFFD0000 Size: 30000\n"
                      "\n                        Flash complete!\n");
}

TEST_F(UpdateSteps, ADescriptorStartsTheImageOrFollowsErasedBytes)
{
    Start();
    const Bytes signature = {0x5A, 0xA5, 0xF0, 0x0F};
    const std::pair<Bytes, bool> cases[] = {
        {Concat({signature, Bytes(16)}), true},
        {Concat({Bytes(16, 0xFF), signature}), true},
        {Concat({Bytes(16), signature}), false},
        {Bytes(20, 0xFF), false},
    };
    for (const auto& [start, expected] : cases) {
        WriteBytes(g_pbyNewImage.Bytes(), 0, start);
        EXPECT_EQ(IsDescriptorModeInNewRom(), expected);
    }
}

TEST_F(UpdateSteps, TheImageNameFallsBackOnTheSettings)
{
    const struct {
        bool useOther;
        const char* name;
        const char* other;
        const char* setting;
        bool found;
        const char* nameAfter;
    } cases[] = {
        {false, "A.FD", "", "S.FD", true, "A.FD"}, {false, "", "", "S.FD", true, "S.FD"},
        {false, "", "O.FD", "", false, ""},        {true, "", "O.FD", "S.FD", true, ""},
        {true, "A.FD", "", "S.FD", false, "A.FD"},
    };
    for (const auto& c : cases) {
        screen.clear();
        g_IniSettings.FDFile.FileName = c.setting;
        std::string name = c.name;
        EXPECT_EQ(CheckImageFileArgument(c.useOther, name, c.other), c.found);
        EXPECT_EQ(name, c.nameAfter);
        if (c.found)
            EXPECT_EQ(screen, "");
        else
            EXPECT_THAT(screen, testing::ContainsRegex("USAGE:.*Please input image filename"));
    }
}

} // namespace
