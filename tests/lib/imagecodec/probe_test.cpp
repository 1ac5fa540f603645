// The image-type probe.
#include "decode.h"

#include "lib/imagecodec/probe.h"

#include <gtest/gtest.h>

namespace {

TEST(ImageProbe, TellsTypeAndSize)
{
    // The second column is the expected ImageType as a number. The GIF's patch at byte 6 is 0x28
    // by 0x1e, low byte first.
    const std::tuple<ByteVector, int, uint32_t, uint32_t> cases[] = {
        {Fixture("24bit.bmp"), 0, 13, 11},
        {Fixture("420.jpg"), 1, 35, 19},
        {Patched(Fixture("interlaced.gif"), 6, "2800 1e00"), 3, 40, 30}, // the screen's size
        {Fixture("offset.pcx"), 4, 13, 11},
        {Fixture("24bit.tga"), 5, 13, 11},
    };
    for (const auto& [file, code, width, height] : cases) {
        ImageType type = IMAGE_TYPE_UNKNOWN;
        std::pair<uint32_t, uint32_t> size;
        EXPECT_EQ(
            ProbeImageTypeAndSize(file.data(), SizeOf(file), &type, &size.first, &size.second),
            LIB_SUCCESS);
        EXPECT_EQ(type, code);
        EXPECT_EQ(size, std::pair(width, height));
    }
}

// Only "not supported" lets the probe try the next format and end with type 7. An error of another
// kind ends it at once, with the caller's type left alone.
TEST(ImageProbe, GoesOnOnlyAfterARefusal)
{
    // Differs from the codes that the probe is expected to store, so an output that was not
    // written shows.
    constexpr auto kUntouched = static_cast<ImageType>(99);
    // Works on its own copy. It can also lengthen a file, filling it with zeros, as it does with
    // the 14 bytes of the tiny GIF.
    const auto cut = [](ByteVector file, size_t size) {
        file.resize(size);
        return file;
    };
    const ByteVector jpeg = Fixture("420.jpg");
    const ByteVector tinyGif = Hex("474946383961 0100 0100 00 00 00 3b");
    // 54 bytes is the least the probe accepts, hence the pair at 53 and 54. The last two cases
    // both have size 0, but a vector that was shrunk keeps its storage, so only the last one
    // passes a null pointer.
    const std::tuple<const char*, ByteVector, LibStatus, int> cases[] = {
        {"text", ByteVector(54, 'x'), LIB_NOT_SUPPORTED, 7},
        {"progressive JPEG", Fixture("progressive.jpg"), LIB_NOT_SUPPORTED, 7},
        {"JPEG cut in its scan", cut(jpeg, jpeg.size() - 9), LIB_NOT_SUPPORTED, 7},
        {"BMP cut", cut(Fixture("24bit.bmp"), 99), LIB_BAD_ARGUMENT, kUntouched},
        {"GIF of 53 bytes", cut(tinyGif, 53), LIB_BAD_ARGUMENT, kUntouched},
        {"GIF of 54 bytes", cut(tinyGif, 54), LIB_SUCCESS, 3},
        {"no bytes", cut(tinyGif, 0), LIB_BAD_ARGUMENT, kUntouched},
        {"null", {}, LIB_NULL_ARGUMENT, kUntouched},
    };
    for (const auto& [what, file, status, code] : cases) {
        ImageType type = kUntouched;
        EXPECT_EQ(ProbeImageType(file.data(), SizeOf(file), &type), status) << what;
        EXPECT_EQ(type, code) << what;
    }
}

} // namespace
