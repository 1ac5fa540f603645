// Decodes baseline JPEG files (ITU-T T.81) that hold all of their components in one scan.
#pragma once

#include "lib/imagecodec/pixels.h"

enum JpegReason : int {
    JPEG_OK = 0,
    JPEG_NO_START_MARKER = 1,
    JPEG_BAD_QUANTISATION_TABLE = 3, // 16-bit, numbered above 3, cut off or missing
    JPEG_BAD_HUFFMAN_TABLE = 4,      // numbered too high, cut off or missing
    JPEG_BAD_SCAN = 5,               // not baseline, short of components, cut off or missing
    JPEG_BAD_FRAME = 6,              // of a kind not taken here, cut off or missing
    JPEG_END_OF_IMAGE = 7,           // the reason that goes with success
    JPEG_NO_CODE = 8, // bits that match no code, or data that breaks off without the end marker
    JPEG_NO_RESTART_MARKER = 9,
    JPEG_BLOCK_OVERRUN = 10,
};

// LIB_NOT_SUPPORTED, with a reason: another format or variant, or malformed.
// Whatever the result, the caller releases *pixels with LibFree: it is null if the headers were
// refused, and otherwise holds what was decoded, with 0 for the rest. An end-of-image marker ends
// the decode with success even if it comes early.
LibStatus DecodeJpeg(const uint8_t* data, uint32_t size, Pixel** pixels, uint64_t* byteCount,
                     uint32_t* height, uint32_t* width, JpegReason* reason);
