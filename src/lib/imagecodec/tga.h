// Decodes true-colour TGA files of 16, 24 and 32 bits a pixel, plain or run-length coded.
#pragma once

#include "lib/imagecodec/pixels.h"

enum TgaPixelFormat : int { TGA_16_BIT = 0, TGA_24_BIT = 1, TGA_32_BIT = 2, TGA_OTHER_DEPTH = 3 };

// With *pixels null, success hands out a new buffer (release it with LibFree) and its size.
// Otherwise *pixels is the caller's buffer of *byteCount bytes; if that is too few, the result is
// LIB_BUFFER_TOO_SMALL and *byteCount the size needed.
// LIB_NOT_SUPPORTED: another format or variant. LIB_BAD_ARGUMENT: malformed.
LibStatus DecodeTga(const uint8_t* data, uint32_t size, Pixel** pixels, uint64_t* byteCount,
                    uint32_t* height, uint32_t* width, TgaPixelFormat* format, bool* hasAlpha);

// The fields of a 16-bit pixel are shifted up, not widened: white is 248, and alpha 0 or 80h.
LibStatus ConvertTgaPixel(Pixel* destination, const uint8_t* source, TgaPixelFormat format);

void ReverseRowPixels(PixelSpan row);
