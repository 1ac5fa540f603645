// Bounds-checked little-endian access to bytes.
#include "lib/bytes.h"

#include <algorithm>
#include <cstring>

namespace {

template <typename Number>
Number ReadNumber(ByteView data, uint64_t offset)
{
    if (!Holds(data, offset, sizeof(Number)))
        return 0;
    uint64_t value = 0;
    for (size_t i = 0; i < sizeof(Number); ++i)
        value |= uint64_t{data[static_cast<size_t>(offset) + i]} << (8 * i);
    return static_cast<Number>(value);
}

template <typename Number>
void WriteNumber(ByteSpan data, uint64_t offset, Number value)
{
    if (!Holds(data, offset, sizeof(Number)))
        return;
    for (size_t i = 0; i < sizeof(Number); ++i)
        data[static_cast<size_t>(offset) + i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

std::optional<ByteView> Slice(ByteView data, uint64_t offset, uint64_t size)
{
    if (!Holds(data, offset, size))
        return std::nullopt;
    return Clip(data, offset, size);
}

ByteView Clip(ByteView data, uint64_t offset, uint64_t size)
{
    if (offset > data.size())
        return {};
    const uint64_t available = std::min<uint64_t>(size, data.size() - offset);
    return data.subspan(static_cast<size_t>(offset), static_cast<size_t>(available));
}

uint8_t ReadU8(ByteView data, uint64_t offset)
{
    return ReadNumber<uint8_t>(data, offset);
}

uint16_t ReadU16(ByteView data, uint64_t offset)
{
    return ReadNumber<uint16_t>(data, offset);
}

uint32_t ReadU32(ByteView data, uint64_t offset)
{
    return ReadNumber<uint32_t>(data, offset);
}

uint64_t ReadU64(ByteView data, uint64_t offset)
{
    return ReadNumber<uint64_t>(data, offset);
}

std::string ReadText(ByteView data, uint64_t offset, uint64_t maxLength)
{
    const std::string_view field = AsText(Clip(data, offset, maxLength));
    return std::string(field.substr(0, field.find('\0')));
}

bool HasTag(ByteView data, uint64_t offset, std::string_view tag)
{
    return AsText(Clip(data, offset, tag.size())) == tag;
}

bool SameBytes(ByteView a, ByteView b)
{
    return AsText(a) == AsText(b);
}

void WriteU8(ByteSpan data, uint64_t offset, uint8_t value)
{
    WriteNumber(data, offset, value);
}

void WriteU16(ByteSpan data, uint64_t offset, uint16_t value)
{
    WriteNumber(data, offset, value);
}

void WriteU32(ByteSpan data, uint64_t offset, uint32_t value)
{
    WriteNumber(data, offset, value);
}

void WriteU64(ByteSpan data, uint64_t offset, uint64_t value)
{
    WriteNumber(data, offset, value);
}

bool WriteBytes(ByteSpan data, uint64_t offset, ByteView source)
{
    if (!Holds(data, offset, source.size()))
        return false;
    if (!source.empty())
        std::memmove(data.data() + offset, source.data(), source.size());
    return true;
}

void WriteTag(ByteSpan data, uint64_t offset, std::string_view tag)
{
    WriteBytes(data, offset, AsBytes(tag));
}

void Append(ByteVector& data, ByteView more)
{
    data.insert(data.end(), more.begin(), more.end());
}
