// Decodes PCX files of version 5 with one plane of 8-bit palette indexes.
#pragma once

#include "lib/imagecodec/pixels.h"

// Success hands out a new buffer, to be released with LibFree.
// LIB_NOT_SUPPORTED: another format or variant. LIB_BAD_ARGUMENT: malformed.
LibStatus DecodePcx(const uint8_t* data, uint32_t size, Pixel** pixels, uint64_t* byteCount,
                    uint32_t* height, uint32_t* width);
