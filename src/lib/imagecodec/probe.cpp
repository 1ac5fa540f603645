// Tries the decoders one after the other.
#include "lib/imagecodec/probe.h"

#include "lib/imagecodec/bmp.h"
#include "lib/imagecodec/gif.h"
#include "lib/imagecodec/jpeg.h"
#include "lib/imagecodec/pcx.h"
#include "lib/imagecodec/tga.h"
#include "lib/runtime.h"

namespace {

// Finds the type of an image by running complete decoders over it in a fixed order and keeping
// only the type and size. The Try functions bring decoders with different parameters to one
// signature, so that a table can pair each with its type. Each attempt fills a Trial of its own,
// whose pixels are freed at once. The first answer other than LIB_NOT_SUPPORTED ends the search,
// whether it is success or failure.
struct Trial {
    Pixel* pixels = nullptr;
    uint64_t byteCount = 0;
    uint32_t height = 0;
    uint32_t width = 0;
};

LibStatus TryBmp(const uint8_t* data, uint32_t size, Trial& trial)
{
    return DecodeBmp(data, size, &trial.pixels, &trial.byteCount, &trial.height, &trial.width);
}

LibStatus TryTga(const uint8_t* data, uint32_t size, Trial& trial)
{
    TgaPixelFormat format = TGA_OTHER_DEPTH;
    bool hasAlpha = false;
    return DecodeTga(data, size, &trial.pixels, &trial.byteCount, &trial.height, &trial.width,
                     &format, &hasAlpha);
}

LibStatus TryJpeg(const uint8_t* data, uint32_t size, Trial& trial)
{
    JpegReason reason = JPEG_OK;
    return DecodeJpeg(data, size, &trial.pixels, &trial.byteCount, &trial.height, &trial.width,
                      &reason);
}

LibStatus TryPcx(const uint8_t* data, uint32_t size, Trial& trial)
{
    return DecodePcx(data, size, &trial.pixels, &trial.byteCount, &trial.height, &trial.width);
}

LibStatus TryGif(const uint8_t* data, uint32_t size, Trial& trial)
{
    GifAnimation* animation = nullptr;
    const LibStatus status = DecodeGif(data, size, 0, &animation);
    if (status == LIB_SUCCESS) {
        trial.height = animation->height;
        trial.width = animation->width;
        FreeGifAnimation(animation);
    }
    return status;
}

struct Decoder {
    ImageType type;
    LibStatus (*attempt)(const uint8_t* data, uint32_t size, Trial& trial);
};

// The order matters, because a decoder that answers LIB_BAD_ARGUMENT keeps the later ones from
// being asked. TGA has no signature, but it passes a PCX file on: the third byte there is 1, which
// is neither of the image types it takes.
constexpr Decoder kDecoders[] = {
    {IMAGE_TYPE_BMP, TryBmp}, {IMAGE_TYPE_TGA, TryTga}, {IMAGE_TYPE_JPEG, TryJpeg},
    {IMAGE_TYPE_PCX, TryPcx}, {IMAGE_TYPE_GIF, TryGif},
};

} // namespace

LibStatus ProbeImageType(const uint8_t* data, uint32_t size, ImageType* type)
{
    // These only satisfy the null check of the longer function; the size is dropped.
    uint32_t width = 0;
    uint32_t height = 0;
    return ProbeImageTypeAndSize(data, size, type, &width, &height);
}

LibStatus ProbeImageTypeAndSize(const uint8_t* data, uint32_t size, ImageType* type,
                                uint32_t* width, uint32_t* height)
{
    if (!data || !type || !width || !height)
        return LIB_NULL_ARGUMENT;
    for (const Decoder& decoder : kDecoders) {
        // Must be new for each decoder: DecodeTga would take a pixel pointer left from an earlier
        // attempt for a buffer of the caller's and write to it.
        Trial trial;
        const LibStatus status = decoder.attempt(data, size, trial);
        LibFree(trial.pixels); // the JPEG decoder hands pixels out on failure too
        if (status == LIB_SUCCESS) {
            *type = decoder.type;
            *width = trial.width;
            *height = trial.height;
        }
        if (status != LIB_NOT_SUPPORTED)
            return status;
    }
    *type = IMAGE_TYPE_UNKNOWN;
    return LIB_NOT_SUPPORTED;
}
