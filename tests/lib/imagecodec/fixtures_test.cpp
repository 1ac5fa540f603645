// Holds the decoders against what independent decoders saw in the files of make_fixtures.py.
#include "decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

namespace {

// The transform cuts fractions off in both of its passes, which costs a sample up to 3 levels;
// the colour conversion adds to that nearly twice the error of the chroma.
constexpr int kGreyJpegTolerance = 3;
constexpr int kColourJpegTolerance = 9;

struct Reference {
    uint32_t width = 0;
    uint32_t height = 0;
    Pixels pixels; // with alpha as the fourth byte
};

// The frames of each fixture with that extension.
std::map<std::string, std::vector<Reference>> References(std::string_view extension)
{
    std::map<std::string, std::vector<Reference>> references;
    std::istringstream in{std::string(AsText(Fixture("references.bin")))};
    std::string name;
    for (Reference frame; in >> name >> frame.width >> frame.height && in.ignore(); frame = {}) {
        frame.pixels.resize(frame.width * frame.height);
        for (Pixel& pixel : frame.pixels) {
            for (uint8_t* byte : {&pixel.red, &pixel.green, &pixel.blue, &pixel.fourth})
                *byte = in.get();
        }
        if (name.ends_with(extension))
            references[name].push_back(frame);
    }
    EXPECT_FALSE(references.empty());
    return references;
}

Pixels Masked(Pixels pixels, uint8_t colourMask, uint8_t alphaMask)
{
    for (Pixel& pixel : pixels) {
        pixel.blue &= colourMask;
        pixel.green &= colourMask;
        pixel.red &= colourMask;
        pixel.fourth &= alphaMask;
    }
    return pixels;
}

void ExpectImage(const Decoded& image, const Reference& reference, const Pixels& pixels)
{
    EXPECT_EQ(image.status, LIB_SUCCESS);
    EXPECT_EQ(image.width, reference.width);
    EXPECT_EQ(image.height, reference.height);
    EXPECT_EQ(image.pixels, pixels);
}

TEST(ImageFixtures, BmpAndPcxPixelsAreEqual)
{
    for (const auto& [extension, decode] : {std::pair{".bmp", &Bmp}, {".pcx", &Pcx}}) {
        for (const auto& [name, frames] : References(extension)) {
            SCOPED_TRACE(name);
            ExpectImage(decode(Fixture(name)), frames[0], Masked(frames[0].pixels, 0xFF, 0));
        }
    }
}

TEST(ImageFixtures, TgaPixelsAreEqual)
{
    for (const auto& [name, frames] : References(".tga")) {
        SCOPED_TRACE(name);
        const Decoded image = Tga(Fixture(name));
        const Pixels& seen = frames[0].pixels;
        if (name.starts_with("16bit")) {
            // Decoders disagree on what the top bit means; TgaDecoder has a test of it.
            Decoded colours = image;
            colours.pixels = Masked(image.pixels, 0xFF, 0);
            ExpectImage(colours, frames[0], Masked(seen, 0xF8, 0));
        } else {
            ExpectImage(image, frames[0], Masked(seen, 0xFF, name.starts_with("32bit") ? 0xFF : 0));
        }
    }
}

TEST(ImageFixtures, GifPixelsAreEqualButForBlackAndTransparency)
{
    for (auto& [name, frames] : References(".gif")) {
        SCOPED_TRACE(name);
        const DecodedGif gif = Gif(Fixture(name));
        ASSERT_EQ(gif.frames.size(), frames.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            for (Pixel& pixel : frames[i].pixels) {
                const bool opaque = std::exchange(pixel.fourth, 0) != 0;
                if (!opaque)
                    pixel = {};
                else if (pixel == Pixel{})
                    pixel.red = 1;
            }
            ExpectImage({gif.status, gif.frames[i].width, gif.frames[i].height, gif.pixels[i]},
                        frames[i], frames[i].pixels);
        }
    }
}

TEST(ImageFixtures, JpegPixelsAreClose)
{
    for (const auto& [name, frames] : References(".jpg")) {
        SCOPED_TRACE(name);
        const Decoded image = Jpeg(Fixture(name));
        ASSERT_EQ(image.status, LIB_SUCCESS);
        EXPECT_EQ(image.reason, JPEG_END_OF_IMAGE);
        ASSERT_EQ(image.width, frames[0].width);
        ASSERT_EQ(image.height, frames[0].height);
        int worst = 0;
        for (size_t i = 0; i < image.pixels.size(); ++i) {
            const Pixel ours = image.pixels[i];
            const Pixel theirs = frames[0].pixels[i];
            worst =
                std::max({worst, std::abs(ours.blue - theirs.blue),
                          std::abs(ours.green - theirs.green), std::abs(ours.red - theirs.red)});
            ASSERT_EQ(ours.fourth, 0);
        }
        EXPECT_LE(worst, name.starts_with("grey") ? kGreyJpegTolerance : kColourJpegTolerance);
    }
}

TEST(ImageFixtures, FilesCutAnywhereAreMalformed)
{
    const struct {
        const char* name;
        Decoded (*decode)(ByteView);
        size_t spare; // the bytes at the end that the image does not need
        LibStatus status;
    } cases[] = {
        {"4bit.bmp", Bmp, 1, LIB_BAD_ARGUMENT},
        {"24bit.bmp", Bmp, 1, LIB_BAD_ARGUMENT},
        {"rle8-escapes.bmp", Bmp, 2, LIB_BAD_ARGUMENT},
        {"unused-map.tga", Tga, 0, LIB_BAD_ARGUMENT},
        {"16bit-rle.tga", Tga, 0, LIB_BAD_ARGUMENT},
        {"420-restart.jpg", Jpeg, 0, LIB_NOT_SUPPORTED},
    };
    for (const auto& test : cases) {
        const ByteVector file = Fixture(test.name);
        const size_t needed = file.size() - test.spare;
        EXPECT_EQ(test.decode(Clip(file, 0, needed)).status, LIB_SUCCESS) << test.name;
        for (size_t size = 1; size < needed; ++size)
            ASSERT_EQ(test.decode(Clip(file, 0, size)).status, test.status) << test.name << size;
    }
}

} // namespace
