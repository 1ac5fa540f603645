// The PFAT write path: each block goes to the firmware with its script and its certificate.
#pragma once

#include "update/image/pfat_image.h"

// Stops at the first block that fails, after a message and with the return code set.
bool RunPfatFlash(const PfatImage& image);
