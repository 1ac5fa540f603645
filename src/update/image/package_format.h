// The records that turn the tool's own executable into a single package.
#pragma once

#include "lib/bytes.h"

// "$INI_PACK" and "$MSG_PACK". Every other record but "$EXT_PACK" starts the same way: with the
// place of its payload, counted from its own start.
namespace PackageTextRecord {
inline constexpr uint32_t kPayloadOffset = 9;
inline constexpr uint32_t kPayloadSize = 13;
inline constexpr uint32_t kSize = 17;
} // namespace PackageTextRecord

// The file name of an image, in "$EXT_PACK" and in the records of images 1 to 99.
inline constexpr uint32_t kPackageImageNameSize = 32;

// Image 0.
namespace PackageHeader {
inline constexpr uint32_t kCommand = 17;
inline constexpr uint32_t kCommandSize = 49;
inline constexpr uint32_t kAllowedArguments = 66;
inline constexpr uint32_t kAllowedArgumentsSize = 256;
inline constexpr uint32_t kSize = 322;
} // namespace PackageHeader

namespace PackageExtRecord {
inline constexpr uint32_t kImageCount = 13;
inline constexpr uint32_t kFirstImageName = 14;
inline constexpr uint32_t kSize = 46;
} // namespace PackageExtRecord

// Images 1 to 99.
namespace PackageRomEntry {
inline constexpr uint32_t kName = 17;
inline constexpr uint32_t kSize = 49;
} // namespace PackageRomEntry

inline constexpr uint8_t kLastPackageImage = 99;
// In a search by index, the number of the "$EXT_PACK" record.
inline constexpr uint8_t kPackageExtIndex = 100;

// Nothing when the record, or the payload that it names, reaches past the package.
std::optional<ByteView> PackagePayload(ByteView package, uint32_t recordOffset);

// A text payload is stored with every byte rotated left by one bit. False for no bytes.
bool RotateBytesLeft(ByteSpan data);
bool RotateBytesRight(ByteSpan data);
