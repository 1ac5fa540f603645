// The records of a single package.
#include "update/image/package_format.h"

#include <bit>

std::optional<ByteView> PackagePayload(ByteView package, uint32_t recordOffset)
{
    const ByteView record = Clip(package, recordOffset);
    if (record.size() < PackageTextRecord::kSize)
        return std::nullopt;
    return Slice(record, ReadU32(record, PackageTextRecord::kPayloadOffset),
                 ReadU32(record, PackageTextRecord::kPayloadSize));
}

bool RotateBytesLeft(ByteSpan data)
{
    for (uint8_t& byte : data)
        byte = std::rotl(byte, 1);
    return !data.empty();
}

bool RotateBytesRight(ByteSpan data)
{
    for (uint8_t& byte : data)
        byte = std::rotr(byte, 1);
    return !data.empty();
}
