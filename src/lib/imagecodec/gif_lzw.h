// Expands the LZW codes of one GIF image.
#pragma once

#include "lib/imagecodec/pixels.h"

// The data is the minimum code size followed by the codes; a size above 11 is LIB_NOT_SUPPORTED.
// Pixels that the codes do not reach are left as they are. One decode at a time.
LibStatus DecodeGifLzw(ByteView data, bool interlaced, const Palette& palette, uint32_t width,
                       uint32_t height, PixelSpan pixels);
