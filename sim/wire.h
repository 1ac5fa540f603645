// Little-endian fields and tags of the records that the simulated PC reads and writes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace sim {

using Bytes = std::vector<uint8_t>;
using View = std::span<const uint8_t>;
using Buffer = std::span<uint8_t>;

constexpr uint32_t kKiB = 1024;
constexpr uint32_t kMiB = 1024 * kKiB;
constexpr uint64_t kFourGiB = uint64_t{1} << 32;
constexpr uint8_t kErased = 0xFF;

// Callers have checked the record's length; none of these functions does so again.

template <typename Number>
Number Get(View record, size_t offset)
{
    uint64_t value = 0;
    for (size_t i = sizeof(Number); i-- > 0;)
        value = value << 8 | record[offset + i];
    return static_cast<Number>(value);
}

template <typename Number>
void Put(Buffer record, size_t offset, uint64_t value)
{
    for (size_t i = 0; i < sizeof(Number); ++i)
        record[offset + i] = static_cast<uint8_t>(value >> 8 * i);
}

template <typename Number>
void Append(Bytes& record, uint64_t value)
{
    record.resize(record.size() + sizeof(Number));
    Put<Number>(record, record.size() - sizeof(Number), value);
}

inline View AsBytes(std::string_view text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline std::string_view AsText(View bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

inline std::string_view TextUpToNul(View bytes)
{
    const std::string_view text = AsText(bytes);
    return text.substr(0, text.find('\0'));
}

inline bool HasTag(View record, std::string_view tag, size_t offset = 0)
{
    return AsText(record.subspan(offset)).starts_with(tag);
}

inline void PutBytes(Buffer record, size_t offset, View bytes)
{
    std::copy(bytes.begin(), bytes.end(), record.subspan(offset, bytes.size()).begin());
}

inline void PutText(Buffer record, size_t offset, std::string_view text)
{
    PutBytes(record, offset, AsBytes(text));
}

inline void Fill(Buffer buffer, uint8_t value)
{
    std::fill(buffer.begin(), buffer.end(), value);
}

inline bool IsAll(View bytes, uint8_t value)
{
    return std::all_of(bytes.begin(), bytes.end(), [=](uint8_t byte) { return byte == value; });
}

struct Range {
    uint32_t offset = 0;
    uint32_t size = 0;

    uint64_t End() const { return uint64_t{offset} + size; }
    bool Holds(Range inner) const { return inner.offset >= offset && inner.End() <= End(); }
    // Of size 0 when the two do not meet.
    Range Overlap(Range other) const
    {
        const uint32_t start = std::max(offset, other.offset);
        const uint64_t end = std::min(End(), other.End());
        return {start, end > start ? static_cast<uint32_t>(end - start) : 0};
    }
};

} // namespace sim
