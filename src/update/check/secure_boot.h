// Whether the platform has Secure Boot, and where it stores what Secure Boot depends on.
#pragma once

enum class SecureBootSupport {
    Absent,
    Supported,
    StorageNotNamed, // supported, but the firmware has no whole-ROM map
    Unknown,         // the firmware could not be asked; this has been reported
};

// Fills the Secure Boot ranges.
SecureBootSupport IsSecureBootSupport_KVT();
bool GetProtectRegionInfoForSecureBootFeature();
