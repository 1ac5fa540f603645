// Data that an update takes along: private regions, areas that follow a tag, and SMBIOS records.
#include "scenarios/update_board.h"

namespace support {
namespace {

constexpr const char* kMoveFailed = "Region move failed";

Bytes RomWithRegions(const char* version, const std::vector<Span>& regions,
                     std::optional<size_t> tableOffset = {})
{
    RomSpec spec{.version = version, .tableOffset = tableOffset};
    for (const Span& region : regions)
        spec.items.areas.push_back({kMovableAreaType, At(region.offset), region.size});
    return MakeRom(spec);
}

class MovingBoard : public UpdateBoard {
public:
    MovingBoard(const std::vector<Span>& from, const std::vector<Span>& to, const char* keys = "")
        : UpdateBoard(keys, RomWithRegions("1.00", from))
    {
        image = RomWithRegions("1.01", to);
        moved = image;
        for (size_t i = 0; i < from.size(); ++i) {
            Key("private", {from[i].offset, from[i].size});
            if (i < to.size() && to[i].offset + uint64_t{from[i].size} <= kPartSize)
                Patch(moved, to[i].offset, Cut(OldFlash(), from[i].offset, from[i].size));
        }
    }

    // The new image with the old contents of each region in its new place.
    Bytes moved;
};

struct MoveCase {
    const char* what;
    std::vector<Span> from;
    std::vector<Span> to;
    const char* keys = "";
};

TEST(PrivateRegions, GoToTheirNewPlacesAndFreeTheOldOnes)
{
    const MoveCase cases[] = {
        {"far", {{0x1100, 0x300}}, {{0x3F001, 0x300}}},
        {"overlapping", {{0xFF00, 0x300}}, {{0x10000, 0x300}}},
        {"grown", {{0x1100, 0x300}}, {{0x1100, 0x400}}},
        {"swapped", {{0x100, 0x80}, {0x200, 0x80}}, {{0x200, 0x80}, {0x100, 0x80}}},
        {"one stays", {{0x100, 0x80}, {0x200, 0x80}}, {{0x100, 0x80}, {0x180, 0x80}}},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.what);
        MovingBoard board(c.from, c.to);
        board.ExpectUpdated(board.Update({"-PRM"}), board.moved);
    }
}

TEST(PrivateRegions, OneThatKeepsItsPlaceWhileAnotherMovesIsNotWrittenAgain)
{
    MovingBoard board({{0x1000, 0x1000}, {0x3000, 0x80}}, {{0x1000, 0x1000}, {0x5000, 0x80}},
                      "blocks = 0x1000, 64");
    const RunResult run = board.Update({"-PRM", "-DC"});
    board.ExpectUpdated(run, board.moved);
    std::vector<uint32_t> writes;
    for (const TracedCall& call : run.trace.Calls(0x15))
        writes.push_back(call["addr"]);
    EXPECT_THAT(writes, testing::Not(testing::Contains(At(0x1000))));
    EXPECT_THAT(writes, testing::Contains(At(0x3000)));
}

TEST(PrivateRegions, StayWhereTheyAreUnlessAllCanMove)
{
    const std::vector<Span> from = {{0x100, 0x80}, {0x200, 0x80}};
    const std::pair<std::vector<Span>, Arguments> cases[] = {
        {{{0x400, 0x80}, {0x500, 0x80}}, {}},
        {{{0x400, 0x80}, {0x500, 0x7F}}, {"-PRM"}},
        {{{0x400, 0x80}}, {"-PRM"}},
        {{}, {"-PRM"}},
    };
    for (const auto& [to, options] : cases) {
        MovingBoard board(from, to);
        const RunResult run = board.Update(options);
        board.ExpectUpdated(run, With(board.image, board.OldFlash(), from));
        EXPECT_EQ(run.Says("($KOVRA)"), to.empty());
    }
}

TEST(PrivateRegions, AMoveThatWouldLoseDataIsRefused)
{
    const std::vector<Span> one = {{0x100, 0x80}};
    const std::vector<Span> two = {{0x100, 0x80}, {0x200, 0x80}};
    const struct {
        MoveCase move;
        const char* why;
    } cases[] = {
        {{"past the end", one, {{0x3FFC0, 0x80}}}, "FFFFFFC0h+80h: it leaves the part"},
        {{"below the part", one, {{0xFFFFFF00, 0x80}}}, "it leaves the part"},
        {{"to one place", two, {{0x400, 0x80}, {0x47F, 0x80}}}, "new place overlaps it"},
        {{"onto one that stays", two, {{0x1C0, 0x80}, {0x200, 0x80}}}, "new place overlaps it"},
        {{"into a kept area", one, {{0x400, 0x80}}, "area = 2, 0x470, 0x100"},
         "FFFC0400h+80h: a keep rule covers the new place"},
        {{"out of a locked block", one, {{0x30000, 0x80}}, "locked = 0, 1"},
         "FFFC0100h+80h: it lies in a locked block"},
        {{"into a locked block", one, {{0x30000, 0x80}}, "locked = 0x30000, 1"},
         "FFFF0000h+80h: it lies in a locked block"},
        // Each block holds one region's old place and the other's new one: whichever is freed
        // first, the other region has no place left.
        {{"swapped across two blocks",
          {{0x100, 0x80}, {0x10100, 0x80}},
          {{0x10100, 0x80}, {0x100, 0x80}},
          "blocks = 0x10000, 4"},
         "the places of two moves wait on each other"},
    };
    for (const auto& [c, why] : cases) {
        SCOPED_TRACE(c.what);
        MovingBoard board(c.from, c.to, c.keys);
        board.ExpectRefused(board.Update({"-PRM"}), why, kErrorBeforeFlash);
    }

    MovingBoard unreadable(one, {{0x400, 0x80}}, "fail = 0x14, 0x24, 2, 5");
    unreadable.ExpectRefused(unreadable.Update({"-PRM"}), "(14h)", kFailed);
}

// The firmware writes each block from the one image it was handed, so a block can go out in one
// form only. Otherwise the blocks go to it in the order of the block path.
TEST(PrivateRegions, MoveOnTheDirectPathWhereNoBlockGoesOutTwice)
{
    MovingBoard board({{0x100, 0x80}}, {{0x20100, 0x80}}, "enable = direct");
    const RunResult run = board.Update({"-PRM", "-DF"});
    board.ExpectUpdated(run, board.moved);
    EXPECT_EQ(run.trace.Values(0x51, "addr"),
              (std::vector<uint32_t>{At(0x10000), At(0x30000), At(0x20000), At(0)}));

    MovingBoard twice({{0x100, 0x80}}, {{0x200, 0x80}}, "enable = direct");
    const RunResult refused = twice.Update({"-PRM", "-DF"});
    twice.ExpectRefused(refused, "FFFC0000h+10000h: the direct path cannot write this block twice",
                        kErrorBeforeFlash);
    EXPECT_EQ(refused.trace.Count(0x51), 0u);
}

TEST(PrivateRegions, AreReadFromMemoryOnlyWhenThatShowsTheWholePart)
{
    // Through memory, locked bytes look like any others: the two places are asked about through
    // 14h all the same.
    const std::pair<const char*, size_t> cases[] = {
        {"region = 1, 0, 0x40000, 1", 2},
        {"region = 2, 0, 0x10000, 1\nregion = 1, 0x10000, 0x30000, 1", 4},
        {"", 4},
    };
    for (const auto& [keys, reads] : cases) {
        SCOPED_TRACE(keys);
        MovingBoard board({{0x100, 0x80}}, {{0x400, 0x80}}, keys);
        const RunResult run = board.Update({"-PRM", "-DC"});
        board.ExpectUpdated(run, board.moved);
        EXPECT_EQ(run.trace.Count(0x14), reads);
    }
}

// The version table, and with it the list of regions, starts block 2.
constexpr uint32_t kTableBlock = 0x20000;

// As after a run that wrote every block but block 0, which holds the old place, and stopped
// before the firmware learnt of the new place: the firmware may still name the old place, or none.
TEST(PrivateRegions, ThatTheFlashListsWhereTheImageDoesKeepTheirPlace)
{
    const Bytes oldBuild = RomWithRegions("1.00", {{0x100, 0x20}});
    const Bytes image = RomWithRegions("1.01", {{0x20100, 0x20}});
    const Bytes moved = Patched(image, 0x20100, Cut(oldBuild, 0x100, 0x20));
    const Bytes listsWritten = With(moved, oldBuild, {{0, 0x10000}});
    const Bytes other = Patched(listsWritten, 0x100, RandomBytes(0x20, 7));
    const struct {
        const char* what;
        Bytes flash;
        bool named;
        Bytes updated;
    } cases[] = {
        {"old place named, its block not yet written", listsWritten, true, moved},
        {"old place named, its block erased",
         With(listsWritten, Bytes(kPartSize, 0xFF), {{0, 0x10000}}), true, moved},
        {"old place named, its block written", With(listsWritten, image, {{0, 0x10000}}), true,
         moved},
        {"none named", listsWritten, false, moved},
        // Then the firmware has data of its own there, whatever its list says.
        {"another place named, its block not written", other, true,
         With(moved, other, {{0x100, 0x20}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateBoard board("", c.flash);
        if (c.named)
            board.Key("private", {0x100, 0x20});
        board.image = image;
        board.ExpectUpdated(board.Update({"-PRM"}), c.updated);
    }
}

TEST(PrivateRegions, WithoutAListOfItsOwnTheFlashHasThemWhereTheFirmwareSays)
{
    UpdateBoard board("private = 0x100, 0x20", MakeRom());
    board.image = RomWithRegions("1.01", {{0x20100, 0x20}});
    const RunResult run = board.Update({"-PRM"});
    EXPECT_TRUE(run.Says("Signature not found.  ($KOVRA)")) << run;
    board.ExpectUpdated(run, Patched(board.image, 0x20100, Cut(board.OldFlash(), 0x100, 0x20)));
}

// Where the tool cannot tell where the regions are, nothing is written.
TEST(PrivateRegions, AMoveThatCannotBeFoundAgainIsRefused)
{
    const struct {
        const char* what;
        Bytes flash;
        const char* keys;
        const char* why;
    } cases[] = {
        {"the flash's version table is locked", RomWithRegions("1.00", {{0x100, 0x20}}),
         "private = 0x100, 0x20\nlocked = 0x20000, 0x10000", "(a lock hides the version table)"},
        {"no list, and the firmware names other regions", MakeRom(),
         "private = 0x100, 0x20\nprivate = 0x200, 0x20",
         "(the firmware's list does not pair with the image's)"},
        {"no version table, and the firmware names none",
         Patched(MakeRom(), 0x20000, Bytes(0x100, 0xFF)), "", "(the flash names no list)"},
        // A run that stopped once the lists were written would have left them equal.
        {"the flash's list names neither the firmware's places nor the image's",
         RomWithRegions("1.00", {{0x200, 0x20}}), "private = 0x100, 0x20",
         "names places that the firmware does not"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateBoard board(c.keys, c.flash);
        board.image = RomWithRegions("1.01", {{0x10100, 0x20}});
        board.ExpectRefused(board.Update({"-PRM"}), c.why, kErrorBeforeFlash);
    }
}

constexpr const char* kTaggedArea = "move = 0x20, 0x1100, 0x200, $OEM";
constexpr uint32_t kTaggedAreaPlace = 0x1100;

// The area begins with its tag.
Bytes WithTaggedArea(Bytes flash)
{
    return Patched(std::move(flash), kTaggedAreaPlace, TextBytes("$OEM"));
}

TEST(TaggedArea, GoesToWhereTheImageHasItsTag)
{
    UpdateBoard board(kTaggedArea, WithTaggedArea(MakeRom()));
    board.Keys("area = 2, 0x100, 0x100");
    Patch(board.image, 0xFF01, TextBytes("$OEM"));
    const Bytes moved = Patched(board.image, 0xFF01, Cut(board.OldFlash(), 0x1100, 0x200));
    board.ExpectUpdated(board.Update({"-RM"}), With(moved, board.OldFlash(), {{0x100, 0x100}}));
}

// A run that freed the old place and stopped before the version table was written has moved the
// area: its block shows the new image, and the new place holds the data.
TEST(TaggedArea, ThatHasLeftItsOldPlaceIsTakenFromItsNewOne)
{
    UpdateBoard board(kTaggedArea);
    Patch(board.image, 0xFF01, TextBytes("$OEM"));
    const Bytes moved = Patched(board.image, 0xFF01, Cut(board.OldFlash(), 0x1100, 0x200));
    board.SetFlash(With(moved, board.OldFlash(), {{0x20000, 0x10000}}));
    board.ExpectUpdated(board.Update({"-RM"}), moved);
}

TEST(TaggedArea, AMoveThatCannotBeMadeIsRefused)
{
    const struct {
        const char* what;
        const char* tag;
        uint32_t offset;
        const char* keys;
        const char* why;
    } cases[] = {
        {"no tag", "$OEX", 0x8000, "", "FFFC1100h+200h: its tag is not in the new image"},
        {"no room behind the tag", "$OEM", 0x3FE01, "", "it leaves the part"},
        {"a failed read", "$OEM", 0x8000, "fail = 0x14, 0x24, 1, 5", "Region move failed"},
        {"the new place of a private region", "$OEM", 0x300, "", "new place overlaps it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MovingBoard board({{0x100, 0x80}}, {{0x400, 0x80}}, kTaggedArea);
        board.SetFlash(WithTaggedArea(board.OldFlash()));
        board.Keys(c.keys);
        Patch(board.image, c.offset, TextBytes(c.tag));
        const Arguments options = c.offset == 0x300 ? Arguments{"-RM", "-PRM"} : Arguments{"-RM"};
        board.ExpectRefused(board.Update(options), c.why, kErrorBeforeFlash);
    }
}

constexpr uint32_t kSmbiosTag = 0xFFE0; // the records cross into the next block
constexpr uint32_t kSmbiosRecords = kSmbiosTag + 4;

const SmbiosRecordSpec kSystem{1, TextBytes("serial number 0815")};
const SmbiosRecordSpec kUnmarked{2, TextBytes("board"), false};
const SmbiosRecordSpec kChassis{3, TextBytes("asset tag")};
const SmbiosRecordSpec kSystemToo{1, TextBytes("uuid")};

Bytes FlashWith(const std::vector<SmbiosRecordSpec>& records)
{
    return Patched(MakeRom(), kSmbiosTag, MakeSmbiosArea(records));
}

TEST(Smbios, TheChosenRecordsGoBackToBackIntoTheNewImage)
{
    const Bytes erased(0x100, 0xFF);
    const struct {
        const char* option;
        Bytes place; // what the new image has there
        std::vector<SmbiosRecordSpec> carried;
    } cases[] = {
        {"-RA", TextBytes("$DMI"), {kSystem, kChassis, kSystemToo}},
        {"-R1", TextBytes("$DMI"), {kSystem, kSystemToo}},
        {"-R3", erased, {kChassis}},
        {"-R2", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        UpdateBoard board("", FlashWith({kSystem, kUnmarked, kChassis, kSystemToo}));
        Patch(board.image, kSmbiosTag, c.place);
        // Into an erased place the tag goes too, so that the next update finds the records.
        Bytes area = c.place == erased ? TextBytes("$DMI") : Bytes();
        for (const SmbiosRecordSpec& record : c.carried)
            Extend(area, MakeSmbiosRecord(record));
        const uint32_t offset = c.place == erased ? kSmbiosTag : kSmbiosRecords;
        board.ExpectUpdated(board.Update({c.option}), Patched(board.image, offset, area));
    }
}

TEST(Smbios, RecordsThatCannotBeCarriedStopTheUpdate)
{
    const struct {
        const char* what;
        const char* keys;
        SmbiosRecordSpec record;
        const char* place;
        const char* message;
    } cases[] = {
        {"a failed read", "fail = 0x14, 0x24, 4, 5", kSystem, "$DMI", "Read ROM failed."},
        {"too many", "", {1, Bytes(4092)}, "$DMI", "($DMI)"},
        {"code in their place", "", kSystem, "code", "($DMI)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateBoard board(c.keys, FlashWith({c.record}));
        Patch(board.image, kSmbiosTag, TextBytes(c.place));
        board.ExpectRefused(board.Update({"-RA"}), c.message, kErrorBeforeFlash);
    }
}

// A byte of the records that the flash keeps would be the flash's, not the record's.
TEST(Smbios, RecordsThatWouldNotReachTheFlashWholeStopTheUpdate)
{
    const uint32_t third = kSmbiosRecords + static_cast<uint32_t>(MakeSmbiosRecord(kSystem).size());
    const auto size = static_cast<uint32_t>(MakeSmbiosRecord(kSystemToo).size());
    for (const char* key : {"private", "area"}) {
        SCOPED_TRACE(key);
        UpdateBoard board("", FlashWith({kSystem, kUnmarked, kSystemToo}));
        if (key == std::string_view("private"))
            board.Key(key, {third, size});
        else
            board.Key(key, {2, third, size});
        Patch(board.image, kSmbiosTag, TextBytes("$DMI"));
        board.ExpectRefused(board.Update({"-RA"}), "This area cannot update.  ($DMI)",
                            kErrorBeforeFlash);
    }
    // Into an erased place, the byte behind the records is their end mark.
    UpdateBoard erased("", FlashWith({kSystem, kUnmarked, kSystemToo}));
    erased.Key("private", {third + size, 1});
    Patch(erased.image, kSmbiosTag, Bytes(0x100, 0xFF));
    erased.ExpectRefused(erased.Update({"-RA"}), "This area cannot update.  ($DMI)",
                         kErrorBeforeFlash);
}

// The records and the other data would overwrite each other in the new image.
TEST(Smbios, RecordsInThePlaceOfOtherCarriedDataStopTheUpdate)
{
    UpdateBoard tagged(kTaggedArea, WithTaggedArea(FlashWith({kSystem})));
    Patch(tagged.image, kSmbiosTag, TextBytes("$DMI$OEM"));
    tagged.ExpectRefused(tagged.Update({"-RA", "-RM"}), "This area cannot update.  ($DMI)",
                         kErrorBeforeFlash);

    MovingBoard moving({{0x100, 0x80}}, {{kSmbiosRecords + 0x10, 0x80}});
    moving.SetFlash(Patched(moving.OldFlash(), kSmbiosTag, MakeSmbiosArea({kSystem})));
    Patch(moving.image, kSmbiosTag, TextBytes("$DMI"));
    moving.ExpectRefused(moving.Update({"-RA", "-PRM"}), "This area cannot update.  ($DMI)",
                         kErrorBeforeFlash);
}

} // namespace
} // namespace support
