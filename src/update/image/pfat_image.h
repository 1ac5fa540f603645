// The PFAT image: BIOS data, followed by an update script and a certificate for each block of it.
#pragma once

#include "lib/bytes.h"

struct PfatImage {
    uint32_t blockCount;
    // Each of the three holds blockCount pieces of equal size.
    ByteView scripts;
    ByteView data;
    ByteView certificates;
    bool checksumValid;
};

// The size of the BIOS data as the header record claims it. Nothing without that record.
std::optional<uint64_t> GetPfatDataSize(ByteView image);
// True when the image has both records. Their layout is then given too, unless its counts and
// sizes reach past the image.
bool IsPfatImage(ByteView image, std::optional<PfatImage>& layout);
// Script, data and certificate of one block, back to back.
ByteVector BuildPfatBlock(const PfatImage& image, uint32_t index);
