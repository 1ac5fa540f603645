// Decodes TGA files.
#include "lib/imagecodec/tga.h"

#include "lib/imagecodec/decoding.h"

#include <algorithm>

namespace {

namespace TgaHeader {
// Decodes true-colour TGA images into rows that run from the top left. DecodeTga checks the
// header, obtains the buffer, skips to the stored pixels and has them decoded in file order,
// either as one plain block or packet by packet. The packet decoder uses the plain one for the
// pixels that a packet stores, and both advance the same view of the data. Rows and columns are
// put in their final order only afterwards, since a packet may cross from one row into the next.
constexpr uint32_t kIdLength = 0;
constexpr uint32_t kMapType = 1;
constexpr uint32_t kImageType = 2;
constexpr uint32_t kMapLength = 5;
constexpr uint32_t kMapEntryBits = 7;
constexpr uint32_t kWidth = 12;
constexpr uint32_t kHeight = 14;
constexpr uint32_t kDepth = 16;
constexpr uint32_t kDescriptor = 17;
constexpr uint32_t kSize = 18;
} // namespace TgaHeader

enum TgaImageType : uint8_t { TGA_TRUE_COLOUR = 2, TGA_RLE_TRUE_COLOUR = 10 };

constexpr uint8_t kHasColourMap = 1;
constexpr uint8_t kOriginRight = 0x10;
constexpr uint8_t kOriginTop = 0x20;
constexpr uint8_t kPacketRepeats = 0x80;
constexpr uint8_t kPacketCountMask = 0x7F;

// Indexed by TgaPixelFormat.
constexpr uint32_t kStoredPixelSizes[] = {2, 3, 4};

TgaPixelFormat FormatOfDepth(uint32_t depth)
{
    for (const TgaPixelFormat format : {TGA_16_BIT, TGA_24_BIT, TGA_32_BIT}) {
        // The sizes are in bytes, the depth in bits. Only exact matches count, so a depth of 15 is
        // TGA_OTHER_DEPTH.
        if (depth == kStoredPixelSizes[format] * 8)
            return format;
    }
    return TGA_OTHER_DEPTH;
}

// A true-colour image has no use for its colour map.
ByteView StoredPixels(ByteView file)
{
    // Entries take whole bytes, so the bits are rounded up: 15 bits give (15 + 7) / 8 = 2 bytes.
    const uint32_t entrySize = (ReadU8(file, TgaHeader::kMapEntryBits) + 7) / 8;
    const uint32_t mapSize = ReadU8(file, TgaHeader::kMapType) == kHasColourMap
                                 ? ReadU16(file, TgaHeader::kMapLength) * entrySize
                                 : 0;
    // The file holds header, ID, colour map and pixels in this order. With an ID of 10 bytes and a
    // map of 256 entries of 3 bytes, the pixels start at 18 + 10 + 768 = 796.
    return Clip(file, TgaHeader::kSize + ReadU8(file, TgaHeader::kIdLength) + mapSize);
}

// The format must not be TGA_OTHER_DEPTH, which has no entry in kStoredPixelSizes; DecodeTga turns
// it away beforehand. All bytes are taken in one step, so data that is too short fails before a
// pixel is written.
bool DecodePlain(PixelSpan pixels, ByteView& stored, TgaPixelFormat format)
{
    const size_t step = kStoredPixelSizes[format];
    const std::optional<ByteView> source = Take(stored, pixels.size() * step);
    if (!source)
        return false;
    for (size_t i = 0; i < pixels.size(); ++i)
        ConvertTgaPixel(&pixels[i], &(*source)[i * step], format);
    return true;
}

// A packet may run on into the next row, but not past the image.
bool DecodePackets(PixelSpan pixels, ByteView& stored, TgaPixelFormat format)
{
    while (!pixels.empty()) {
        const std::optional<ByteView> header = Take(stored, 1);
        if (!header)
            return false;
        // The low seven bits hold the count less 1, so a packet has 1 to 128 pixels: 83h stands
        // for one stored pixel that is used 4 times, 03h for 4 stored pixels.
        const size_t count = (header->front() & kPacketCountMask) + 1;
        const size_t storedCount = (header->front() & kPacketRepeats) != 0 ? 1 : count;
        // The count has to be checked first, because first() and subspan() must not reach past the
        // end of the span.
        if (count > pixels.size() || !DecodePlain(pixels.first(storedCount), stored, format))
            return false;
        // Copies the one stored pixel over the rest of a repeating packet. For the other kind the
        // range is empty.
        std::ranges::fill(pixels.subspan(storedCount, count - storedCount), pixels.front());
        pixels = pixels.subspan(count);
    }
    return true;
}

void MoveOriginToTopLeft(PixelSpan pixels, uint32_t width, uint32_t height, uint8_t descriptor)
{
    const auto row = [&](uint32_t y) { return pixels.subspan(y * width, width); };
    // Without this bit the bottom row comes first in the file. Of 5 rows, 0 and 4 change places,
    // then 1 and 3, and row 2 stays.
    if ((descriptor & kOriginTop) == 0) {
        for (uint32_t y = 0; y < height / 2; ++y)
            std::ranges::swap_ranges(row(y), row(height - 1 - y));
    }
    if ((descriptor & kOriginRight) != 0) {
        for (uint32_t y = 0; y < height; ++y)
            ReverseRowPixels(row(y));
    }
}

// From the top: 1 bit of alpha, then 5 bits each of red, green and blue.
Pixel Unpack16Bits(uint32_t packed)
{
    // The cast to 8 bits cuts off the fields above, so no mask is needed: for 7C00h, field(10) is
    // F8h, and field(5) is 1F00h cut down to 0.
    const auto field = [packed](int lowBit) { return static_cast<uint8_t>(packed >> lowBit << 3); };
    const auto alpha = static_cast<uint8_t>(packed >> 15 << 7);
    return {.blue = field(0), .green = field(5), .red = field(10), .fourth = alpha};
}

} // namespace

LibStatus ConvertTgaPixel(Pixel* destination, const uint8_t* source, TgaPixelFormat format)
{
    if (!destination || !source)
        return LIB_NULL_ARGUMENT;
    switch (format) {
    case TGA_16_BIT:
        *destination = Unpack16Bits(source[0] | source[1] << 8);
        return LIB_SUCCESS;
    case TGA_24_BIT:
        *destination = {source[0], source[1], source[2], 0};
        return LIB_SUCCESS;
    case TGA_32_BIT:
        *destination = {source[0], source[1], source[2], source[3]};
        return LIB_SUCCESS;
    default:
        return LIB_NOT_SUPPORTED;
    }
}

void ReverseRowPixels(PixelSpan row)
{
    std::ranges::reverse(row);
}

LibStatus DecodeTga(const uint8_t* data, uint32_t size, Pixel** pixels, uint64_t* byteCount,
                    uint32_t* height, uint32_t* width, TgaPixelFormat* format, bool* hasAlpha)
{
    if (!data || !pixels || !byteCount || !height || !width || !format || !hasAlpha)
        return LIB_NULL_ARGUMENT;
    const ByteView file(data, size);
    if (!Holds(file, 0, TgaHeader::kSize))
        return LIB_BAD_ARGUMENT;
    const uint8_t imageType = ReadU8(file, TgaHeader::kImageType);
    if ((imageType != TGA_TRUE_COLOUR && imageType != TGA_RLE_TRUE_COLOUR) ||
        ReadU8(file, TgaHeader::kMapType) > kHasColourMap)
        return LIB_NOT_SUPPORTED;
    *format = FormatOfDepth(ReadU8(file, TgaHeader::kDepth));
    *hasAlpha = *format == TGA_16_BIT || *format == TGA_32_BIT;
    // The format and alpha flag are already set here, so the caller learns of TGA_OTHER_DEPTH
    // along with LIB_NOT_SUPPORTED.
    if (*format == TGA_OTHER_DEPTH)
        return LIB_NOT_SUPPORTED;

    const uint32_t columns = ReadU16(file, TgaHeader::kWidth);
    const uint32_t rows = ReadU16(file, TgaHeader::kHeight);
    PixelBuffer buffer;
    // The height and width are written only after this succeeds, so a caller told that its buffer
    // is too small gets the size in bytes but no dimensions.
    const LibStatus status = buffer.BorrowOrAllocate(*pixels, *byteCount, uint64_t{columns} * rows);
    if (status != LIB_SUCCESS)
        return status;
    *height = rows;
    *width = columns;

    ByteView stored = StoredPixels(file);
    const auto decode = imageType == TGA_TRUE_COLOUR ? DecodePlain : DecodePackets;
    if (!decode(buffer.Pixels(), stored, *format))
        return LIB_BAD_ARGUMENT;
    MoveOriginToTopLeft(buffer.Pixels(), columns, rows, ReadU8(file, TgaHeader::kDescriptor));
    buffer.HandOut(*pixels, *byteCount);
    return LIB_SUCCESS;
}
