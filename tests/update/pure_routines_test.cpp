// The pure routines of the update: tag search, version table, SMBIOS area, range sets, versions.
#include "support/images.h"
#include "update/check/load_range.h"
#include "update/check/version_compare.h"
#include "update/flash/private_regions.h"
#include "update/image/bvdt.h"
#include "update/image/image_flags.h"
#include "update/image/secure_image.h"
#include "update/image/smbios_area.h"
#include "update/image/tags.h"

#include <gmock/gmock.h>

#include <bitset>
#include <random>

namespace {

using namespace support;

constexpr int kNotFound = -1;

int OffsetOrNot(const TagSearch& match)
{
    return match ? static_cast<int>(match->offset) : kNotFound;
}

TEST(TagSearch, FindsTheFirstAndTheLastOccurrence)
{
    const struct {
        const char* data;
        int first;
        int last;
    } cases[] = {
        {"aba", 0, 0},
        {"xxaba", 2, 2},
        {"ababa", 0, 2},
        {"aba..aba.", 0, 5},
        {"ab", kNotFound, kNotFound},
        {"", kNotFound, kNotFound},
        {"axa.ab", kNotFound, kNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(OffsetOrNot(SearchData(AsBytes(c.data), AsBytes("aba"), false)), c.first);
        EXPECT_EQ(OffsetOrNot(SearchData(AsBytes(c.data), AsBytes("aba"), true)), c.last);
    }
}

TEST(TagSearch, FindsATagAtEveryOffset)
{
    constexpr int kSize = 1030;
    const Bytes tag = TextBytes("$BVDT");
    for (int offset = 0; offset + 5 <= kSize; ++offset) {
        const Bytes data = Patched(Bytes(kSize, '$'), offset, tag);
        ASSERT_EQ(OffsetOrNot(SearchDataForward(data, tag)), offset);
        ASSERT_EQ(OffsetOrNot(SearchDataBackward(data, tag)), offset);
    }
}

TEST(TagSearch, EachFinderKnowsItsTagAndItsDirection)
{
    const struct {
        TagSearch (*find)(ByteView);
        std::string tag;
        bool last = false;
    } finders[] = {
        {FindBvdtSig, "$BVDT", true},
        {FindOpLabelSig, "$OPLABEL=", true},
        {FindProdExSig, "$PRODEX"},
        {FindMscVerSig, "$_MSC_VER="},
        {FindVerExSig, "$VEREX"},
        {FindCcbVexSig, "$CCBVEX"},
        {FindKovraSig, "$KOVRA"},
        {FindPtaSig, "pTA$"},
        {FindRomPackSig, "$ROM_PACK"},
        {FindIniPackSig, "$INI_PACK"},
        {FindExtPackSig, "$EXT_PACK"},
        {FindEndOfBvdtSig, "$ENDOFBVDT"},
        {FindRDateSig, "$RDATE"},
        {FindEfiDrvSig, "I#EFI#DRV_"},
        {[](ByteView data) { return FindRomPackNSig(data, 0); }, "$ROM_PACK"},
        {[](ByteView data) { return FindRomPackNSig(data, 9); }, "$ROM_P09_"},
        {[](ByteView data) { return FindRomPackNSig(data, 42); }, "$ROM_P42_"},
    };
    for (const auto& finder : finders) {
        const size_t size = finder.tag.size();
        const TagSearch match = finder.find(AsBytes('.' + finder.tag + finder.tag));
        ASSERT_TRUE(match) << finder.tag;
        EXPECT_EQ(match->offset, finder.last ? 1 + size : 1) << finder.tag;
        EXPECT_EQ(match->end, match->offset + size) << finder.tag;
    }
}

TEST(ImageKind, IsToldByTheMarkAndTheSections)
{
    const Bytes some = {1};
    const struct {
        SecureSpec spec;
        bool secure;
        bool ec;
        bool meOnly;
    } cases[] = {
        {{.bios = some, .me = some}, true, false, false},
        {{.me = some}, true, false, true},
        {{}, true, false, false},
        {{.me = some, .ec = some, .marked = false}, false, true, false},
    };
    for (const auto& c : cases) {
        g_ImageFlags = {};
        EXPECT_EQ(CheckSecureImage(MakeSecureImage(c.spec)), c.secure);
        EXPECT_EQ(IsEcImageInSecureImage(), c.ec);
        EXPECT_EQ(IsMeOnlyImage(), c.meOnly);
    }
    CheckSecureImage(MakeSecureImage({.driver = "12345678901234567890"}));
    EXPECT_EQ(CopyEfiDriverName(), "123456789012345");
    g_ImageFlags = {};
}

TEST(VersionTable, GivesEveryField)
{
    const VersionItems items{.buildDate = {25, 12, 31},
                             .areas = std::vector<AreaSpec>(25, {2, 0xFFFC1000, 0x2000, 1}),
                             .compiler = 1610,
                             .models = "A,B",
                             .versions = "1,2",
                             .ccbVersions = "3,4",
                             .releaseDate = Stamp{26, 1, 2},
                             .label = "label"};
    const auto info = GetBvdtInfoFromBuffer(
        Concat({TextBytes("$BVDT is searched from the end"), MakeVersionTable("M", "V", items)}));
    ASSERT_TRUE(info);
    EXPECT_THAT((std::vector{info->product, info->biosVersion, info->ccbVersion, info->compiler,
                             info->prodEx, info->verEx, info->ccbVerEx, info->opLabel}),
                testing::ElementsAre("M", "V", "05.00", "VC 10.1", "A,B", "1,2", "3,4", "label"));
    EXPECT_EQ(IdentityForModel(*info, "").build, "12/31/2025 12:34:56");
    EXPECT_THAT(info->releaseDate, testing::FieldsAre(26, 1, 2));
    EXPECT_THAT(info->protect, testing::SizeIs(20));
    EXPECT_THAT(info->protect, testing::Each(testing::FieldsAre(2, 0xFFFC1000, 0x2000, 1)));
}

TEST(VersionTable, NeedsBothTagsInTheirOrder)
{
    for (const char* text : {"", "$BVDT", "$ENDOFBVDT", "$BVDT $ENDOFBVDT $BVDT $ENDOFBVDT"})
        EXPECT_FALSE(GetBvdtInfoFromBuffer(AsBytes(text))) << text;
}

TEST(VersionTable, NoTextOrListReachesPastItsFieldOrTheTable)
{
    const std::string full(40, 'x');
    const auto fields = GetBvdtInfoFromBuffer(MakeVersionTable(full, full, {.label = full}));
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->product, full.substr(0, 24));
    EXPECT_EQ(fields->biosVersion, full.substr(0, 24));
    EXPECT_EQ(fields->opLabel, full.substr(0, 31));

    const auto items = GetBvdtInfoFromBuffer(AsBytes("$BVDT.$PRODEXab$KOVRAcd$ENDOFBVDT and more"));
    ASSERT_TRUE(items);
    EXPECT_EQ(items->prodEx, "ab$KOVRAcd");
    EXPECT_TRUE(items->protect.empty());
    EXPECT_EQ(items->biosVersion + items->product, "");
}

TEST(VersionTable, ChoosesNameAndVersionByThePlatformsModel)
{
    const struct {
        const char* models;
        const char* versions;
        const char* platform;
        const char* chosen;
    } cases[] = {
        {"", "1,2", "B", "M V"},       {"A,B,C", "1,2,3", "B", "B 2"}, {"A,B,C", "1", "C", "C 1"},
        {"A,B,C", "", "B", "B V"},     {"A,B,C", "1,2,3", "b", "A 1"}, {"AB,A", "1,2", "A", "A 2"},
        {"A,,C", "1,2,3", "C", "C 3"}, {",", ",", "B", "M V"},
    };
    for (const auto& c : cases) {
        const BvdtInfo info{
            .product = "M", .biosVersion = "V", .prodEx = c.models, .verEx = c.versions};
        const BiosIdentity identity = IdentityForModel(info, c.platform);
        EXPECT_EQ(identity.model + ' ' + identity.version, c.chosen) << c.models;
    }
}

TEST(PrivateRegionTable, HoldsUpToTwentyOfOneKind)
{
    std::vector<AreaSpec> areas(25, {kMovableAreaType, 0xFFFC0000, 0x10});
    areas[1].type = 2;
    const Bytes table = MakeAreaTable(areas);
    RegionList list;
    EXPECT_TRUE(ParsePrivateRegionMap(table, list, true));
    EXPECT_EQ(list.size(), 20u);
    EXPECT_TRUE(ParsePrivateRegionMap(table, list, false));
    EXPECT_EQ(list.size(), 1u);
    EXPECT_TRUE(ParsePrivateRegionMap(Cut(table, 0, 6 + 39), list, true));
    EXPECT_EQ(list.size(), 2u);
}

TEST(SmbiosArea, IsSavedWholeOrNotAtAll)
{
    const Bytes record = MakeSmbiosRecord({1, Bytes(3)});
    const Bytes tag = TextBytes("....$DMI");
    const struct {
        const char* what;
        Bytes image;
        std::optional<size_t> saved;
    } cases[] = {
        {"two records", Concat({tag, record, record, {0xFF}}), 16},
        {"none", Concat({tag, {0xFF}}), 0},
        {"just fits", Concat({tag, MakeSmbiosRecord({1, Bytes(4091)}), {0xFF}}), 4096},
        {"too long", Concat({tag, MakeSmbiosRecord({1, Bytes(4092)}), {0xFF}}), {}},
        {"no end", Concat({tag, record}), {}},
        {"cut short", Concat({tag, Cut(record, 0, 6)}), {}},
        {"length 0", Concat({tag, Patched(record, 3, Le16(0)), {0xFF}}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto area = FindSmbiosArea(c.image);
        ASSERT_TRUE(area);
        EXPECT_EQ(area->start, 8u);
        EXPECT_EQ(area->complete, c.saved.has_value());
        EXPECT_EQ(area->records, Cut(c.image, 8, c.saved.value_or(0)));
    }
    EXPECT_FALSE(FindSmbiosArea(Concat({{0}, tag, record, {0xFF}})));
}

TEST(FirmwareVolume, ItsChecksumLeavesOutItselfAndWhatFollowsTheHeader)
{
    Bytes volume(0x40);
    Patch(volume, 0, Concat({Le16(0xFFFF), Le16(0x0102)}));
    Patch(volume, 0x30, Concat({Le16(0x38), Le16(0x5555), Le32(1), Le16(0x7777)}));
    EXPECT_EQ(CalculateFvChecksum(volume), 0x10000 - 0x013A);
}

// Sets of the last 48 bytes below 4 GB, against a bit for each byte.
TEST(RangeSets, AgreeWithABitmap)
{
    constexpr uint32_t kBits = 48;
    constexpr uint64_t kBase = 0x100000000 - kBits;
    using Bitmap = std::bitset<kBits>;
    const auto toSet = [](const Bitmap& bits) {
        RangeSet set;
        for (uint32_t i = 0; i < kBits; ++i) {
            if (bits[i] && (i == 0 || !bits[i - 1]))
                set.push_back({kBase + i, 0});
            if (bits[i])
                set.back().end = kBase + i + 1;
        }
        return set;
    };

    std::mt19937 random(1);
    Bitmap bits;
    RangeSet set;
    for (int step = 0; step < 3000; ++step) {
        const uint32_t start = random() % kBits;
        const uint32_t size = std::min<uint32_t>(random() % 10, kBits - start);
        const FlashRange range = RangeAt(kBase + start, size);
        const Bitmap mask = Bitmap((uint64_t{1} << size) - 1) << start;
        const Bitmap other(uint64_t{random()} << 16 ^ random());
        ASSERT_EQ(Touches(set, range), (bits & mask).any());
        ASSERT_EQ(Covers(set, range), (bits & mask) == mask);
        ASSERT_EQ(Common(set, toSet(other)), toSet(bits & other));
        ASSERT_EQ(Without(set, toSet(other)), toSet(bits & ~other));

        const bool add = random() % 2 == 0;
        (add ? AddRange : RemoveRange)(set, range);
        bits = add ? bits | mask : bits & ~mask;
        ASSERT_EQ(set, toSet(bits));
    }
}

TEST(Versions, ByFormat)
{
    const struct {
        const char* format;
        const char* current;
        const char* update;
        int order;
    } cases[] = {
        {"DDNN.NN", "AB12.34", "AB12.35", 1},
        {"DDNN.NN", "ZZ12.34", "12.35", 1},
        {"ddnn.nn", "AB12.34", "ZZ12.33", -1},
        {"NN.NN", "12.99", "13.00", 1},
        {"NNDD", "12zz", "12", 0},
        {"TT", "ab", "AB", 0},
        {"NN", "ab", "AB", -1},
        {"XN", "91", "02", 1},
        {"XX.XX", "12.34", "12.35", -1},
        {"DDD", "9", "1", 1},
        {"NN", "12", "123", -1},
        {"NNN", "12", "13", -1},
        {"NQN", "111", "112", -1},
        {"NDN", "111", "211", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(ValidateBIOSVersion(c.update, c.current, c.format)), c.order)
            << c.format << ' ' << c.current << ' ' << c.update;
    }
}

TEST(Versions, PartByPart)
{
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"1.9", "1.10", -1}, {"1.02", "1.2", 0},
        {"1..2", "1.2", 0},  {"1.2", "1.2.0", -1},
        {"10.0", "9.99", 1}, {"1.A", "1.9", 1},
        {"", "0", -1},       {"1.1.1.1.1.1.1.1.1.1.2", "1.1.1.1.1.1.1.1.1.1.10", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::clamp(CompareVersionString(c.a, c.b, "."), -1, 1), c.order) << c.a;
        EXPECT_EQ(std::clamp(CompareVersionString(c.b, c.a, "."), -1, 1), -c.order) << c.a;
    }
}

} // namespace
