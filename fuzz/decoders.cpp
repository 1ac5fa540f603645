// Feeds the same bytes to the image-type probe and to every decoder.
#include "lib/imagecodec/bmp.h"
#include "lib/imagecodec/gif.h"
#include "lib/imagecodec/jpeg.h"
#include "lib/imagecodec/pcx.h"
#include "lib/imagecodec/probe.h"
#include "lib/imagecodec/tga.h"
#include "lib/runtime.h"

#include <cstdlib>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// Reads the last pixel, which shows a buffer that is shorter than the image.
void CheckPixels(const Pixel* pixels, uint64_t count, bool hasAlpha)
{
    Require(pixels != nullptr && count <= kMaxDecodedPixels);
    Require(count == 0 || pixels[count - 1].fourth == 0 || hasAlpha);
}

template <typename Decoder, typename... Outputs>
bool Decodes(ImageType type, ByteView data, Decoder decoder, Outputs*... outputs)
{
    Pixel* pixels = nullptr;
    uint64_t byteCount = 0;
    uint32_t height = 0;
    uint32_t width = 0;
    const LibStatus status =
        decoder(data.data(), SizeOf(data), &pixels, &byteCount, &height, &width, outputs...);
    if (status == LIB_SUCCESS) {
        CheckPixels(pixels, uint64_t{width} * height, type == IMAGE_TYPE_TGA);
        Require(byteCount == uint64_t{width} * height * sizeof(Pixel));
    } else {
        Require(pixels == nullptr || type == IMAGE_TYPE_JPEG);
    }
    LibFree(pixels);
    return status == LIB_SUCCESS;
}

bool DecodesAsGif(ByteView data)
{
    GifAnimation* animation = nullptr;
    if (DecodeGif(data.data(), SizeOf(data), 0, &animation) != LIB_SUCCESS)
        return false;
    for (const GifFrame* frame = animation->firstFrame; frame != nullptr; frame = frame->next)
        CheckPixels(frame->pixels, uint64_t{frame->width} * frame->height, false);
    FreeGifAnimation(animation);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    ImageType type = IMAGE_TYPE_UNKNOWN;
    const LibStatus probed = ProbeImageType(bytes, static_cast<uint32_t>(size), &type);

    // The probe stops at very short data; the decoders have to cope with it on their own.
    constexpr size_t kShortestProbed = 54;
    const auto agree = [&](ImageType candidate, bool decodes) {
        Require(size < kShortestProbed || decodes == (probed == LIB_SUCCESS && type == candidate));
    };
    const ByteView data(bytes, size);
    TgaPixelFormat format = TGA_OTHER_DEPTH;
    bool hasAlpha = false;
    JpegReason reason = JPEG_OK;
    agree(IMAGE_TYPE_BMP, Decodes(IMAGE_TYPE_BMP, data, DecodeBmp));
    agree(IMAGE_TYPE_TGA, Decodes(IMAGE_TYPE_TGA, data, DecodeTga, &format, &hasAlpha));
    agree(IMAGE_TYPE_JPEG, Decodes(IMAGE_TYPE_JPEG, data, DecodeJpeg, &reason));
    agree(IMAGE_TYPE_PCX, Decodes(IMAGE_TYPE_PCX, data, DecodePcx));
    agree(IMAGE_TYPE_GIF, DecodesAsGif(data));
    return 0;
}
