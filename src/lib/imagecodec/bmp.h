// Decodes BMP files with a 40-byte information header: 1, 4, 8, 24 or 32 bits a pixel, and RLE8.
#pragma once

#include "lib/imagecodec/pixels.h"

// With *pixels null, success hands out a new buffer (release it with LibFree) and its size.
// Otherwise *pixels is the caller's buffer of *byteCount bytes; if that is too few, the result is
// LIB_BUFFER_TOO_SMALL and *byteCount the size needed.
// LIB_NOT_SUPPORTED: another format or variant. LIB_BAD_ARGUMENT: malformed, or 53 bytes or fewer.
LibStatus DecodeBmp(const uint8_t* data, uint32_t size, Pixel** pixels, uint64_t* byteCount,
                    uint32_t* height, uint32_t* width);
