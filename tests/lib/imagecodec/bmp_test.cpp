// What the BMP decoder refuses, and how it treats the caller's buffer.
#include "decode.h"

#include "lib/imagecodec/bmp.h"

#include <gtest/gtest.h>

namespace {

ByteVector BmpFile(uint32_t width, uint32_t height, uint16_t depth, uint32_t compression,
                   std::string_view palette, std::string_view pixels)
{
    ByteVector header(54);
    WriteTag(header, 0, "BM");
    WriteU32(header, 10, 54 + SizeOf(Hex(palette)));
    WriteU32(header, 14, 40);
    WriteU32(header, 18, width);
    WriteU32(header, 22, height);
    WriteU16(header, 28, depth);
    WriteU32(header, 30, compression);
    WriteU32(header, 46, SizeOf(Hex(palette)) / 4);
    return header + Hex(palette) + Hex(pixels);
}

ByteVector TwoByTwo()
{
    return BmpFile(2, 2, 24, 0, "", "010203 040506 0000  070809 0a0b0c 0000");
}

ByteVector Rle8(std::string_view codes)
{
    return BmpFile(3, 2, 8, 1, "01020300 04050600", codes);
}

TEST(BmpDecoder, Statuses)
{
    const std::tuple<const char*, ByteVector, LibStatus> cases[] = {
        {"signature", Patched(TwoByTwo(), 1, "41"), LIB_NOT_SUPPORTED},
        {"longer header", Patched(TwoByTwo(), 14, "6c"), LIB_NOT_SUPPORTED},
        {"16 bits", Patched(TwoByTwo(), 28, "10"), LIB_NOT_SUPPORTED},
        {"RLE4", Patched(TwoByTwo(), 30, "02"), LIB_NOT_SUPPORTED},
        {"top-down", Patched(TwoByTwo(), 22, "feffffff"), LIB_BAD_ARGUMENT},
        {"pixels in the header", Patched(TwoByTwo(), 10, "35"), LIB_BAD_ARGUMENT},
        {"gap before the pixels", Patched(TwoByTwo(), 10, "3a"), LIB_BAD_ARGUMENT},
        {"palette size wraps", Patched(Rle8("0001"), 46, "02000040"), LIB_BAD_ARGUMENT},
        {"no palette", BmpFile(1, 1, 8, 0, "", "00000000"), LIB_BAD_ARGUMENT},
        {"index beyond palette", BmpFile(2, 1, 1, 0, "01020300", "40000000"), LIB_BAD_ARGUMENT},
        {"row size wraps", BmpFile(0x40000000, 1, 32, 0, "", "00000000"), LIB_BAD_ARGUMENT},
        {"256 MB claimed", BmpFile(8192, 8192, 24, 0, "", "000000"), LIB_BAD_ARGUMENT},
        {"over 256 MB", BmpFile(8192, 8193, 8, 1, "", "0001"), LIB_OUT_OF_MEMORY},
        {"endless empty rows", BmpFile(0, UINT32_MAX, 24, 0, "", ""), LIB_SUCCESS},
        {"RLE: no end of bitmap", Rle8("0301 0000 0300 0000"), LIB_SUCCESS},
        {"RLE: depth ignored", Patched(Rle8("0301 0001"), 28, "07"), LIB_SUCCESS},
        {"RLE: run too long", Rle8("0501 0001"), LIB_BAD_ARGUMENT},
        {"RLE: literals too many", Rle8("0201 0003 01010100 0001"), LIB_BAD_ARGUMENT},
        {"RLE: step to the right", Rle8("0002 0400 0001"), LIB_BAD_ARGUMENT},
        {"RLE: step upward", Rle8("0002 0002 0101 0001"), LIB_BAD_ARGUMENT},
        {"RLE: index beyond palette", Rle8("0102 0001"), LIB_BAD_ARGUMENT},
    };
    for (const auto& [what, file, status] : cases)
        EXPECT_EQ(Bmp(file).status, status) << what;
}

TEST(BmpDecoder, UsesTheCallersBufferIfItIsLargeEnough)
{
    const Pixel unwritten{9, 9, 9, 9};
    Pixels buffer(4, unwritten);
    Pixel* pixels = buffer.data();
    uint64_t byteCount = 15;
    uint32_t side = 0;
    const auto decode = [&](const ByteVector& file) {
        return DecodeBmp(file.data(), SizeOf(file), &pixels, &byteCount, &side, &side);
    };

    EXPECT_EQ(decode(TwoByTwo()), LIB_BUFFER_TOO_SMALL);
    EXPECT_EQ(byteCount, 16U);
    EXPECT_EQ(decode(Patched(TwoByTwo(), 28, "10")), LIB_NOT_SUPPORTED);
    EXPECT_EQ(buffer, Pixels(4, unwritten));

    EXPECT_EQ(decode(TwoByTwo()), LIB_SUCCESS);
    EXPECT_EQ(pixels, buffer.data());
    EXPECT_EQ(buffer, (Pixels{{7, 8, 9, 0}, {10, 11, 12, 0}, {1, 2, 3, 0}, {4, 5, 6, 0}}));

    // What compressed data does not reach is cleared.
    EXPECT_EQ(decode(BmpFile(2, 2, 8, 1, "01020304", "0100 0001")), LIB_SUCCESS);
    EXPECT_EQ(buffer, (Pixels{{}, {}, {1, 2, 3, 0}, {}}));
}

} // namespace
