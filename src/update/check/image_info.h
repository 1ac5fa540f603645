// Questions about the image file whose answers need the firmware.
#pragma once

#include "smi_KVT/permission.h"

struct ImageIdentity {
    BiosIdentity identity; // as it applies to this platform
    BvdtInfo table;
};

// Both give nothing for an image without a version table, and only log why.
std::optional<ImageIdentity> GetBiosFileInfoByBuffer(ByteView image);
std::optional<ImageIdentity> GetBiosFileInfo(const std::string& path);

// Sets the flag of an image that is just as large as the BIOS region.
bool CheckBiosOnlyImage(ByteView image);
// Asks the firmware whether it permits this update. Nothing when it could not be asked; the status
// of the firmware's answer, when it was asked, goes to status.
std::optional<FlashByBiosCheckAnswer> PrepareFlashByBiosCheck(const std::string& path,
                                                              const BiosIdentity& current,
                                                              int* status = nullptr);
// A copy of a secure image's BIOS section. Its EC section, if any, becomes the EC image.
std::optional<ByteVector> GetBiosImageFromSecureImage(ByteView image);
