// The HDR image and its CRC-32.
#include "update/image/hdr_image.h"

#include "app/report/log.h"
#include "app/report/messages.h"
#include "update/image/image_flags.h"

#include <array>

namespace {

namespace RbuHeader {
constexpr std::string_view kTag = "$RBU";
constexpr uint32_t kLength = 4;
} // namespace RbuHeader

namespace BisBlock {
constexpr std::string_view kTag = "$BIS";
constexpr uint32_t kLength = 4;
} // namespace BisBlock

constexpr uint32_t kCrcSize = 4;
constexpr uint32_t kTrailerSize = 2 * kCrcSize;
constexpr uint32_t kPayloadUnit = 512 * kKilobyte;
constexpr uint32_t kCrcPolynomial = 0x04C11DB7;

std::array<uint32_t, 256> g_Crc32Table;

uint32_t HeaderLength(ByteView image)
{
    const uint32_t length = ReadU8(image, RbuHeader::kLength);
    if (!HasTag(image, length, BisBlock::kTag))
        return length;
    return length + ReadU16(image, length + BisBlock::kLength);
}

// Each CRC stands right behind the bytes that it covers.
bool CrcMatches(ByteView image, uint32_t begin, uint32_t end)
{
    return CalcCrc32(Clip(image, begin, end - begin)) == ReadU32(image, end);
}

} // namespace

bool StartsWithHdrHeader(ByteView image)
{
    return HasTag(image, 0, RbuHeader::kTag);
}

std::optional<ByteView> ParseHdrBiosHeader(ByteView image)
{
    g_ImageFlags.hdrImage = StartsWithHdrHeader(image);
    if (!IsHdrBiosImage())
        return image;

    const uint32_t header = HeaderLength(image);
    if (!Holds(image, header, kPayloadUnit + kTrailerSize))
        return std::nullopt;
    const uint32_t room = SizeOf(image) - header - kTrailerSize;
    if (room % kPayloadUnit != 0)
        g_ImageFlags.hdrTrimmed = true;
    return Slice(image, header, room - room % kPayloadUnit);
}

bool VerifyBios(ByteView image)
{
    LogScope log("VerifyBios");
    if (!StartsWithHdrHeader(image)) {
        log.Leave(" (Not HDR BIOS)");
        return true;
    }
    const auto payload = ParseHdrBiosHeader(image);
    const uint32_t end = payload ? HeaderLength(image) + SizeOf(*payload) : 0;
    if (!payload || !CrcMatches(image, 0, end + kCrcSize) ||
        !CrcMatches(image, ReadU8(image, RbuHeader::kLength), end)) {
        ShowMessage(payload ? MESSAGE_CHECKSUM_ERROR : MESSAGE_SIZE_DOES_NOT_MATCH, " (RBU image)");
        return log.Fail(" (Checksum fail)");
    }
    log.Leave(" (Verify OK)");
    return true;
}

uint32_t ReverseBits32(uint32_t value)
{
    uint32_t reversed = 0;
    for (int bit = 0; bit < 32; ++bit, value >>= 1)
        reversed = reversed << 1 | (value & 1);
    return reversed;
}

void BuildCrc32Table()
{
    for (uint32_t i = 0; i < g_Crc32Table.size(); ++i) {
        uint32_t value = ReverseBits32(i);
        for (int bit = 0; bit < 8; ++bit)
            value = value << 1 ^ (value >> 31 != 0 ? kCrcPolynomial : 0);
        g_Crc32Table[i] = ReverseBits32(value);
    }
}

std::optional<uint32_t> CalcCrc32(ByteView data)
{
    if (data.empty())
        return std::nullopt;
    BuildCrc32Table();
    uint32_t value = UINT32_MAX;
    for (const uint8_t byte : data)
        value = value >> 8 ^ g_Crc32Table[(value ^ byte) & 0xFF];
    return value;
}
