// Whether the platform has Secure Boot, and where it stores what Secure Boot depends on.
#pragma once

enum class SecureBootSupport {
    Absent,
    Supported,
    StorageNotNamed, // supported, but the firmware has no whole-ROM map
    Unknown,         // the firmware failed to answer; this has been reported
};

// Fills the Secure Boot ranges.
SecureBootSupport IsSecureBootSupport_KVT();
// The status of the whole-ROM map call goes to status when it is given.
bool GetProtectRegionInfoForSecureBootFeature(int* status = nullptr);
