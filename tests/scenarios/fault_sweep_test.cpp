// Every write path, with a fault in each of its firmware calls in turn. A run may succeed with the
// right contents, or fail without a restart and with all that was to be kept. There is no third
// way.
#include "support/board.h"

#include <map>

namespace support {
namespace {

constexpr uint32_t kPartSize = 256_KB;
constexpr uint32_t kBlockSize = 64_KB;
constexpr uint8_t kWriteRom = 0x15;
// No function gives this status a meaning of its own, as they do "not supported" and "not found".
constexpr uint8_t kFailure = 0x24;
constexpr int kPowerLossStatus = 137;
constexpr int kWriteRomFail = 5;

struct Range {
    uint32_t offset = 0;
    uint32_t size = 0;

    bool Holds(size_t at) const { return at >= offset && at - offset < size; }
};

// A board that is ready for an update, and what that update must leave.
struct Update {
    Board board;
    std::vector<std::string> arguments{"NEW.FD"};
    Bytes image = MakeRom({.version = "1.01"});
    Bytes flash = image;
    std::map<std::string, Bytes> otherFiles;
    std::vector<Range> kept;
    // Carried data: after a rerun it stands at its new place, whichever block a fault spoilt.
    Range movesTo;

    void Keep(Range range)
    {
        flash = WithRangeOf(flash, board.OldFlash(), range.offset, range.size);
        kept.push_back(range);
    }

    bool Keeps(size_t at) const
    {
        return std::ranges::any_of(kept, [at](Range range) { return range.Holds(at); });
    }
};

// The write paths

void KeepSecureBootStorage(Update& update)
{
    update.board.Keys("map = 6, 0x30400, 0x1100, 1").SetVariable("SetupMode", kGlobalGuidText, {0});
    update.Keep({0x30400, 0x1100});
}

// No range is aligned, and the first holds the byte that a corrupted write spoils.
void Blocks(Update& update)
{
    update.board.Keys("private = 0x7F10, 0x333\n"
                      "area = 2, 0x1FE80, 0x400");
    update.Keep({0x7F10, 0x333});
    update.Keep({0x1FE80, 0x400});
    KeepSecureBootStorage(update);
    update.board.disk.Write("NEW.FD", update.image);
}

// The option is for a firmware that cannot name the storage. This one can.
void BlocksWithoutSecureBootCheck(Update& update)
{
    KeepSecureBootStorage(update);
    update.board.disk.Write("NEW.FD", update.image);
    update.arguments.emplace_back("-SKIPSBP");
}

void BiosRegion(Update& update)
{
    update.board.Keys("region = 2, 0, 0x13000, 1\n"
                      "region = 1, 0x13000, 0x2D000, 1");
    update.Keep({0, 0x13000});
    update.board.disk.Write("NEW.FD", Cut(update.image, 0x13000, 0x2D000));
}

void PrivateRegionMove(Update& update)
{
    const auto rom = [](const char* version, Range place) {
        const AreaSpec area{kMovableAreaType, FlashAddress(kPartSize, place.offset), place.size};
        return MakeRom({.version = version, .items = {.areas = {area}}});
    };
    // Old place, list and new place each in a block of their own.
    const Range from = {0x10110, 0x500};
    const Range to = update.movesTo = {0x30220, 0x500};
    update.board.SetFlash(rom("1.00", from)).Key("private", {from.offset, from.size});
    update.image = rom("1.01", to);
    update.flash =
        Patched(update.image, to.offset, Cut(update.board.OldFlash(), from.offset, from.size));
    update.board.disk.Write("NEW.FD", update.image);
    update.arguments.emplace_back("-PRM");
}

// An area that begins with its tag goes to where the new image has that tag.
void TaggedAreaMove(Update& update)
{
    const Range from = {0x10110, 0x500};
    const Range to = update.movesTo = {0x30220, 0x500};
    const Bytes tag = TextBytes("$OEM");
    update.board.SetFlash(Patched(MakeRom(), from.offset, tag))
        .Keys("move = 0x20, 0x10110, 0x500, $OEM");
    Patch(update.image, to.offset, tag);
    update.flash =
        Patched(update.image, to.offset, Cut(update.board.OldFlash(), from.offset, from.size));
    update.board.disk.Write("NEW.FD", update.image);
    update.arguments.emplace_back("-RM");
}

void SmbiosPreservation(Update& update)
{
    constexpr uint32_t kPlace = 0x10400;
    const Bytes records = MakeSmbiosArea({{1, TextBytes("serial 0042")}});
    update.board.SetFlash(Patched(MakeRom(), kPlace, records));
    Patch(update.image, kPlace, Concat({TextBytes("$DMI"), Bytes(64, 0xFF)}));
    update.flash = update.image;
    update.Keep({kPlace + 4, static_cast<uint32_t>(records.size() - 4)});
    update.board.disk.Write("NEW.FD", update.image);
    update.arguments.emplace_back("-RA");
}

void Direct(Update& update)
{
    Blocks(update);
    update.board.Keys("enable = direct\nbusy = 1");
    update.arguments.emplace_back("-DF");
}

// A signed image brings its own settings when the folder has none.
constexpr const char* kSignedImageSettings = "[UI]\r\nSilent=0\r\n";

void Capsule(Update& update)
{
    update.board.Keys("enable = capsule");
    update.otherFiles["received/capsule.bin"] =
        MakeSecureImage({.bios = update.image, .ini = kSignedImageSettings});
    update.board.disk.Write("NEW.FD", update.otherFiles["received/capsule.bin"]);
}

void OemSecure(Update& update)
{
    update.board.Keys("enable = oem-secure");
    update.board.disk.Write("NEW.FD",
                            MakeSecureImage({.bios = update.image, .ini = kSignedImageSettings}));
}

// The simulated firmware takes the blocks and leaves the flash alone.
void Pfat(Update& update)
{
    update.board.Keys("enable = pfat");
    update.board.disk.Write("NEW.FD", MakePfatImage(update.image));
    update.otherFiles["received/data-58.bin"] = MakePfatBlocks(update.image);
    update.Keep({0, kPartSize});
}

// The BIOS is the one that the board has, so that the sweep spends its runs on the other part.
Bytes AddOtherPart(Update& update, const char* file)
{
    update.board.SetFlash(update.image).Keys("version = 1.00");
    update.board.files.Write(file, RandomBytes(128_KB, 'o'));
    return update.otherFiles[file] = RandomBytes(128_KB, 'n');
}

void EcPlain(Update& update)
{
    update.board.disk.Write("NEW.FD", Concat({AddOtherPart(update, "ec.bin"), update.image}));
    update.arguments = {"NEW.FD", "-ECB", "-ECC", "-ECV"};
}

void EcWithPercentage(Update& update)
{
    update.board.disk.Write("EC.BIN", AddOtherPart(update, "ec.bin"));
    update.arguments = {"EC.BIN", "-ECP", "-ECC", "-ECV"};
}

void SpecialArea(Update& update)
{
    update.board.disk.Write("SPECIAL.BIN", AddOtherPart(update, "special.bin"));
    update.board.disk.Write("NEW.FD", update.image);
    update.arguments.emplace_back("-CM:SPECIAL.BIN");
}

struct Path {
    const char* name;
    void (*prepare)(Update&);
    uint8_t writesThrough;
};

constexpr Path kPaths[] = {
    {"Blocks", Blocks, kWriteRom},
    {"BlocksWithoutSecureBootCheck", BlocksWithoutSecureBootCheck, kWriteRom},
    {"BiosRegion", BiosRegion, kWriteRom},
    {"PrivateRegionMove", PrivateRegionMove, kWriteRom},
    {"TaggedAreaMove", TaggedAreaMove, kWriteRom},
    {"SmbiosPreservation", SmbiosPreservation, kWriteRom},
    {"Direct", Direct, 0x51},
    {"Capsule", Capsule, 0x48},
    {"OemSecure", OemSecure, 0x4C},
    {"Pfat", Pfat, 0x42},
    {"EcPlain", EcPlain, 0x20},
    {"EcWithPercentage", EcWithPercentage, 0x20},
    {"SpecialArea", SpecialArea, 0x31},
};

void PrintTo(const Path& path, std::ostream* stream)
{
    *stream << path.name;
}

// The two ways to end

void ExpectContents(const Update& update)
{
    EXPECT_THAT(update.board.Flash(), SameBytes(update.flash));
    for (const auto& [name, contents] : update.otherFiles)
        EXPECT_THAT(update.board.files.Has(name) ? update.board.files.Read(name) : Bytes(),
                    SameBytes(contents))
            << name;
}

// Blocks are written whole: outside the one that a fault has spoilt, each is as it was or as the
// update leaves it.
void ExpectNoDamage(const Update& update, Range spoilt)
{
    const Bytes flash = update.board.Flash();
    for (uint32_t block = 0; block < kPartSize; block += kBlockSize) {
        const Bytes now = Cut(flash, block, kBlockSize);
        if (block != spoilt.offset && now != Cut(update.board.OldFlash(), block, kBlockSize) &&
            now != Cut(update.flash, block, kBlockSize))
            ADD_FAILURE() << "a block neither old nor new at offset " << std::hex << block;
    }
}

// Kept bytes are lost with the block that held them: the second run keeps what the first left
// there, an erased block after a power loss, and the one wrong byte of a corrupted write. Carried
// data is never lost: the writes are ordered so that the second run finds it.
void RunAgain(Update& update, Range spoilt, bool powerLost)
{
    const RunResult again = update.board.Run(update.arguments);
    EXPECT_EQ(again.status, 0) << again;
    const size_t spoiltByte = spoilt.offset + spoilt.size / 2;
    for (size_t at = spoilt.offset; at < spoilt.offset + spoilt.size; ++at) {
        if (!update.Keeps(at) || update.movesTo.Holds(at))
            continue;
        if (powerLost)
            update.flash[at] = 0xFF;
        else if (at == spoiltByte)
            update.flash[at] = static_cast<uint8_t>(~update.flash[at]);
    }
}

class FaultSweep : public testing::TestWithParam<Path> {
protected:
    void SetUp() override
    {
        Update update;
        GetParam().prepare(update);
        const RunResult run = update.board.Run(update.arguments);
        ASSERT_EQ(run.status, 0) << run;
        ASSERT_GT(run.trace.Count(GetParam().writesThrough), 0u) << run;
        ExpectContents(update);
        clean = run.trace;
    }

    void TearDown() override { RecordProperty("runs", runs); }

    // With a block that the fault spoils, a failed run is followed by one without the fault.
    RunResult RunWith(const char* key, std::initializer_list<uint64_t> fault, Range spoilt = {})
    {
        Update update;
        GetParam().prepare(update);
        const std::string soundKeys = update.board.AllKeys();
        update.board.Key(key, fault);
        SCOPED_TRACE(update.board.AllKeys().substr(soundKeys.size()));

        const RunResult run = update.board.Run(update.arguments);
        ++runs;
        SCOPED_TRACE(testing::Message() << run);
        if (run.status == 0) {
            EXPECT_EQ(run.trace.how, clean.how);
            ExpectContents(update);
            return run;
        }
        EXPECT_EQ(run.trace.how, key == std::string_view("power_loss") ? "power-loss" : "exit");
        ExpectNoDamage(update, spoilt);
        // A part half written sends the user to run the update again, and only this status does.
        // (A complete one whose closing call failed has a status of its own.)
        const bool blockPath =
            GetParam().writesThrough == kWriteRom || GetParam().writesThrough == 0x51;
        if (blockPath && run.status != kPowerLossStatus &&
            update.board.Flash() != update.board.OldFlash() &&
            update.board.Flash() != update.flash) {
            EXPECT_EQ(run.status, kWriteRomFail);
        }
        if (spoilt.size != 0) {
            update.board.files.WriteText("board.ini", soundKeys);
            RunAgain(update, spoilt, key == std::string_view("power_loss"));
            ++runs;
            ExpectContents(update);
        }
        return run;
    }

    SmiTrace clean;
    int runs = 1;
};

TEST_P(FaultSweep, EveryCallFails)
{
    // Once; in all the tries that one call gets; and for good.
    constexpr uint32_t kCounts[] = {1, 6, 0};
    std::map<uint8_t, uint32_t> numbers;
    for (const TracedCall& call : clean.calls) {
        const uint32_t number = ++numbers[call.function];
        for (const uint32_t count : kCounts)
            RunWith("fail", {call.function, kFailure, number, count});
        if (HasFailure())
            return;
    }
}

using BlockFaultSweep = FaultSweep;

TEST_P(BlockFaultSweep, EveryWriteIsCorruptedOrCutOff)
{
    uint32_t number = 0;
    for (const uint32_t address : clean.Values(kWriteRom, "addr")) {
        const Range block{address - FlashAddress(kPartSize, 0), kBlockSize};
        ++number;
        EXPECT_EQ(RunWith("corrupt", {number, 1}, block).status, 0);
        EXPECT_NE(RunWith("corrupt", {number, 0}, block).status, 0);
        EXPECT_EQ(RunWith("power_loss", {number}, block).status, kPowerLossStatus);
    }
}

std::vector<Path> BlockPaths()
{
    std::vector<Path> paths(std::begin(kPaths), std::end(kPaths));
    std::erase_if(paths, [](const Path& path) { return path.writesThrough != kWriteRom; });
    return paths;
}

INSTANTIATE_TEST_SUITE_P(Paths, FaultSweep, testing::ValuesIn(kPaths));
INSTANTIATE_TEST_SUITE_P(Paths, BlockFaultSweep, testing::ValuesIn(BlockPaths()));

} // namespace
} // namespace support
