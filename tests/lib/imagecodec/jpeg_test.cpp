// The JPEG decoder's markers and reasons, on grey files small enough to write by hand.
#include "decode.h"

#include <gtest/gtest.h>

namespace {

// With these tables a block is written:
//   0 0            as its predecessor (the first is grey 128)
//   10 xxxxx 0     brighter by xxxxx, which is 16 to 31
// and "10 x" in place of the last 0 skips 15 coefficients and sets the next.
struct JpegFile {
    // Each segment is its own member, so a case can replace or empty one and leave the rest valid.
    // Lengths inside the segments count their own two bytes but not the marker.
    ByteVector start = Hex("ffd8");
    // 0x43 is 2 + 1 + 64: the length itself, the byte for precision and table number, and 64
    // divisors of 8.
    ByteVector quantisation = Hex("ffdb 0043 00") + ByteVector(64, 8);
    ByteVector frame = Hex("ffc0 000b 08 0008 0010 01  01 11 00"); // 2 blocks wide
    // One code of one bit and one of two bits give 0 for symbol 0 and 10 for symbol 5, a
    // difference with five more bits.
    ByteVector dcTable = Hex("ffc4 0015 00 0101") + ByteVector(14) + Hex("00 05");
    // The same two codes: 0 ends the block, and 10 stands for f1, a run of 15 zeros before a
    // coefficient of one bit.
    ByteVector acTable = Hex("ffc4 0015 10 0101") + ByteVector(14) + Hex("00 f1");
    ByteVector restarts;
    ByteVector scan = Hex("ffda 0008 01  01 00  00 3f 00");
    // a0 is 10 10000 0: the long code, 16 in five bits, and the end of the block.
    ByteVector data = Hex("a0 a0"); // brighter by 16, twice; ends exactly with a byte
    ByteVector end = Hex("ffd9");

    // The order matters: tables, frame and restart interval have to come before the scan that uses
    // them. An empty member simply drops out of the file.
    Decoded Decode() const
    {
        return Jpeg(start + quantisation + frame + dcTable + acTable + restarts + scan + data +
                    end);
    }
};

// 16 * 8 = 128 goes through two passes of "* 1448 >> 12", to 45 and 15; 256 goes to 90 and 31.
constexpr uint8_t kOneStep = 128 + 15;
// Brightness is coded as a difference from the block before, so the second "brighter by 16" adds
// up to 32, and 32 * 8 = 256.
constexpr uint8_t kTwoSteps = 128 + 31;

// Builds the expected 16 x 8 image row by row, since the two blocks lie side by side and each row
// crosses both.
Pixels TwoBlocks(uint8_t left, uint8_t right)
{
    Pixels pixels;
    for (int row = 0; row < 8; ++row) {
        pixels.insert(pixels.end(), 8, {left, left, left, 0});
        pixels.insert(pixels.end(), 8, {right, right, right, 0});
    }
    return pixels;
}

TEST(JpegDecoder, DecodesValidFilesWhole)
{
    // The length ff02 is 2 + 0xFF00. The ffc2 inside the text looks like the marker of a
    // progressive frame, so a decoder that searched the comment for markers instead of skipping it
    // by its length would refuse the file.
    const ByteVector longComment = Hex("fffe ff02") + Patched(ByteVector(0xFF00), 9, "ffc2");
    const std::pair<const char*, JpegFile> cases[] = {
        {"data ends with a byte", {}},
        {"lone component of 2 x 2", {.frame = Hex("ffc0 000b 08 0008 0010 01  01 22 00")}},
        {"markers without a length", {.start = Hex("ffd8 ff01 ffd0")}},
        {"fill bytes", {.start = Hex("ffd8 ff"), .end = Hex("ffff ffd9")}},
        {"length that begins with FFh", {.start = Hex("ffd8") + longComment}},
        {"height told again", {.end = Hex("ffdc 0004 0008 ffd9")}},
        {"another image behind it", {.end = Hex("ffd9") + Fixture("progressive.jpg")}},
    };
    // Every variant carries the same two blocks, so one expected image serves them all.
    for (const auto& [what, file] : cases) {
        const Decoded image = file.Decode();
        EXPECT_EQ(image.status, LIB_SUCCESS) << what;
        EXPECT_EQ(image.reason, JPEG_END_OF_IMAGE) << what;
        EXPECT_EQ(image.pixels, TwoBlocks(kOneStep, kTwoSteps)) << what;
    }
}

// 264 * 256 is 67584 blocks, and a count kept in 16 bits would wrap to 2048. Each block takes two
// zero bits: 40000 of them fill 10000 bytes and 27584 fill 6896. The restart marker between them
// has a fill byte in front.
TEST(JpegDecoder, KeepsCountOfRestartsBeyond65536Mcus)
{
    // 264 x 256 blocks, in two intervals of 40000 and 27584.
    const JpegFile file{.frame = Hex("ffc0 000b 08 0800 0840 01  01 11 00"),
                        .restarts = Hex("ffdd 0004 9c40"),
                        .data = ByteVector(10000) + Hex("ffff d0") + ByteVector(6896)};
    const Decoded image = file.Decode();
    // Stops here on failure, because back() must not be called on an empty vector.
    ASSERT_EQ(image.status, LIB_SUCCESS);
    EXPECT_EQ(image.pixels.back(), (Pixel{128, 128, 128, 0}));
}

TEST(JpegDecoder, RefusesHeadersWithAReason)
{
    const JpegFile good;
    // One 8 x 8 image of three components without subsampling. Byte 11 holds the first component's
    // sampling factors, which two cases below change.
    const ByteVector colourFrame = Hex("ffc0 0011 08 0008 0008 03  011100 021100 031100");
    // The offsets count from the marker's first byte. In the AC table, byte 6 is the number of
    // two-bit codes: 02 there asks for three symbols where two are left. The reason follows the
    // segment at fault: 3 for quantisation, 4 for Huffman tables, 5 for the scan, 6 for the frame.
    const std::tuple<const char*, JpegFile, int> cases[] = {
        {"no start", {.start = Hex("00 ffd8")}, 1},
        {"16-bit table", {.quantisation = Patched(good.quantisation, 4, "10")}, 3},
        {"table 4", {.quantisation = Patched(good.quantisation, 4, "04")}, 3},
        {"undefined table", {.frame = Patched(good.frame, 12, "01")}, 3},
        {"frame names table 9", {.frame = Patched(good.frame, 12, "09")}, 3},
        {"AC table 2", {.acTable = Patched(good.acTable, 4, "12")}, 4},
        {"too few symbols", {.acTable = Patched(good.acTable, 6, "02")}, 4},
        {"no AC table", {.acTable = {}}, 4},
        {"two components", {.scan = Hex("ffda 000a 02 0100 0200 003f00")}, 5},
        {"selector 4", {.scan = Patched(good.scan, 5, "04")}, 5},
        {"scan names table 2", {.scan = Patched(good.scan, 6, "20")}, 5},
        {"partial spectrum", {.scan = Patched(good.scan, 8, "05")}, 5},
        {"no scan", {.scan = {}}, 5},
        {"12 bits", {.frame = Patched(good.frame, 4, "0c")}, 6},
        {"3 blocks", {.frame = Patched(colourFrame, 11, "31")}, 6},
        {"12 blocks", {.frame = Patched(colourFrame, 11, "2200 022200 0322")}, 6},
        {"no frame", {.frame = {}}, 6},
        {"height told later",
         {.frame = Patched(good.frame, 5, "0000"), .end = Hex("ffdc 0004 0008 ffd9")},
         6},
    };
    for (const auto& [what, file, reason] : cases) {
        const Decoded image = file.Decode();
        EXPECT_EQ(image.status, LIB_NOT_SUPPORTED) << what;
        EXPECT_EQ(image.reason, reason) << what;
    }
    EXPECT_EQ(Jpeg(Fixture("progressive.jpg")).reason, 6);
    EXPECT_EQ(Jpeg(Fixture("three-scans.jpg")).reason, 5);
    // Empty input counts as a bad argument, not as an unsupported file.
    EXPECT_EQ(Jpeg({}).status, LIB_BAD_ARGUMENT);
    // 0x8000 x 0x8000 is 2^30 pixels, or 4 GB at four bytes each.
    EXPECT_EQ(JpegFile{.frame = Patched(good.frame, 5, "8000 8000")}.Decode().status,
              LIB_OUT_OF_MEMORY);
}

// The first block is intact in each case and must come out, while the second stays at zero.
TEST(JpegDecoder, HandsOutWhatItDecodedBeforeTheDataWentWrong)
{
    // "No such code" feeds one bits, as ff00 is a stuffed ff, and no code begins with 11. The
    // restart interval of 1 wants a marker after the first block. 5b 6f is 0, then 10 1 four
    // times, which sets coefficients 16, 32, 48 and 64, one past the last.
    const std::tuple<const char*, JpegFile, LibStatus, int> cases[] = {
        {"early end marker", {.data = Hex("a0")}, LIB_SUCCESS, 7},
        {"cut off", {.data = Hex("a0"), .end = {}}, LIB_NOT_SUPPORTED, 8},
        {"no such code", {.data = Hex("a0 ff00 ff00 ff00")}, LIB_NOT_SUPPORTED, 8},
        {"no restart marker", {.restarts = Hex("ffdd 0004 0001")}, LIB_NOT_SUPPORTED, 9},
        {"coefficient 64", {.data = Hex("a0 5b 6f")}, LIB_NOT_SUPPORTED, 10},
    };
    for (const auto& [what, file, status, reason] : cases) {
        const Decoded image = file.Decode();
        EXPECT_EQ(image.status, status) << what;
        EXPECT_EQ(image.reason, reason) << what;
        EXPECT_EQ(image.pixels, TwoBlocks(kOneStep, 0)) << what;
    }
}

} // namespace
