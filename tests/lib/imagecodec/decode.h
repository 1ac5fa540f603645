// Runs a decoder and keeps what it gave, and makes the data to run it on.
#pragma once

#include "lib/imagecodec/gif.h"
#include "lib/imagecodec/jpeg.h"
#include "lib/imagecodec/tga.h"

#include <ostream>

using Pixels = std::vector<Pixel>;

struct Decoded {
    LibStatus status = LIB_FAILURE;
    uint32_t width = 0;
    uint32_t height = 0;
    Pixels pixels;
    JpegReason reason = JPEG_OK;
    TgaPixelFormat format = TGA_16_BIT;
    bool hasAlpha = false;
};

struct DecodedGif {
    LibStatus status = LIB_FAILURE;
    GifAnimation animation{};
    std::vector<GifFrame> frames; // for their numbers; their pointers are stale
    std::vector<Pixels> pixels;
};

// Each decodes from a heap block of exactly the data's size, so that a read beyond it is caught.
Decoded Bmp(ByteView data);
Decoded Tga(ByteView data);
Decoded Pcx(ByteView data);
Decoded Jpeg(ByteView data);
DecodedGif Gif(ByteView data, uint32_t callerValue = 0);

ByteVector Fixture(const std::string& name);
// Pairs of hexadecimal digits; blanks are for the eye.
ByteVector Hex(std::string_view digits);
ByteVector operator+(ByteVector front, const ByteVector& back);
ByteVector Patched(ByteVector data, size_t offset, std::string_view digits);

void PrintTo(const Pixel& pixel, std::ostream* out);
