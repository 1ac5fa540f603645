// The actions that only show something: versions, maps, and the compares with the OEM area.
#include "actions.h"

using namespace support;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

namespace {

using Listings = ActionTest;

TEST_F(Listings, TheInterfaceVersionComesBeforeAnyOtherAction)
{
    const RunResult run = Succeeds({"SAVE.FD", "-G", "-IV"});
    EXPECT_THAT(run.out, HasSubstr("Tool KOVRA version: 2.0.9"));
    EXPECT_EQ(run.trace.Count(0x13), 0U);
    EXPECT_FALSE(board.disk.Has("SAVE.FD"));
}

TEST_F(Listings, NameTheImageAndTheRunningFirmware)
{
    board.disk.Write("NEW.FD", MakeRom({.model = "OTHER", .version = "2.34"}));
    const RunResult image = Succeeds({"new.fd", "-SB"});
    EXPECT_THAT(image.out, HasSubstr("New BIOS Model Name : OTHER\n"));
    EXPECT_THAT(image.out, HasSubstr("New BIOS Version    : 2.34\n"));
    EXPECT_THAT(image.out, HasSubstr("New BIOS Build      : 03/15/2024 12:34:56\n"));

    const RunResult running = Succeeds({"new.fd", "-SC"});
    EXPECT_THAT(running.out, HasSubstr("Current BIOS Model Name : SAMPLE\n"));
    EXPECT_THAT(running.out, HasSubstr("Current BIOS Version    : 1.00\n"));

    board.disk.Write("NOISE.FD", RandomBytes(256_KB));
    Fails({"NOISE.FD", "-SB"}, "New image file did not have model information.");
    Fails({"NONE.FD", "-SB"}, "Open file failed.");
}

TEST_F(Listings, TheRegionMap)
{
    Fails({"-PR"}, "Region MAP not found");

    board.Keys("region = 0, 0, 0x1000, 0\nregion = 1, 0x10000, 0x30000, 1");
    EXPECT_THAT(Succeeds({"-PR"}).out,
                HasSubstr("        Current region MAP\n"
                          "TYPE:  0  DESP:     Descriptor Offset:        0 Size:     1000  "
                          "Access: 0\n"
                          "TYPE:  1  DESP:           BIOS Offset:    10000 Size:    30000  "
                          "Access: 1\n"));
}

TEST_F(Listings, TheProtectionMapAndThePrivateRegions)
{
    board.Keys("area = 2, 0x10000, 0x1000\nprivate = 0x30000, 0x200");
    const RunResult areas = Succeeds({"-PQ"});
    EXPECT_THAT(areas.out,
                HasSubstr("        ROM MAP Protection\n"
                          "  TYPE:  2  DESP:      Variable  Addrss: FFFD0000  Size:     1000\n"));
    EXPECT_THAT(areas.out, Not(HasSubstr("Private")));
    for (const char* option : {"-PRIV", "-PPRIV"}) {
        EXPECT_THAT(Succeeds({option}).out,
                    HasSubstr("        Private Protection\n  Addrss: FFFF0000    Size: 200\n"));
    }

    board.Keys("fail = 0x12, 0x22, 1, 0");
    Fails({"-PQ"}, "Platform MAP not found.");
}

TEST_F(Listings, TheWholeRomMap)
{
    // Both lines stay readable on a screen.
    Fails({"-RMP"}, "    SMI_GetWholeRomMap Not Support\r\nError: Platform MAP not found.");

    board.Keys("map = 6, 0x10000, 0x8000, 3");
    EXPECT_THAT(
        Succeeds({"-RMP"}).out,
        HasSubstr(" Type: 06, Size: 00008000, StartAddr: 0xFFFD0000, Attribute: 00000003\n"));
}

TEST_F(Listings, TheProtectedAreasOfBothVersionTables)
{
    const std::string header = " BIOS Protect area:\nType  Address    Size       Action\n";
    board.disk.Write("PLAIN.FD", MakeRom());
    Fails({"PLAIN.FD", "-PI"}, "Region MAP not found");

    board.disk.Write("NEW.FD", MakeRom({.items = {.areas = {{2, 0xFFFD0000, 0x1000, 1}}}}));
    EXPECT_THAT(Succeeds({"NEW.FD", "-PI"}).out,
                HasSubstr("New" + header + " 02   FFFD0000   00001000     01\n" +
                          "Current BIOS didn't find protect area\n"));

    board.SetFlash(MakeRom({.items = {.areas = {{5, 0xFFFC0000, 0x2000}}}}));
    EXPECT_THAT(Succeeds({"NEW.FD", "-PI"}).out,
                HasSubstr("Current" + header + " 05   FFFC0000   00002000     00\n"));
}

// Byte n of the OEM area holds n.
class Compares : public ActionTest {
protected:
    Compares()
    {
        Bytes area(176);
        for (size_t i = 0; i < area.size(); ++i)
            area[i] = static_cast<uint8_t>(i);
        board.SetFlash(Patched(MakeRom(), 0x10000, area));
    }

    void NameArea(uint32_t size) { board.Key("area", {10, 0x10000, size}); }

    const std::string serial = "-SE:00010203040506070809";
    const std::string guid = "-GU:98999A9B9C9D9E9F";
    const std::string uuid = "-UU:a0a1a2a3a4a5a6a7a8a9aaabacadaeaf";
};

TEST_F(Compares, ComeInAFixedOrder)
{
    NameArea(176);
    EXPECT_THAT(Succeeds({uuid, serial, guid}).out,
                ContainsRegex("Compare GUID O.K.*Compare serial number O.K.*Compare UUID O.K"));
}

TEST_F(Compares, AMismatchShowsBothValuesAndIsNoFailure)
{
    NameArea(0x20000);
    const struct {
        std::string option;
        std::string input;
        std::string current;
    } cases[] = {
        {"-GU:", "98999A9B9C9D9E00", "98999A9B9C9D9E9F"},
        {"-SE:", "FF010203040506070809", "00010203040506070809"},
        {"-UU:", "A0A1A2A3A4A5A6A7A8A9AAABACADAE00", "A0A1A2A3A4A5A6A7A8A9AAABACADAEAF"},
    };
    for (const auto& [option, input, current] : cases) {
        const RunResult run = Succeeds({option + input});
        EXPECT_THAT(run.out, HasSubstr("Input  : " + input + "\n"));
        EXPECT_THAT(run.out, HasSubstr("Current: " + current + "\n"));
        EXPECT_THAT(run.out, Not(HasSubstr("O.K")));
    }
}

TEST_F(Compares, AMalformedValueEndsThem)
{
    NameArea(0x1000);
    const RunResult run =
        Fails({guid, "-SE:0001020304050607080", uuid}, "Serial number data length must be 10");
    EXPECT_THAT(run.out, HasSubstr("Compare GUID O.K"));
    EXPECT_THAT(run.out, Not(HasSubstr("Compare UUID")));

    Fails({"-GU:98999A9B9C9D9E9G"}, "GUID data length must be 8");
    Fails({"-SE:0x010203040506070809"}, "Serial number data length must be 10");
    Fails({"-UU:A0A1A2A3-4A5A6A7A8A9AAABACADAEAF"}, "Uuid data length must be 32");
}

TEST_F(Compares, NeedAnAreaThatHoldsAllFields)
{
    const char* const message = "OEM data area not found in current BIOS";
    EXPECT_EQ(Fails({uuid}, message).trace.Count(0x14), 0U);
    NameArea(175);
    EXPECT_EQ(Fails({uuid}, message).trace.Count(0x14), 0U);
}

TEST_F(Compares, NothingIsComparedWithALockedArea)
{
    NameArea(0x1000);
    board.Keys("locked = 0x10000, 0x10000");
    EXPECT_THAT(Fails({"-SE:00000000000000000000"}, "").out, Not(HasSubstr("Compare")));
}

} // namespace
