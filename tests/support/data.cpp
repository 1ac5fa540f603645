// Byte strings for tests.
#include "support/data.h"

#include <algorithm>
#include <stdexcept>

namespace support {
namespace {

void RequireInside(const Bytes& bytes, size_t offset, size_t size)
{
    if (offset > bytes.size() || size > bytes.size() - offset)
        throw std::out_of_range("range reaches past the end of the bytes");
}

} // namespace

Bytes RandomBytes(size_t size, uint32_t seed)
{
    Bytes bytes(size);
    uint64_t state = (seed + uint64_t{1}) * 0x9E3779B97F4A7C15;
    for (uint8_t& byte : bytes) {
        state = state * 6364136223846793005 + 1442695040888963407;
        const auto value = static_cast<uint8_t>(state >> 56);
        byte = value == '$' ? '%' : value;
    }
    return bytes;
}

Bytes TextBytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

Bytes Utf16Bytes(std::string_view text)
{
    Bytes bytes(2 * text.size());
    for (size_t i = 0; i < text.size(); ++i)
        bytes[2 * i] = text[i];
    return bytes;
}

Bytes FieldBytes(std::string_view text, size_t width)
{
    Bytes bytes(width);
    std::copy_n(text.begin(), std::min(text.size(), width), bytes.begin());
    return bytes;
}

Bytes Le16(uint16_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
}

Bytes Le32(uint32_t value)
{
    return Concat({Le16(value), Le16(value >> 16)});
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes bytes;
    for (const Bytes& part : parts)
        Extend(bytes, part);
    return bytes;
}

void Extend(Bytes& bytes, const Bytes& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
}

Bytes Cut(const Bytes& bytes, size_t offset, size_t size)
{
    RequireInside(bytes, offset, size);
    return {bytes.data() + offset, bytes.data() + offset + size};
}

void Patch(Bytes& bytes, size_t offset, const Bytes& patch)
{
    RequireInside(bytes, offset, patch.size());
    std::copy(patch.begin(), patch.end(), bytes.data() + offset);
}

Bytes Patched(Bytes bytes, size_t offset, const Bytes& patch)
{
    Patch(bytes, offset, patch);
    return bytes;
}

Bytes WithRangeOf(Bytes bytes, const Bytes& source, size_t offset, size_t size)
{
    return Patched(std::move(bytes), offset, Cut(source, offset, size));
}

size_t OffsetOf(const Bytes& bytes, std::string_view tag)
{
    const size_t offset =
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()).find(tag);
    if (offset == std::string_view::npos)
        throw std::out_of_range("no tag " + std::string(tag));
    return offset;
}

} // namespace support
