// Functions 48h and 4Ch: a signed image goes to the firmware whole, which checks and flashes it.
#pragma once

#include "firmware/calls.h"

enum CapsuleWay : uint8_t { CAPSULE_VIA_MEMORY = 1, CAPSULE_VIA_ESP = 2 };

struct OemSecureResult {
    uint8_t afterFlashCode;
    bool accepted;
    bool mayContinue; // not accepted, but the image may be written the ordinary way
    bool flashed;
    bool pending; // from the check: the image does not fit this hardware
};

// The CapsuleWay bits; 0 when the firmware takes no capsule. Sets the secure-update-ready flag.
uint8_t SecureUpdateConditionCheck();
// Gives the firmware's after-flash code.
std::optional<uint8_t> SMI_SecureCapsuleFlash(ByteView image);
std::optional<uint8_t> FuncSecureCapsuleFlash(ByteView image);

// Sets the OEM-secure-platform flag when the firmware answers the probe.
bool CheckOemSecurePlatform();
bool FuncOemSecureFlashNoErrorOutput();
std::optional<OemSecureResult> SMI_OemSecureFlash(ByteView image, OemSecureMode mode);
std::optional<OemSecureResult> FuncOemSecureFlash(ByteView image, OemSecureMode mode);
// Copies the image into the window that the firmware reserves for it, and gives its block list.
std::optional<ByteVector> SecureImageMemorySetup(ByteView image);
