// Tells the type of an image by decoding it, so that a file which passes is also known to be sound.
#pragma once

#include "lib/status.h"

#include <cstdint>

enum ImageType : uint16_t {
    IMAGE_TYPE_BMP = 0,
    IMAGE_TYPE_JPEG = 1,
    IMAGE_TYPE_GIF = 3,
    IMAGE_TYPE_PCX = 4,
    IMAGE_TYPE_TGA = 5,
    IMAGE_TYPE_UNKNOWN = 7,
};

// Data that no decoder takes gives LIB_NOT_SUPPORTED and IMAGE_TYPE_UNKNOWN; any other failure
// leaves the outputs alone. Anything of 53 bytes or fewer is LIB_BAD_ARGUMENT, even a valid image.
LibStatus ProbeImageType(const uint8_t* data, uint32_t size, ImageType* type);
// The size of a GIF is that of its logical screen.
LibStatus ProbeImageTypeAndSize(const uint8_t* data, uint32_t size, ImageType* type,
                                uint32_t* width, uint32_t* height);
