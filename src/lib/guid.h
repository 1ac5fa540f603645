// A GUID in the layout of UEFI, and its 16 bytes as the firmware stores them.
#pragma once

#include "lib/bytes.h"

#include <array>

struct Guid {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    std::array<uint8_t, 8> Data4;

    bool operator==(const Guid&) const = default;
};

inline constexpr uint32_t kGuidSize = 16;

inline std::array<uint8_t, kGuidSize> GuidBytes(const Guid& guid)
{
    std::array<uint8_t, kGuidSize> bytes{};
    WriteU32(bytes, 0, guid.Data1);
    WriteU16(bytes, 4, guid.Data2);
    WriteU16(bytes, 6, guid.Data3);
    WriteBytes(bytes, 8, guid.Data4);
    return bytes;
}

inline Guid ReadGuid(ByteView data, uint64_t offset)
{
    Guid guid{ReadU32(data, offset), ReadU16(data, offset + 4), ReadU16(data, offset + 6), {}};
    WriteBytes(guid.Data4, 0, Clip(data, offset + 8, guid.Data4.size()));
    return guid;
}
