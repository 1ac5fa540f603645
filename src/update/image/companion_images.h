// The images that are written after the BIOS: the EC firmware and the special area.
#pragma once

#include "lib/heap_block.h"

inline constexpr uint32_t kMaxEcImageSize = 2 * kMegabyte;

// Both are empty until they are loaded.
extern ByteVector g_EcImage;
extern HeapBlock g_SpecialImage;

// Each of these reports its failure. An EC image is padded with FFh to a multiple of 128 bytes.
bool SetEcImage(ByteView data);
// Of a secure image, only the EC section is taken.
bool LoadEcFile(const std::string& path);
bool LoadEcSection(ByteView secureImage);
bool LoadSpecialAreaFile();

// A block of the EC image; what lies past its end is FFh.
ByteVector EcBlockAt(uint32_t offset, uint32_t size);

// Whether the options or the settings ask for an EC update after the BIOS.
bool IsEcUpdateRequested();
// Whether the tool updates the EC after the BIOS: on request, or because the image brings an EC
// section and the firmware will not see to it.
bool IsEcUpdateDue();
bool IsSpecialAreaUpdateDue();
