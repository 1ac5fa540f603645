// Functions 20h to 22h: size, read and write of the embedded controller's firmware.
#pragma once

#include "lib/bytes.h"

struct EcPartInfo {
    uint64_t size;
    std::vector<uint32_t> partSizes;
};

std::optional<EcPartInfo> SMI_GetEcPartInfo(uint32_t fileSize);
// Whether the EC part can hold a file of that size.
bool CheckEcSize(uint32_t fileSize);
bool SMI_EcIsSupport(uint32_t fileSize);

// The size of the EC's firmware. The reads that follow start at its first byte.
std::optional<uint32_t> SMI_EcReadSize();
// The next piece, of at most 64 KB and at most the bytes wanted. A piece of no bytes is a failure.
std::optional<ByteVector> SMI_EcRead(uint32_t wanted);

// What the firmware is to do after the last block.
uint8_t GetEcFlashAction();
bool SMI_EcWriteBlock(uint32_t index, ByteView block, bool last);
