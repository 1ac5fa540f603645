// What the TGA decoder refuses and reports, and how it treats the caller's buffer.
#include "decode.h"

#include <gtest/gtest.h>

namespace {

// 2 x 1 pixels with the origin at the top left.
ByteVector TgaFile(uint8_t imageType, uint8_t depth, std::string_view pixels)
{
    // Byte 1 is the map type, 3 to 7 describe the map, 12 to 15 hold width and height with the low
    // byte first, and 0x20 in the last header byte puts the origin at the top.
    return ByteVector{0, 0, imageType, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, depth, 0x20} +
           Hex(pixels);
}

TEST(TgaDecoder, Statuses)
{
    const ByteVector plain = TgaFile(2, 24, "010203 040506");
    // The 15-bit map has one entry, and 7 bytes follow the header. The pixels need 6, so the file
    // would fit if the entry were rounded down to 1 byte, and fails as it takes 2. 32768 x 32768
    // pixels of four bytes are 2^32, which is 0 in 32 bits. 82 and 02 both announce three pixels
    // for an image of two.
    const std::tuple<const char*, ByteVector, LibStatus> cases[] = {
        {"colour-mapped", Patched(plain, 2, "01"), LIB_NOT_SUPPORTED},
        {"map type", Patched(plain, 1, "02"), LIB_NOT_SUPPORTED},
        {"map length without a map", Patched(plain, 5, "ffff18"), LIB_SUCCESS},
        {"15-bit map entry takes 2 bytes", Patched(plain, 1, "01 02 0000 0100 0f") + Hex("00"),
         LIB_BAD_ARGUMENT},
        {"map beyond the data", Patched(plain, 1, "01 02 0000 ffff 18"), LIB_BAD_ARGUMENT},
        {"size wraps", Patched(plain, 12, "0080 0080"), LIB_OUT_OF_MEMORY},
        {"run past the image", TgaFile(10, 24, "82 010203"), LIB_BAD_ARGUMENT},
        {"literals past the image", TgaFile(10, 16, "02 0102 0304 0506"), LIB_BAD_ARGUMENT},
    };
    for (const auto& [what, file, status] : cases)
        EXPECT_EQ(Tga(file).status, status) << what;
}

TEST(TgaDecoder, ReportsFormatAndAlpha)
{
    // Eight zero bytes are enough for two pixels at each of these depths. The 15-bit file is
    // refused, yet its format is still reported as 3.
    for (const auto& [depth, format, hasAlpha] :
         {std::tuple{16, 0, true}, {24, 1, false}, {32, 2, true}, {15, 3, false}}) {
        const Decoded image = Tga(TgaFile(2, depth, "0000000000000000"));
        EXPECT_EQ(image.status, depth == 15 ? LIB_NOT_SUPPORTED : LIB_SUCCESS);
        EXPECT_EQ(image.format, format);
        EXPECT_EQ(image.hasAlpha, hasAlpha);
    }
}

TEST(TgaDecoder, ConvertsSinglePixels)
{
    // Little-endian 7fff has 31 in each colour, and 31 * 8 = 248. The top bit, set only in the
    // second pixel, becomes alpha 0x80.
    EXPECT_EQ(Tga(TgaFile(2, 16, "ff7f ffff")).pixels,
              (Pixels{{248, 248, 248, 0}, {248, 248, 248, 0x80}}));
    Pixel pixel{};
    EXPECT_EQ(ConvertTgaPixel(&pixel, Hex("01020304").data(), TGA_OTHER_DEPTH), LIB_NOT_SUPPORTED);
    EXPECT_EQ(ConvertTgaPixel(&pixel, nullptr, TGA_24_BIT), LIB_NULL_ARGUMENT);
}

TEST(TgaDecoder, UsesTheCallersBufferIfItIsLargeEnough)
{
    const ByteVector file = TgaFile(2, 24, "010203 040506");
    Pixels buffer(2);
    Pixel* pixels = buffer.data();
    // One byte short of two pixels. The first call fails but stores the size it needs, 8, so the
    // second call can pass the same variable and succeed.
    uint64_t byteCount = 7;
    Decoded out;
    for (const LibStatus status : {LIB_BUFFER_TOO_SMALL, LIB_SUCCESS}) {
        EXPECT_EQ(DecodeTga(file.data(), SizeOf(file), &pixels, &byteCount, &out.height, &out.width,
                            &out.format, &out.hasAlpha),
                  status);
        EXPECT_EQ(byteCount, 8U);
    }
    // The pointer has to stay the caller's; a buffer allocated by the decoder would show here.
    EXPECT_EQ(pixels, buffer.data());
    EXPECT_EQ(buffer, (Pixels{{1, 2, 3, 0}, {4, 5, 6, 0}}));
}

} // namespace
