// Decodes PCX files.
#include "lib/imagecodec/pcx.h"

#include "lib/imagecodec/decoding.h"

#include <algorithm>

namespace {

namespace PcxHeader {
// Manufacturer, version 5, run-length coded, 8 bits a pixel.
constexpr std::string_view kSignature = "\x0A\x05\x01\x08";
constexpr uint32_t kMinX = 4;
constexpr uint32_t kMinY = 6;
constexpr uint32_t kMaxX = 8;
constexpr uint32_t kMaxY = 10;
constexpr uint32_t kPlanes = 65;
constexpr uint32_t kBytesPerLine = 66;
constexpr uint32_t kSize = 128;
} // namespace PcxHeader

constexpr uint32_t kPaletteSize = 256 * kRgbTripleSize; // the end of the file
// Bytes from C0h up announce a run and hold its length in their low six bits, so the longest run
// is 63 (FFh). An index of C0h or more cannot stand alone and needs a run of 1, as in C1h D0h.
constexpr uint8_t kRunMark = 0xC0;

struct Run {
    uint32_t length;
    uint8_t index;
};

std::optional<Run> TakeRun(ByteView& encoded)
{
    const std::optional<ByteView> code = Take(encoded, 1);
    if (!code)
        return std::nullopt;
    if (code->front() < kRunMark)
        return Run{1, code->front()};
    const std::optional<ByteView> index = Take(encoded, 1);
    if (!index)
        return std::nullopt;
    return Run{static_cast<uint32_t>(code->front() - kRunMark), index->front()};
}

// The padding behind the row is encoded along with it. A run ends with its line.
bool DecodeLine(PixelSpan row, uint32_t lineSize, ByteView& encoded, const Palette& palette)
{
    // A run of length 0 (C0h) leaves x where it was but still uses up two bytes, so the loop ends
    // at the latest when the data does.
    for (size_t x = 0; x < lineSize;) {
        const std::optional<Run> run = TakeRun(encoded);
        if (!run)
            return false;
        const size_t end = x + run->length;
        // Only the row itself is stored, while x counts the padding too. With a width of 5 and a
        // line of 6, a run of 4 from x = 3 writes pixels 3 and 4 and moves x to 7, which ends the
        // line.
        for (; x < std::min(end, row.size()); ++x)
            row[x] = palette[run->index];
        x = end;
    }
    return true;
}

bool DecodeLines(PixelSpan pixels, uint32_t width, ByteView file)
{
    const uint32_t lineSize =
        ReadU8(file, PcxHeader::kPlanes) * ReadU16(file, PcxHeader::kBytesPerLine);
    // A line shorter than the row would leave the pixels at its end unwritten.
    if (lineSize < width)
        return false;
    // DecodePcx has checked that header and palette both fit, so neither subtraction here can go
    // below 0.
    const uint32_t paletteOffset = SizeOf(file) - kPaletteSize;
    const Palette palette = PaletteFromTriples(Clip(file, paletteOffset));
    ByteView encoded = Clip(file, PcxHeader::kSize, paletteOffset - PcxHeader::kSize);

    for (; !pixels.empty(); pixels = pixels.subspan(width)) {
        // The last line is complete without its padding.
        const uint32_t needed = pixels.size() == width ? width : lineSize;
        if (!DecodeLine(pixels.first(width), needed, encoded, palette))
            return false;
    }
    return true;
}

} // namespace

LibStatus DecodePcx(const uint8_t* data, uint32_t size, Pixel** pixels, uint64_t* byteCount,
                    uint32_t* height, uint32_t* width)
{
    if (!data || !pixels || !byteCount || !height || !width)
        return LIB_NULL_ARGUMENT;
    const ByteView file(data, size);
    if (!HasTag(file, 0, PcxHeader::kSignature) || ReadU8(file, PcxHeader::kPlanes) > 1)
        return LIB_NOT_SUPPORTED;
    // Both corners belong to the image, hence the + 1: 0 to 319 makes 320 columns. The type is
    // signed so that a maximum below the minimum shows as a negative count.
    const int32_t columns = ReadU16(file, PcxHeader::kMaxX) - ReadU16(file, PcxHeader::kMinX) + 1;
    const int32_t rows = ReadU16(file, PcxHeader::kMaxY) - ReadU16(file, PcxHeader::kMinY) + 1;
    if (!Holds(file, PcxHeader::kSize, kPaletteSize) || columns < 0 || rows < 0)
        return LIB_BAD_ARGUMENT;
    *height = rows;
    *width = columns;

    const uint64_t pixelCount = static_cast<uint64_t>(columns) * rows;
    if (pixelCount * sizeof(Pixel) > UINT32_MAX)
        return LIB_NOT_SUPPORTED;
    PixelBuffer buffer;
    if (const LibStatus status = buffer.Allocate(pixelCount); status != LIB_SUCCESS)
        return status;
    if (!DecodeLines(buffer.Pixels(), columns, file))
        return LIB_BAD_ARGUMENT;
    buffer.HandOut(*pixels, *byteCount);
    return LIB_SUCCESS;
}
