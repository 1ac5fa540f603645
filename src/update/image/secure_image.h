// The secure (signed) image: a signature that marks its kind, and sections found by their tags.
#pragma once

#include "lib/bytes.h"

inline constexpr std::string_view kIniSectionTag = "$_ZORUPD_INI_IMG";
inline constexpr std::string_view kBiosSectionTag = "$_ZORUPD_BIOSIMG";
inline constexpr std::string_view kEcSectionTag = "$_ZORUPD_EC_IMG_";
inline constexpr std::string_view kMeSectionTag = "$_ZORUPD_ME_IMG_";

struct SecureSection {
    uint32_t size;                // as the section claims
    std::optional<ByteView> data; // nothing when the image does not hold that much
};

std::optional<SecureSection> FindSecureSection(ByteView image, std::string_view tag);
bool HasSecureSignature(ByteView image);
// False, after a message, when a section claims more than the image holds.
bool CheckSecureSections(ByteView image);

// The name of the EFI driver that packed the image.
std::optional<std::string> GetEfiDriverName(ByteView image);
// The name that the last CheckSecureImage found.
std::string CopyEfiDriverName();

// Sets the image-type flags. True for a secure image.
bool CheckSecureImage(ByteView image);
std::optional<std::string> SearchSecureIniImage(ByteView image);
