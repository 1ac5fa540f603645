// What the library can tell about an image: its BIOS version, and whether it is a PE file.
#pragma once

#include "lib/bytes.h"

#include <cstdio>

inline constexpr uint8_t kNoConfigId = 0xFF;

// For both, an empty image stands for the ROM of the running machine.
std::optional<std::string> GetBiosVersionFromBvdt(ByteView image);
void WriteConfigAndBiosVersion(std::FILE* stream, ByteView image, uint8_t configId,
                               std::string_view configName);

// A LibStatus: LIB_FAILURE for a wrong signature, LIB_BAD_EXTENT for a header beyond the image.
int CheckPeImage(ByteView image);
