// What all decoders produce: width x height pixels, top row first, without gaps between the rows.
#pragma once

#include "lib/bytes.h"
#include "lib/status.h"

#include <array>

struct Pixel {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
    uint8_t fourth; // alpha in TGA images of 16 and 32 bits, otherwise 0

    bool operator==(const Pixel&) const = default;
};
static_assert(sizeof(Pixel) == 4);

using PixelSpan = std::span<Pixel>;
using Palette = std::array<Pixel, 256>;

// A few header bytes can claim any size. Beyond this a decoder answers LIB_OUT_OF_MEMORY unasked.
inline constexpr uint64_t kMaxDecodedPixels = 256 * kMegabyte / sizeof(Pixel);
