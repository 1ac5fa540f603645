// Bounds-checked little-endian access to bytes that come from a file or the firmware.
//
// Offsets and sizes are 64 bits wide so that sums of 32-bit fields cannot wrap. A field that does
// not lie wholly inside the data reads as 0 and is not written; ask Holds where that matters.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using ByteView = std::span<const uint8_t>;
using ByteSpan = std::span<uint8_t>;
using ByteVector = std::vector<uint8_t>;

inline constexpr uint32_t kKilobyte = 1024;
inline constexpr uint32_t kMegabyte = 1024 * kKilobyte;

inline ByteView AsBytes(std::string_view text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline std::string_view AsText(ByteView data)
{
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// Every file and record the tool handles is shorter than 4 GB.
inline uint32_t SizeOf(ByteView data)
{
    return static_cast<uint32_t>(data.size());
}

inline bool Holds(ByteView data, uint64_t offset, uint64_t size)
{
    return offset <= data.size() && size <= data.size() - offset;
}

// The whole range, or nothing.
std::optional<ByteView> Slice(ByteView data, uint64_t offset, uint64_t size);
// As much of the range as the data holds.
ByteView Clip(ByteView data, uint64_t offset, uint64_t size = UINT64_MAX);

uint8_t ReadU8(ByteView data, uint64_t offset);
uint16_t ReadU16(ByteView data, uint64_t offset);
uint32_t ReadU32(ByteView data, uint64_t offset);
uint64_t ReadU64(ByteView data, uint64_t offset);
// The text up to its NUL, to maxLength characters or to the end of the data.
std::string ReadText(ByteView data, uint64_t offset, uint64_t maxLength = UINT64_MAX);
bool HasTag(ByteView data, uint64_t offset, std::string_view tag);
bool SameBytes(ByteView a, ByteView b);

void WriteU8(ByteSpan data, uint64_t offset, uint8_t value);
void WriteU16(ByteSpan data, uint64_t offset, uint16_t value);
void WriteU32(ByteSpan data, uint64_t offset, uint32_t value);
void WriteU64(ByteSpan data, uint64_t offset, uint64_t value);
// Copies all of the source, or nothing and gives false.
bool WriteBytes(ByteSpan data, uint64_t offset, ByteView source);
// Writes the characters without a terminator.
void WriteTag(ByteSpan data, uint64_t offset, std::string_view tag);
void Append(ByteVector& data, ByteView more);
