// The GIF decoder's records, its palette rules and what it makes of odd data.
#include "decode.h"

#include <gtest/gtest.h>

namespace {

constexpr Pixel kClear{0, 0, 0, 0};
constexpr Pixel kBlack{0, 0, 1, 0};
constexpr Pixel kColour{3, 2, 1, 0};

// A screen of 7 x 5 with the colours black and kColour, of which black is the background.
const ByteVector kHeader = Hex("474946383961 0700 0500 80 00 00  000000 010203");
const ByteVector kTrailer = Hex("3b");

// An image of one row. With a minimum code size of 7, each of the first codes is one byte.
ByteVector Image(uint8_t width, std::string_view codes)
{
    const ByteVector data = Hex("80") + Hex(codes) + Hex("81");
    const auto size = static_cast<uint8_t>(data.size());
    return ByteVector{',', 0, 0, 0, 0, width, 0, 1, 0, 0, 7, size} + data + Hex("00");
}

TEST(GifDecoder, FillsTheRecordsOfAnAnimation)
{
    const DecodedGif gif = Gif(Fixture("animation.gif"), 0x12345678);
    EXPECT_EQ(gif.animation.callerValue, 0x12345678U);
    EXPECT_EQ(std::pair(gif.animation.width, gif.animation.height),
              (std::pair<uint16_t, uint16_t>(20, 16)));
    ASSERT_EQ(gif.frames.size(), 2U);
    const auto numbers = [](const GifFrame& frame) {
        return std::vector<int>{frame.left, frame.top, frame.delay, frame.disposal,
                                frame.transparent};
    };
    EXPECT_EQ(numbers(gif.frames[0]), (std::vector{0, 0, 25, 2, 1}));
    EXPECT_EQ(numbers(gif.frames[1]), (std::vector{3, 2, 300, 3, 0}));
}

TEST(GifDecoder, GraphicControlStaysInForceUntilTheNext)
{
    const ByteVector image = Image(2, "00 01");
    const DecodedGif gif = Gif(kHeader + image + Hex("21f9 04 05 2000 00 00") + image + image +
                               Hex("21f9 04 00 0000 00 00") + image);
    EXPECT_EQ(gif.animation.background, kBlack);
    EXPECT_EQ(gif.pixels,
              (std::vector<Pixels>{
                  {kBlack, kColour}, {kClear, kColour}, {kClear, kColour}, {kBlack, kColour}}));
    std::vector<int> delays;
    for (const GifFrame& frame : gif.frames)
        delays.push_back(frame.delay);
    EXPECT_EQ(delays, (std::vector{10, 32, 32, 0}));
}

TEST(GifDecoder, MakesTheBestOfOddImageData)
{
    const std::tuple<const char*, ByteVector, Pixels> cases[] = {
        {"too few codes", kHeader + Image(2, "01"), {kColour, kClear}},
        {"too many codes", kHeader + Image(2, "01 82 00"), {kColour, kColour}},
        {"unknown code after clear", kHeader + Image(2, "90 01 00"), {kColour, kBlack}},
        {"unknown codes",
         kHeader + Image(7, "01 f0 f0 00"),
         {kColour, kColour, kColour, kColour, kColour, kColour, kBlack}},
        {"index beyond the table", kHeader + Image(1, "05"), {kClear}},
        {"no table",
         Hex("474946383761 0100 0100 07 00 00") + Image(2, "00 09"),
         {kBlack, {9, 9, 9, 0}}},
        {"no width", kHeader + Image(0, "01"), {}},
    };
    for (const auto& [what, file, pixels] : cases)
        EXPECT_EQ(Gif(file).pixels, std::vector<Pixels>{pixels}) << what;
}

TEST(GifDecoder, Statuses)
{
    const ByteVector image = Image(1, "01");
    const std::tuple<const char*, ByteVector, LibStatus> cases[] = {
        {"no image", kHeader + kTrailer, LIB_SUCCESS},
        {"stray bytes", kHeader + Hex("00 77") + image + kTrailer, LIB_SUCCESS},
        {"GIF88a", Patched(kHeader, 4, "38") + kTrailer, LIB_NOT_SUPPORTED},
        {"ends on a stray byte", kHeader + image + Hex("00"), LIB_NOT_SUPPORTED},
        {"ends on an extension", kHeader + image + Hex("21fe 0141 00"), LIB_NOT_SUPPORTED},
        {"extension cut off", kHeader + Hex("21fe 09 3b"), LIB_NOT_SUPPORTED},
        {"control of 5 bytes", kHeader + Hex("21f9 05 0000000000 00 3b"), LIB_NOT_SUPPORTED},
        {"code size 12", kHeader + Patched(image, 10, "0c"), LIB_NOT_SUPPORTED},
        {"size wraps", kHeader + Patched(image, 5, "0080 0080"), LIB_OUT_OF_MEMORY},
        {"over 256 MB in all", kHeader + image + Patched(image, 5, "0020 0020"), LIB_OUT_OF_MEMORY},
    };
    for (const auto& [what, file, status] : cases)
        EXPECT_EQ(Gif(file).status, status) << what;
}

TEST(GifDecoder, AFileMayEndBetweenImagesButNotWithinOne)
{
    const ByteVector first = kHeader + Image(1, "01");
    const ByteVector file = first + Hex("2c 0000 0000 0100 0100 80  000000 010203  07 02 8001 00");
    for (size_t size = 0; size <= file.size(); ++size) {
        const bool between = size == kHeader.size() || size == first.size() || size == file.size();
        EXPECT_EQ(Gif(Clip(file, 0, size)).status, between ? LIB_SUCCESS : LIB_NOT_SUPPORTED)
            << size;
    }
}

} // namespace
