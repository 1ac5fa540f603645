// An image that was handed to the firmware whole: where its contents lie, and where they go.
#pragma once

#include "sim/firmware/call.h"

namespace sim {

bool IsSignedImage(const HostFile& image);

// The BIOS section, or else the payload behind an HDR header, or else the whole image.
// Nothing when the image claims more than it holds.
std::optional<Range> FindBios(const HostFile& image);

// Writes the BIOS and the ME section. An image that does not fit the part changes nothing.
Status FlashImage(Pc& pc, const HostFile& image);

} // namespace sim
