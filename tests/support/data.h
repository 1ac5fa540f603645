// Byte strings for tests: sizes, pseudo-random contents, and cutting and joining.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace support {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t operator""_KB(unsigned long long count)
{
    return static_cast<uint32_t>(count << 10);
}

constexpr uint32_t operator""_MB(unsigned long long count)
{
    return static_cast<uint32_t>(count << 20);
}

// The same on every host, and without a '$', so that no tag occurs by chance.
Bytes RandomBytes(size_t size, uint32_t seed = 1);

// Neither adds a terminator.
Bytes TextBytes(std::string_view text);
Bytes Utf16Bytes(std::string_view text);
// Cut or filled with NULs to the width.
Bytes FieldBytes(std::string_view text, size_t width);
Bytes Le16(uint16_t value);
Bytes Le32(uint32_t value);

Bytes Concat(std::initializer_list<Bytes> parts);
void Extend(Bytes& bytes, const Bytes& more);
// These throw std::out_of_range for a range that reaches past the end.
Bytes Cut(const Bytes& bytes, size_t offset, size_t size);
void Patch(Bytes& bytes, size_t offset, const Bytes& patch);
Bytes Patched(Bytes bytes, size_t offset, const Bytes& patch);
// `bytes`, but with one range as `source` has it: what a flash holds after a keep rule.
Bytes WithRangeOf(Bytes bytes, const Bytes& source, size_t offset, size_t size);
// The first occurrence; throws when there is none.
size_t OffsetOf(const Bytes& bytes, std::string_view tag);

} // namespace support
