// Whether an image is made for this model, and may replace the running version.
#pragma once

#include "update/check/initialization.h"

enum class ImageVerdict {
    Accepted,
    Refused, // for its model or its version
    NotCheckable,
    Cancelled, // by the user, who has been told so
    NoModelInformation,
};

// Shows the current and the new model and version, and the reason for a refusal.
ImageVerdict CheckNewRomFVPlatformInfo(ByteView file, const FlashSetup& setup);
// The model check alone, which shows nothing but a refusal.
ImageVerdict CheckNewRomFVPlatformInfoWithoutDisplayInfo(ByteView file,
                                                         const BiosIdentity& platform);
// On boards of OEM Morrow the model check may be skipped only with the board's own GUID (-G:).
bool CheckCustomizeFlashGuid();
