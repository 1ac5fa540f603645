// The simulated firmware, spoken to register by register: its records, and what it refuses.
#include "support/pc_test.h"

using namespace support;
using testing::ElementsAre;

namespace {

constexpr uint32_t kBase = FlashAddress(256_KB, 0);

// A block of conventional memory that passes for its address.
class Slot {
public:
    explicit Slot(const Bytes& contents, size_t size = 0)
        : block_(MachineAllocConventional((std::max(size, contents.size()) + 15) / 16).value())
    {
        MachineWriteConventional(*this, contents);
    }
    Slot(const Slot&) = delete;
    ~Slot() { MachineFreeConventional(block_.selector); }

    operator uint32_t() const { return block_.segment * 16; }

    Bytes Read(size_t offset, size_t size) const
    {
        Bytes data(size);
        MachineReadConventional(*this + offset, data);
        return data;
    }

private:
    ConventionalBlock block_;
};

struct SimFirmware : PcTest {
    // Gives AL.
    int Smi(uint32_t function, uint32_t ecx = 0, uint32_t esi = 0, uint32_t edi = 0)
    {
        regs = {function << 8 | 0xEF, kInterfaceSignature, ecx, 0xB2, esi, edi};
        MachineSoftwareSmi(regs);
        return regs.eax & 0xFF;
    }

    int Write(uint32_t address, const Bytes& data)
    {
        return Smi(0x15, data.size(), Slot(data), address);
    }

    int SendBlock(uint32_t function, uint32_t index, const Bytes& data, uint32_t action = 0)
    {
        return Smi(function, index << 8 | action, Slot(data), data.size());
    }

    int Announce(uint8_t type, uint32_t size)
    {
        return Smi(0x41, Slot(Concat({TextBytes("$EDI"), Le32(14), {type, 0xFF}, Le32(size)}), 66));
    }

    // Leaves the image in memory at 256 MB, and gives its list of pieces.
    Bytes Place(const Bytes& image, size_t pieceSize)
    {
        pc().memory.Write(256_MB, image);
        Bytes list = Concat({Le32((image.size() + pieceSize - 1) / pieceSize), Le32(0)});
        for (size_t offset = 0; offset < image.size(); offset += pieceSize)
            Extend(list, Concat({Le32(std::min(pieceSize, image.size() - offset)), Le32(0),
                                 Le32(256_MB + offset), Le32(0)}));
        list.resize(8200);
        return list;
    }

    int HandOver(const Bytes& image)
    {
        return Smi(0x48, image.size(), Slot(Place(image, 64_KB)),
                   Slot(Concat({TextBytes("$EXT"), Le32(9), {0}})));
    }

    void Transfer(const Bytes& image)
    {
        ASSERT_EQ(Smi(0x50, (image.size() + 64_KB - 1) / 64_KB), 0);
        for (size_t offset = 0; offset < image.size(); offset += 64_KB) {
            const Bytes piece = Cut(image, offset, std::min<size_t>(64_KB, image.size() - offset));
            ASSERT_EQ(Smi(0x50, piece.size(), 0, Slot(piece)), 0);
        }
    }

    CpuRegisters regs{};
};

Bytes NameRecord(std::string_view name)
{
    return Concat({Le32(0x8BE4DF61),
                   Le16(0x93CA),
                   Le16(0x11D2),
                   {0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C},
                   Utf16Bytes(name),
                   Le16(0)});
}

Bytes TableRecord(const Bytes& data, uint16_t checksum = 0)
{
    return Concat({TextBytes(kInterfaceSignatureText),
                   FieldBytes("$Var$Tbl", 12),
                   Le32(data.size()),
                   Bytes(9),
                   {0x10},
                   Le16(checksum),
                   data});
}

TEST_F(SimFirmware, AnswersOnlyItsOwnPortCommandAndGuard)
{
    Boot("smi = 0x4B2, 0xD3");
    const std::pair<CpuRegisters, int> cases[] = {
        {{0x1FD3, kInterfaceSignature, 0, 0x4B2}, 0x00},
        {{0x1FD3, kInterfaceSignature + 1, 0, 0x4B2}, 0x01},
        {{0x1FD3, kInterfaceSignature, 0, 0xB2}, 0xD3},
        {{0x1FD4, kInterfaceSignature, 0, 0x4B2}, 0xD4},
        {{0x18D3, kInterfaceSignature, 0, 0x4B2}, 0xEF},
        {{0x0053, kHdcpGuard + 1, 1, 0x4B2}, 0x01},
    };
    for (auto [registers, status] : cases) {
        MachineSoftwareSmi(registers);
        EXPECT_EQ(registers.eax & 0xFF, status);
    }
}

TEST_F(SimFirmware, RefusesAWrongTagOrLength)
{
    board.files.Write("ec.bin", Bytes(64_KB));
    board.files.Write("special.bin", Bytes(64_KB));
    Boot("enable = capsule\npermit = 1, 0, 0");
    const Slot junk(Bytes(8200, 'x'));
    for (const int function :
         {0x00, 0x01, 0x10, 0x11, 0x16, 0x19, 0x21, 0x22, 0x30, 0x41, 0x43, 0x44, 0x45, 0x48})
        EXPECT_EQ(Smi(function, junk, junk, junk), 0x11) << std::hex << function;
    EXPECT_EQ(Smi(0x16, 2, Slot(Concat({TextBytes("$FINISHI"), Le32(12), {0}}))), 0x11);
    EXPECT_FALSE(ending);
}

TEST_F(SimFirmware, WritesOnlyWholeEraseBlocksInsideThePart)
{
    Boot("blocks = 0x1000, 16\nblocks = 0x10000, 3\nskipped = 0x2FFFF, 1\narea = 2, 0, 0x40000\n"
         "locked = 0, 0x40000");
    EXPECT_EQ(Write(kBase + 0x800, Bytes(4_KB)), 0x25);
    EXPECT_EQ(Write(kBase + 64_KB, Bytes(4_KB)), 0x25);
    EXPECT_EQ(Write(kBase - 4_KB, Bytes(8_KB)), 0x25);
    EXPECT_EQ(Write(kBase + 192_KB, Bytes(128_KB)), 0x25);
    EXPECT_EQ(Smi(0x15, 4_KB, Slot(Bytes(2_KB)), kBase), 0x25);
    EXPECT_EQ(Write(kBase + 128_KB, Bytes(64_KB)), 0x29);
    EXPECT_EQ(Smi(0x14, 2, Slot({}, 2), kBase + 0x2FFFF), 0x2A);
    EXPECT_TRUE(board.FlashUnchanged());

    EXPECT_EQ(Write(kBase + 60_KB, Bytes(68_KB)), 0);
    EXPECT_THAT(board.Flash(), SameBytes(Patched(board.OldFlash(), 60_KB, Bytes(68_KB))));
}

TEST_F(SimFirmware, FaultKeysCountTheCallsOfTheirOwnFunction)
{
    Boot("fail = 0x15, 0x26, 2, 2\ncorrupt = 2, 1");
    for (uint32_t block = 0; block < 4; ++block) {
        Smi(0x1F);
        Write(kBase + block * 64_KB, Bytes(64_KB));
    }
    EXPECT_THAT(Trace().Values(0x15, "status"), ElementsAre(0, 0x26, 0x26, 0));
    EXPECT_EQ(Trace().Lines(0x15)[1], "smi 15 addr=FFFD0000 size=00010000 status=26");
    EXPECT_THAT(Cut(board.Flash(), 0, 192_KB),
                SameBytes(Concat({Bytes(64_KB), Cut(board.OldFlash(), 64_KB, 128_KB)})));
    EXPECT_THAT(Cut(board.Flash(), 192_KB, 64_KB), testing::Contains(testing::Ne(0)).Times(1));
}

TEST_F(SimFirmware, ReportsTheRunningFirmwareEvenAfterItWasOverwritten)
{
    // The table straddles two chunks of the search, and a bare tag follows it.
    const Bytes rom = MakeRom({.model = "X1", .version = "2.5", .tableOffset = 128_KB - 2});
    board.SetFlash(Patched(rom, 200_KB, TextBytes("$BVDT")));
    Boot();
    ASSERT_EQ(Write(kBase, Bytes(256_KB)), 0);
    const Slot record({}, 320);
    ASSERT_EQ(Smi(0x11, 0, 0, record), 0);
    EXPECT_EQ(record.Read(0, 6), Concat({Utf16Bytes("X1"), Le16(0)}));
    EXPECT_EQ(record.Read(64, 8), Concat({Utf16Bytes("2.5"), Le16(0)}));
}

TEST_F(SimFirmware, MapsGiveAddressesButRegionsGiveOffsets)
{
    Boot("private = 0x100, 8\narea = 2, 0x200, 9\nregion = 1, 0x300, 10, 1\nmap = 6, 0x400, 11, 7");
    const Slot first({}, 3328);
    const Slot second({}, 3328);
    ASSERT_EQ(Smi(0x12, 0, first, second), 0);
    EXPECT_EQ(first.Read(0, 9), Concat({Le32(kBase + 0x100), Le32(8), {0xFF}}));
    EXPECT_EQ(second.Read(0, 10), Concat({{2}, Le32(kBase + 0x200), Le32(9), {0xFF}}));
    ASSERT_EQ(Smi(0x17, 512, first, first), 0);
    EXPECT_EQ(first.Read(256, 11), Concat({{1}, Le32(0x300), Le32(10), {1, 0xFF}}));
    ASSERT_EQ(Smi(0x1E, 0, 0, first), 0);
    EXPECT_EQ(first.Read(0, 14), Concat({{6}, Le32(kBase + 0x400), Le32(11), Le32(7), {0xFF}}));
    ASSERT_EQ(Smi(0x13, 0, second, first), 0);
    EXPECT_EQ(first.Read(0, 1), Bytes{2});
    EXPECT_EQ(second.Read(0, 6), Concat({Le16(0x100), Le16(4), Le16(0xFFFF)}));
}

TEST_F(SimFirmware, VariablesNeedTheirChecksumAndStayInTheirFolder)
{
    const Slot name(NameRecord("db"));
    EXPECT_EQ(Smi(0x01, 0, name, Slot(TableRecord({1, 2, 3}, 0xFFFB))), 0x12);
    EXPECT_EQ(Smi(0x01, 0, name, Slot(TableRecord({1, 2, 3}, 0xFFFA))), 0);
    EXPECT_EQ(board.Variable("db", kGlobalGuidText), (Bytes{1, 2, 3}));

    const Slot table(TableRecord({}), 35);
    EXPECT_EQ(Smi(0x00, 0, name, table), 0x02);
    EXPECT_EQ(Smi(0x00, 0, name, table), 0);
    EXPECT_EQ(table.Read(32, 3), (Bytes{1, 2, 3}));
    EXPECT_EQ(Smi(0x01, 0, name, Slot(TableRecord({}))), 0);
    EXPECT_EQ(Smi(0x00, 0, name, table), 0x10);

    EXPECT_EQ(Smi(0x01, 0, Slot(NameRecord("../x")), Slot(TableRecord({0}))), 0);
    EXPECT_TRUE(board.Variable("..%002Fx", kGlobalGuidText));
}

TEST_F(SimFirmware, AllowsThreeTriesOfThePasswordAndTracesNone)
{
    Boot("password = se#cret");
    Bytes verdicts;
    for (const char* typed : {"se", "se#cret", "b", "c", "se#cret"}) {
        const Slot record(Concat({TextBytes("$PASSWDI"), Le32(269), {1}, FieldBytes(typed, 256)}));
        ASSERT_EQ(Smi(0x43, record), 0);
        Extend(verdicts, record.Read(13, 1));
    }
    EXPECT_THAT(verdicts, ElementsAre(1, 0, 1, 2, 2));
    EXPECT_THAT(Trace().Lines(0x43), testing::Each("smi 43 mode=01 status=00"));
}

TEST_F(SimFirmware, EcWritesRunOnAndDropOnlyPadding)
{
    board.files.Write("ec.bin", Bytes(3_KB));
    const Bytes image = RandomBytes(3_KB);
    EXPECT_EQ(SendBlock(0x20, 0, Bytes(1_KB, 7)), 0);
    ASSERT_EQ(Smi(0x21, 0, Slot(FieldBytes("$BUFFER_", 52))), 0);
    EXPECT_EQ(SendBlock(0x20, 0, Cut(image, 0, 2_KB)), 0);
    EXPECT_EQ(SendBlock(0x20, 1, Bytes(2_KB)), 0x25);
    EXPECT_EQ(SendBlock(0x20, 1, Concat({Cut(image, 2_KB, 1_KB), Bytes(1_KB, 0xFF)})), 0);
    EXPECT_EQ(SendBlock(0x20, 2, Bytes(2_KB, 0xFF)), 0);
    EXPECT_THAT(board.files.Read("ec.bin"), SameBytes(image));
}

TEST_F(SimFirmware, TheSpecialAreaTakesBothProtocolsButNoEndCall)
{
    const Bytes image = RandomBytes(96_KB);
    for (const auto& [version, lastIndex] : {std::pair{"0x1807", 0xEF}, {"0x1808", 1}}) {
        board.files.Write("special.bin", Bytes(128_KB, 0x55));
        Boot(std::string("interface = ") + version);
        EXPECT_EQ(SendBlock(0x31, 0, Cut(image, 0, 64_KB)), 0);
        EXPECT_EQ(SendBlock(0x31, lastIndex, Cut(image, 64_KB, 32_KB)), 0);
        EXPECT_EQ(SendBlock(0x31, 0xEF, Bytes(32_KB)), 0);
        EXPECT_THAT(board.files.Read("special.bin"),
                    SameBytes(Concat({image, Bytes(32_KB, 0x55)})));
    }
}

TEST_F(SimFirmware, TheDataBlocksOfARunAreJoinedByType)
{
    EXPECT_EQ(Announce(0x58, 0), 0xEF);
    Boot("enable = pfat");
    EXPECT_EQ(SendBlock(0x42, 0, {1}), 0x11);
    for (const uint8_t value : {1, 2}) {
        Announce(4, 1);
        EXPECT_EQ(SendBlock(0x42, 0, {value}), 0);
    }
    EXPECT_EQ(board.Received("data-04.bin"), (Bytes{1, 2}));

    const Bytes blocks = RandomBytes(300);
    for (size_t i = 0; i < blocks.size(); ++i) {
        Announce(0x58, 1);
        ASSERT_EQ(SendBlock(0x42, i % 256, {blocks[i]}, 0xEF), 0);
        Announce(0x5A, 0);
    }
    EXPECT_THAT(board.Received("data-58.bin"), SameBytes(blocks));
}

TEST_F(SimFirmware, ACapsuleIsWrittenOnlyWhenGoodAndWhenItFits)
{
    board.Keys("enable = capsule\nregion = 2, 0, 0x10000, 1\nregion = 1, 0x20000, 0x20000, 1");
    const SecureSpec spec{.bios = RandomBytes(128_KB, 2), .me = RandomBytes(64_KB, 3)};
    Boot("signature = bad");
    EXPECT_NE(HandOver(MakeSecureImage(spec)), 0);
    Boot("after_flash = 2");
    EXPECT_NE(HandOver(MakeRom({.version = "2"})), 0);
    EXPECT_NE(HandOver(MakeSecureImage({.bios = spec.bios, .me = Bytes(65_KB)})), 0);
    EXPECT_TRUE(board.FlashUnchanged());

    EXPECT_EQ(HandOver(MakeSecureImage(spec)), 0);
    EXPECT_EQ(regs.ecx, 2u);
    EXPECT_THAT(board.Received("capsule.bin"), SameBytes(MakeSecureImage(spec)));
    EXPECT_THAT(board.Flash(),
                SameBytes(Concat({spec.me, Cut(board.OldFlash(), 64_KB, 64_KB), spec.bios})));
}

TEST_F(SimFirmware, OemSecureFlashChecksBeforeItRuns)
{
    board.SetFlash(MakeRom({.size = 512_KB}));
    Boot("enable = oem-secure");
    const Bytes rom = MakeRom({.version = "2", .size = 512_KB});
    const Bytes list = Place(MakeHdrImage(rom, {.bisSize = 16}), 1_MB);
    EXPECT_EQ(Smi(0x4C, 8200, Slot(Patched(list, 16, Le32(0))), 1), 0x01);
    EXPECT_EQ(Smi(0x4C, 8200, Slot(list), 1), 0);
    EXPECT_EQ(regs.eax >> 8, 1u);
    EXPECT_TRUE(board.FlashUnchanged());
    EXPECT_EQ(Smi(0x4C, 8200, Slot(list), 0), 0);
    EXPECT_EQ(regs.eax >> 8, 5u);
    EXPECT_THAT(board.Flash(), SameBytes(rom));
}

TEST_F(SimFirmware, DirectBlocksComeFromTheBiosSectionOnceTheFirmwareIsFree)
{
    Boot("enable = direct\nbusy = 1");
    const Bytes bios = RandomBytes(128_KB);
    EXPECT_EQ(Smi(0x51, kBase, 0, 64_KB), 0x01);
    Transfer(MakeSecureImage({.bios = bios, .me = Bytes(64_KB)}));
    EXPECT_EQ(Smi(0x51, kBase, 64_KB + 1, 64_KB), 0x25);
    EXPECT_EQ(Smi(0x51, kBase, 0, 4_KB), 0x25);
    EXPECT_EQ(Smi(0x51, kBase, 64_KB, 64_KB), 0);
    EXPECT_EQ(regs.ecx & 1, 1u);
    EXPECT_TRUE(board.FlashUnchanged());
    EXPECT_EQ(Smi(0x51, kBase, 64_KB, 64_KB), 0);
    EXPECT_EQ(regs.ecx & 1, 0u);
    EXPECT_THAT(board.Flash(), SameBytes(Patched(board.OldFlash(), 0, Cut(bios, 64_KB, 64_KB))));
}

TEST(ImageBuilders, TheCrcHasItsCatalogueCheckValue)
{
    EXPECT_EQ(JamCrc(TextBytes("123456789")), 0x340BC6D9u);
}

} // namespace
