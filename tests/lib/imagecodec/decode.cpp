// Runs a decoder and keeps what it gave, and makes the data to run it on.
#include "decode.h"

#include "lib/imagecodec/bmp.h"
#include "lib/imagecodec/pcx.h"
#include "lib/runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

std::unique_ptr<uint8_t[]> ExactCopy(ByteView data)
{
    auto copy = std::make_unique<uint8_t[]>(data.size());
    std::ranges::copy(data, copy.get());
    return copy;
}

template <typename Decoder, typename... Outputs>
Decoded Run(Decoder decoder, ByteView data, Outputs Decoded::*... outputs)
{
    Decoded result;
    Pixel* pixels = nullptr;
    uint64_t byteCount = 0;
    result.status = decoder(ExactCopy(data).get(), SizeOf(data), &pixels, &byteCount,
                            &result.height, &result.width, &(result.*outputs)...);
    if (pixels != nullptr) {
        EXPECT_EQ(byteCount, uint64_t{result.width} * result.height * 4);
        result.pixels.assign(pixels, pixels + byteCount / 4);
        // Only the JPEG decoder may leave its caller something to release after a failure.
        EXPECT_TRUE(result.status == LIB_SUCCESS || result.reason != JPEG_OK);
    }
    LibFree(pixels);
    return result;
}

} // namespace

Decoded Bmp(ByteView data)
{
    return Run(DecodeBmp, data);
}

Decoded Tga(ByteView data)
{
    return Run(DecodeTga, data, &Decoded::format, &Decoded::hasAlpha);
}

Decoded Pcx(ByteView data)
{
    return Run(DecodePcx, data);
}

Decoded Jpeg(ByteView data)
{
    return Run(DecodeJpeg, data, &Decoded::reason);
}

DecodedGif Gif(ByteView data, uint32_t callerValue)
{
    DecodedGif result;
    GifAnimation* animation = nullptr;
    result.status = DecodeGif(ExactCopy(data).get(), SizeOf(data), callerValue, &animation);
    EXPECT_EQ(animation != nullptr, result.status == LIB_SUCCESS);
    if (animation != nullptr) {
        result.animation = *animation;
        const GifFrame* previous = nullptr;
        for (const GifFrame* frame = animation->firstFrame; frame; frame = frame->next) {
            EXPECT_EQ(frame->previous, previous);
            previous = frame;
            result.frames.push_back(*frame);
            result.pixels.emplace_back(frame->pixels, frame->pixels + frame->width * frame->height);
        }
    }
    EXPECT_EQ(FreeGifAnimation(animation), LIB_SUCCESS);
    return result;
}

ByteVector Fixture(const std::string& name)
{
    std::ifstream file(IMAGE_FIXTURES "/" + name, std::ios::binary);
    EXPECT_TRUE(file.is_open()) << name;
    return {std::istreambuf_iterator<char>(file), {}};
}

ByteVector Hex(std::string_view digits)
{
    std::string packed(digits);
    std::erase(packed, ' ');
    ByteVector bytes;
    for (size_t i = 0; i < packed.size(); i += 2)
        bytes.push_back(std::stoi(packed.substr(i, 2), nullptr, 16));
    return bytes;
}

ByteVector operator+(ByteVector front, const ByteVector& back)
{
    Append(front, back);
    return front;
}

ByteVector Patched(ByteVector data, size_t offset, std::string_view digits)
{
    EXPECT_TRUE(WriteBytes(data, offset, Hex(digits)));
    return data;
}

void PrintTo(const Pixel& pixel, std::ostream* out)
{
    *out << "(b " << +pixel.blue << ", g " << +pixel.green << ", r " << +pixel.red << ", "
         << +pixel.fourth << ")";
}
