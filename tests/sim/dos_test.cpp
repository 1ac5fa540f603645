// DOS paths, the screen, and the hardware around the firmware.
#include "support/pc_test.h"

#include <numeric>

using namespace support;

namespace {

using SimMachine = PcTest;

std::string Upper(std::string text)
{
    for (char& character : text)
        character = static_cast<char>(std::toupper(character));
    return text;
}

Bytes Physical(uint32_t address, size_t size)
{
    Bytes data(size);
    const uint32_t linear = MachineMapPhysical(address, size).value();
    const uint16_t selector = MachineAllocDescriptor(linear, size).value();
    MachineFarRead(selector, 0, data);
    MachineFreeDescriptor(selector);
    MachineUnmapPhysical(linear);
    return data;
}

uint32_t Dword(uint32_t address)
{
    return sim::Get<uint32_t>(Physical(address, 4), 0);
}

TEST(SimDos, PathsMatchWithoutCaseAndStayOnTheirDrive)
{
    const TempFolder drive;
    for (const char* name : {"Work/new.fd", "Work/Both", "Work/BOTH", "top.txt"})
        drive.WriteText(name, "");
    const sim::DosFiles files(drive.Path(), drive.Path("Work"), "");
    const std::pair<const char*, const char*> cases[] = {
        {"NEW.FD", "Work/new.fd"},   {"c:\\WORK\\.\\New.Fd", "Work/new.fd"},
        {"\\TOP.TXT", "top.txt"},    {"..\\..\\..\\TOP.TXT", "top.txt"},
        {"Both", "Work/Both"},       {"BOTH", "Work/BOTH"},
        {"Out.Bin", "Work/Out.Bin"},
    };
    for (const auto& [dos, host] : cases)
        EXPECT_EQ(files.HostPath(dos), drive.Path(host)) << dos;
    EXPECT_EQ(files.CurrentDirectory(), "C:\\Work");
    EXPECT_FALSE(files.HostPath("A:\\NEW.FD"));
    EXPECT_EQ(files.Open("\\WORK", "rb"), nullptr);
    EXPECT_FALSE(files.Rename("BOTH", "NEW.FD"));
    EXPECT_TRUE(files.MakeDirectory("\\WORK"));
    EXPECT_FALSE(files.MakeDirectory("NEW.FD"));
}

TEST(SimDos, TheProgramsPathAlwaysLeadsToTheProgram)
{
    const TempFolder drive;
    const TempFolder elsewhere;
    for (const TempFolder* folder : {&drive, &elsewhere}) {
        const std::string program = folder->WriteText("bin/tool", "");
        folder->WriteText("bin/TOOL", "");
        const sim::DosFiles files(drive.Path(), drive.Path(), program);
        const std::string path = Upper(files.ProgramPath());
        EXPECT_EQ(files.HostPath(path), program);
        EXPECT_EQ(files.HostPath(path + ".hdr"), folder->Path("bin/TOOL.hdr"));
    }
}

TEST_F(SimMachine, APipeGetsNoEscapesAndOnlyBoxRowsEndTheirLine)
{
    const std::string inside(78, ' ');
    const std::string longLine(100, 'x');
    MachinePaintRows(0x4F, 2);
    MachineShowCursor(false);
    MachineWriteText("\xBA" + inside + "\xBA" + longLine + "\n");
    MachineSetCursor({0, 5});
    MachineWriteColoredText("\xDB\x1B[2J", 1);
    MachineClearScreen();
    EXPECT_EQ(screen, "║" + inside + "║\n" + longLine + "\n█←[2J");
}

TEST_F(SimMachine, ATerminalShowsTextInItsBandAndMovesOnlyRelatively)
{
    terminal = true;
    Boot();
    const std::string red = "\x1B[0;1;37;41m";
    const std::string plain = "\x1B[0m";
    const std::string blank(80, ' ');
    MachinePaintRows(0x4F, 2);
    EXPECT_EQ(screen, red + blank + plain + "\n" + red + blank + "\r\x1B[1A" + plain);

    screen.clear();
    MachineWriteText("\nin\nout");
    MachineSetCursor({MachineGetCursor().row - 2, 65});
    EXPECT_EQ(screen, "\n" + red + "in" + plain + "\nout\r\x1B[2A\x1B[65C");
}

TEST_F(SimMachine, TheTablesLeadToTheCommandPortAndToSoftOff)
{
    Boot("smi = 0x4B2, 0xD3");
    const Bytes area = Physical(0xF0000, 64_KB);
    const size_t rsdp = OffsetOf(area, "RSD PTR ");
    EXPECT_EQ(std::accumulate(&area[rsdp], &area[rsdp + 20], 0) % 256, 0);
    EXPECT_EQ(area[OffsetOf(area, "$KOVRA") + 6], 0xD3);
    const uint32_t fadt = Dword(Dword(0xF0000 + rsdp + 16) + 40);
    EXPECT_EQ(Physical(fadt, 4), TextBytes("FACP"));
    EXPECT_EQ(Dword(fadt + 48), 0x4B2u);

    const Bytes dsdt = Physical(Dword(fadt + 40), 64);
    const int sleepType = dsdt[OffsetOf(dsdt, "_S5") + 8];
    MachineOut16(Dword(fadt + 64), 0x2000 | 7 << 10);
    EXPECT_FALSE(ending);
    MachineOut16(Dword(fadt + 64), 0x2000 | sleepType << 10);
    EXPECT_EQ(ending, sim::Ending::PowerOff);
}

TEST_F(SimMachine, PortsReachPciCmosAndReset)
{
    Boot("pci = 0, 31, 4, 0x40, 0x12345678");
    MachineOut32(0xCF8, 0x8000FC40);
    EXPECT_EQ(MachineIn32(0xCFC), 0x12345678u);
    EXPECT_FALSE(ending);
    MachineOut8(0x72, 0x10);
    MachineOut8(0x73, 0x5A);
    EXPECT_EQ(board.files.Read("cmos.bin"), Patched(Bytes(256), 0x90, {0x5A}));
    MachineOut8(0xCF9, 6);
    EXPECT_EQ(ending, sim::Ending::Restart);
}

TEST_F(SimMachine, OnlyTheTop16MbOfTheFlashShowAndNoLockedByte)
{
    board.SetFlash(Bytes(17_MB, 0x11));
    Boot("locked = 0x10FFFFC, 2");
    EXPECT_EQ(Physical(0xFEFFFFFF, 2), (Bytes{0xFF, 0x11}));
    EXPECT_EQ(Physical(0xFFFFFFFB, 5), (Bytes{0x11, 0xFF, 0xFF, 0x11, 0x11}));
    EXPECT_EQ(pc().dpmi.Usage(), sim::DpmiUsage());
}

TEST_F(SimMachine, ConventionalMemoryIs512KbOfJunk)
{
    Boot("dpmi_fail = conventional, 1, 1");
    EXPECT_FALSE(MachineAllocConventional(1));
    const ConventionalBlock all = MachineAllocConventional(512_KB / 16).value();
    EXPECT_FALSE(MachineAllocConventional(1));
    EXPECT_THAT(Physical(all.segment * 16, 16), testing::Each(testing::Ne(0)));
    MachineFreeConventional(all.selector);
}

} // namespace
