// Decodes GIF87a and GIF89a files into a list of frames, each in its own size and not composed.
//
// A pixel of 0 in all four bytes is transparent (or was never reached by the data). To keep it
// that way, opaque black comes out with a red of 1.
#pragma once

#include "lib/imagecodec/pixels.h"

struct GifFrame {
    uint8_t disposal;
    uint16_t left;
    uint16_t top;
    uint16_t width;
    uint16_t height;
    uint16_t delay; // hundredths of a second
    bool transparent;
    Pixel* pixels;
    GifFrame* previous;
    GifFrame* next;
};

struct GifAnimation {
    uint32_t callerValue;
    uint16_t width; // of the logical screen
    uint16_t height;
    Pixel background;
    GifFrame* firstFrame; // null when the file holds no image
};

// LIB_NOT_SUPPORTED: not a GIF, or malformed. kMaxDecodedPixels holds for all frames together.
LibStatus DecodeGif(const uint8_t* data, uint32_t size, uint32_t callerValue,
                    GifAnimation** animation);
// Takes null too, and always succeeds.
LibStatus FreeGifAnimation(GifAnimation* animation);
