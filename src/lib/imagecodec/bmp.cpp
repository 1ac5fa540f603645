// Decodes BMP files.
#include "lib/imagecodec/bmp.h"

#include "lib/imagecodec/decoding.h"

#include <algorithm>
#include <utility>

namespace {

namespace BmpHeader {
constexpr std::string_view kSignature = "BM";
constexpr uint32_t kPixelOffset = 10;
constexpr uint32_t kInfoSize = 14;
constexpr uint32_t kWidth = 18;
constexpr uint32_t kHeight = 22;
constexpr uint32_t kDepth = 28;
constexpr uint32_t kCompression = 30;
constexpr uint32_t kColoursUsed = 46;
constexpr uint32_t kSize = 54;
} // namespace BmpHeader

constexpr uint32_t kSupportedInfoSize = 40;
constexpr uint32_t kPaletteEntrySize = 4;
constexpr uint32_t kIndexedDepths[] = {1, 4, 8};
constexpr uint32_t kTrueColourDepths[] = {24, 32};

enum BmpCompression : uint32_t { BMP_UNCOMPRESSED = 0, BMP_RLE8 = 1 };
// What follows a count of 0. Any higher value is the number of literal indexes to come.
enum RleEscape : uint8_t { RLE_END_OF_LINE = 0, RLE_END_OF_BITMAP = 1, RLE_STEP = 2 };

struct BmpInfo {
    uint32_t width;
    uint32_t height;
    uint32_t depth;
    uint32_t compression;
    uint32_t pixelOffset;
};

bool IsOneOf(uint32_t depth, std::span<const uint32_t> depths)
{
    return std::ranges::find(depths, depth) != depths.end();
}

// Rows are padded to a multiple of 4 bytes.
uint64_t RowSize(uint32_t width, uint32_t depth)
{
    return (uint64_t{width} * depth + 31) / 32 * 4;
}

uint64_t PaletteCount(ByteView file, const BmpInfo& info)
{
    if (info.pixelOffset == BmpHeader::kSize)
        return 0;
    if (const uint32_t used = ReadU32(file, BmpHeader::kColoursUsed); used != 0)
        return used;
    return IsOneOf(info.depth, kIndexedDepths) ? 1U << info.depth : 0;
}

LibStatus ReadBmpHeaders(ByteView file, BmpInfo& info)
{
    if (!Holds(file, 0, BmpHeader::kSize))
        return LIB_BAD_ARGUMENT;
    info = {.width = ReadU32(file, BmpHeader::kWidth),
            .height = ReadU32(file, BmpHeader::kHeight),
            .depth = ReadU16(file, BmpHeader::kDepth),
            .compression = ReadU32(file, BmpHeader::kCompression),
            .pixelOffset = ReadU32(file, BmpHeader::kPixelOffset)};
    if (!HasTag(file, 0, BmpHeader::kSignature) || info.compression > BMP_RLE8 ||
        ReadU32(file, BmpHeader::kInfoSize) != kSupportedInfoSize)
        return LIB_NOT_SUPPORTED;

    // The height is unsigned, so this is also where a top-down bitmap is refused.
    if (info.height != 0 && RowSize(info.width, info.depth) > UINT32_MAX / info.height)
        return LIB_BAD_ARGUMENT;
    if (info.pixelOffset != BmpHeader::kSize + PaletteCount(file, info) * kPaletteEntrySize)
        return LIB_BAD_ARGUMENT;
    if (uint64_t{info.width} * info.height > UINT64_MAX / sizeof(Pixel))
        return LIB_NOT_SUPPORTED;
    return LIB_SUCCESS;
}

// The bottom row is stored first.
PixelSpan OutputRow(PixelSpan pixels, const BmpInfo& info, uint32_t storedRow)
{
    return pixels.subspan((info.height - 1 - storedRow) * info.width, info.width);
}

Pixel ColourAt(ByteView bytes, size_t offset)
{
    return {.blue = bytes[offset], .green = bytes[offset + 1], .red = bytes[offset + 2]};
}

bool LookUp(ByteView palette, uint32_t index, Pixel& pixel)
{
    if (!Holds(palette, index * kPaletteEntrySize, kPaletteEntrySize))
        return false;
    pixel = ColourAt(palette, index * kPaletteEntrySize);
    return true;
}

bool DecodeIndexedRow(PixelSpan row, ByteView stored, uint32_t depth, ByteView palette)
{
    const uint32_t mask = (1U << depth) - 1;
    size_t bit = 0;
    for (Pixel& pixel : row) {
        if (!LookUp(palette, (stored[bit / 8] >> (8 - depth - bit % 8)) & mask, pixel))
            return false;
        bit += depth;
    }
    return true;
}

void DecodeTrueColourRow(PixelSpan row, ByteView stored, uint32_t depth)
{
    for (size_t x = 0; x < row.size(); ++x)
        row[x] = ColourAt(stored, x * (depth / 8));
}

LibStatus DecodeBmpRows(PixelSpan pixels, ByteView rows, ByteView palette, const BmpInfo& info)
{
    const bool indexed = IsOneOf(info.depth, kIndexedDepths);
    if (!indexed && !IsOneOf(info.depth, kTrueColourDepths))
        return LIB_NOT_SUPPORTED;
    if (pixels.empty())
        return LIB_SUCCESS;

    const uint64_t rowSize = RowSize(info.width, info.depth);
    // Only these bytes of a row must be there: a file may end without its last padding.
    const uint64_t usedSize = (uint64_t{info.width} * info.depth + 7) / 8;
    for (uint32_t y = 0; y < info.height; ++y) {
        const std::optional<ByteView> stored = Slice(rows, y * rowSize, usedSize);
        if (!stored)
            return LIB_BAD_ARGUMENT;
        if (!indexed)
            DecodeTrueColourRow(OutputRow(pixels, info, y), *stored, info.depth);
        else if (!DecodeIndexedRow(OutputRow(pixels, info, y), *stored, info.depth, palette))
            return LIB_BAD_ARGUMENT;
    }
    return LIB_SUCCESS;
}

// The place where RLE8 data writes next. Its operations give false where they leave the image.
class RlePen {
public:
    RlePen(PixelSpan pixels, ByteView palette, const BmpInfo& info)
        : pixels_(pixels), palette_(palette), info_(info)
    {}

    bool RowsLeft() const { return row_ < info_.height; }

    void EndLine()
    {
        column_ = 0;
        ++row_;
    }

    bool Step(uint8_t columns, uint8_t rows)
    {
        if (rows >= info_.height - row_)
            return false;
        column_ += columns;
        row_ += rows;
        return column_ <= info_.width;
    }

    bool Draw(uint8_t index, uint32_t count)
    {
        // Some encoders compress the padding of a row along with it; that much is dropped.
        if (column_ + count > RowSize(info_.width, 8))
            return false;
        const uint32_t start = std::exchange(column_, column_ + count);
        if (start >= info_.width)
            return true;
        Pixel colour{};
        if (!LookUp(palette_, index, colour))
            return false;
        const PixelSpan rest = OutputRow(pixels_, info_, row_).subspan(start);
        std::fill_n(rest.begin(), std::min<size_t>(count, rest.size()), colour);
        return true;
    }

private:
    PixelSpan pixels_;
    ByteView palette_;
    BmpInfo info_;
    uint32_t column_ = 0;
    uint32_t row_ = 0;
};

bool ApplyRleCode(RlePen& pen, uint8_t count, uint8_t value, ByteView& encoded)
{
    if (count != 0)
        return pen.Draw(value, count);
    if (value == RLE_END_OF_LINE) {
        pen.EndLine();
        return true;
    }
    if (value == RLE_STEP) {
        const std::optional<ByteView> step = Take(encoded, 2);
        return step && pen.Step((*step)[0], (*step)[1]);
    }
    const std::optional<ByteView> padded = Take(encoded, value + value % 2);
    return padded && std::ranges::all_of(padded->first(value),
                                         [&pen](uint8_t index) { return pen.Draw(index, 1); });
}

// Pixels that the data steps over or never reaches are left as they are.
LibStatus DecodeBmpRle8(PixelSpan pixels, ByteView encoded, ByteView palette, const BmpInfo& info)
{
    RlePen pen(pixels, palette, info);
    while (pen.RowsLeft()) {
        const std::optional<ByteView> code = Take(encoded, 2);
        if (!code)
            return LIB_BAD_ARGUMENT;
        const uint8_t count = (*code)[0];
        const uint8_t value = (*code)[1];
        if (count == 0 && value == RLE_END_OF_BITMAP)
            break;
        if (!ApplyRleCode(pen, count, value, encoded))
            return LIB_BAD_ARGUMENT;
    }
    return LIB_SUCCESS;
}

} // namespace

LibStatus DecodeBmp(const uint8_t* data, uint32_t size, Pixel** pixels, uint64_t* byteCount,
                    uint32_t* height, uint32_t* width)
{
    if (!data || !pixels || !byteCount || !height || !width)
        return LIB_NULL_ARGUMENT;
    const ByteView file(data, size);
    BmpInfo info{};
    LibStatus status = ReadBmpHeaders(file, info);
    if (status != LIB_SUCCESS)
        return status;

    PixelBuffer buffer;
    status = buffer.BorrowOrAllocate(*pixels, *byteCount, uint64_t{info.width} * info.height);
    if (status != LIB_SUCCESS)
        return status;
    *height = info.height;
    *width = info.width;

    const ByteView palette = Clip(file, BmpHeader::kSize, info.pixelOffset - BmpHeader::kSize);
    const ByteView stored = Clip(file, info.pixelOffset);
    if (info.compression == BMP_RLE8) {
        if (*pixels != nullptr) // a new buffer is clear already
            std::ranges::fill(buffer.Pixels(), Pixel{});
        status = DecodeBmpRle8(buffer.Pixels(), stored, palette, info);
    } else {
        status = DecodeBmpRows(buffer.Pixels(), stored, palette, info);
    }
    if (status == LIB_SUCCESS)
        buffer.HandOut(*pixels, *byteCount);
    return status;
}
