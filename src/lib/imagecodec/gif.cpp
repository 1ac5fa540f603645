// Walks the blocks of a GIF file and builds its animation.
#include "lib/imagecodec/gif.h"

#include "lib/heap_block.h"
#include "lib/imagecodec/decoding.h"
#include "lib/imagecodec/gif_lzw.h"
#include "lib/runtime.h"

#include <utility>

namespace {

// The signature and the logical screen descriptor.
namespace GifHeader {
constexpr uint32_t kWidth = 6;
constexpr uint32_t kHeight = 8;
constexpr uint32_t kFlags = 10;
constexpr uint32_t kBackground = 11;
constexpr uint32_t kSize = 13;
} // namespace GifHeader

// Counted from behind the separator.
namespace ImageDescriptor {
constexpr uint32_t kLeft = 0;
constexpr uint32_t kTop = 2;
constexpr uint32_t kWidth = 4;
constexpr uint32_t kHeight = 6;
constexpr uint32_t kFlags = 8;
constexpr uint32_t kSize = 9;
} // namespace ImageDescriptor

namespace ControlBlock {
constexpr uint32_t kFlags = 0;
constexpr uint32_t kDelay = 1;
constexpr uint32_t kTransparentIndex = 3;
constexpr uint32_t kSize = 4;
} // namespace ControlBlock

enum GifIntroducer : uint8_t { GIF_EXTENSION = '!', GIF_IMAGE = ',', GIF_TRAILER = ';' };
constexpr uint8_t kGraphicControlLabel = 0xF9;

// Flags of the screen and image descriptors.
constexpr uint8_t kHasColourTable = 0x80;
constexpr uint8_t kInterlaced = 0x40;
constexpr uint8_t kTableSizeMask = 0x07;

// Flags of the graphic-control extension.
constexpr uint8_t kHasTransparency = 0x01;
constexpr int kDisposalShift = 2;
constexpr uint8_t kDisposalMask = 0x07;

// In hundredths of a second, so images before the first graphic-control extension get a tenth of a
// second.
constexpr uint16_t kDefaultDelay = 10;

struct GifScreen {
    uint16_t width;
    uint16_t height;
    uint8_t backgroundIndex;
    Palette palette;
};

struct GifImage {
    uint16_t left;
    uint16_t top;
    uint16_t width;
    uint16_t height;
    bool interlaced;
    std::optional<Palette> localPalette;
};

// Stays in force for every later image, up to the next graphic-control extension.
struct GraphicControl {
    uint8_t disposal = 0;
    bool transparent = false;
    uint8_t transparentIndex = 0;
    uint16_t delay = kDefaultDelay;
};

// A read that fails uses the data up: what is left of a cut-off block must not pass for blocks.
std::optional<ByteView> GifReadBytes(ByteView& rest, size_t count)
{
    const std::optional<ByteView> bytes = Take(rest, count);
    if (!bytes)
        rest = {};
    return bytes;
}

// Empty for the terminator; nothing when the data ends.
std::optional<ByteView> GifReadSubBlock(ByteView& rest)
{
    // A size byte of 0 asks for zero bytes, and that empty view is what callers see as the
    // terminator. A size that exceeds the data gives nothing and empties rest.
    const std::optional<ByteView> size = GifReadBytes(rest, 1);
    return size ? GifReadBytes(rest, size->front()) : std::nullopt;
}

// The field holds the exponent less one: 0 gives 2 entries and 7 gives 256.
size_t TableEntries(uint8_t sizeField)
{
    return size_t{2} << sizeField;
}

// Moves opaque black off the value that means transparent. It has to run before DecodeGifImage
// clears the transparent entry, or that entry would turn into a visible near-black. Entries behind
// the table's own stay as they are.
void FixGifPaletteBlack(uint8_t sizeField, Palette& palette)
{
    for (Pixel& entry : PixelSpan(palette).first(TableEntries(sizeField))) {
        if (entry == Pixel{})
            entry.red = 1;
    }
}

std::optional<Palette> ReadColourTable(ByteView& rest, uint8_t sizeField)
{
    const auto triples = GifReadBytes(rest, TableEntries(sizeField) * kRgbTripleSize);
    if (!triples)
        return std::nullopt;
    return PaletteFromTriples(*triples);
}

// Stands in for a missing global table: entry 0 is black, and each further entry is one level
// brighter.
Palette GreyRamp()
{
    Palette palette;
    uint8_t level = 0;
    for (Pixel& entry : palette) {
        entry = {level, level, level, 0};
        ++level;
    }
    return palette;
}

// Leaves rest at the first block behind the header and its colour table, where NextGifImage
// carries on. The screen is written only once both have been read.
LibStatus ReadGifHeader(ByteView& rest, GifScreen& screen)
{
    const std::optional<ByteView> header = GifReadBytes(rest, GifHeader::kSize);
    if (!header || !(HasTag(*header, 0, "GIF87a") || HasTag(*header, 0, "GIF89a")))
        return LIB_NOT_SUPPORTED;
    const uint8_t flags = ReadU8(*header, GifHeader::kFlags);
    const std::optional<Palette> palette =
        (flags & kHasColourTable) != 0 ? ReadColourTable(rest, flags & kTableSizeMask) : GreyRamp();
    if (!palette)
        return LIB_NOT_SUPPORTED;
    screen = {.width = ReadU16(*header, GifHeader::kWidth),
              .height = ReadU16(*header, GifHeader::kHeight),
              .backgroundIndex = ReadU8(*header, GifHeader::kBackground),
              .palette = *palette};
    // The size field is used even when the grey ramp stands in for a table. That is enough,
    // because the ramp's black is entry 0 and the smallest field value covers entries 0 and 1.
    FixGifPaletteBlack(flags & kTableSizeMask, screen.palette);
    return LIB_SUCCESS;
}

LibStatus ReadImageDescriptor(ByteView& rest, GifImage& image)
{
    const std::optional<ByteView> descriptor = GifReadBytes(rest, ImageDescriptor::kSize);
    if (!descriptor)
        return LIB_NOT_SUPPORTED;
    const uint8_t flags = ReadU8(*descriptor, ImageDescriptor::kFlags);
    image = {.left = ReadU16(*descriptor, ImageDescriptor::kLeft),
             .top = ReadU16(*descriptor, ImageDescriptor::kTop),
             .width = ReadU16(*descriptor, ImageDescriptor::kWidth),
             .height = ReadU16(*descriptor, ImageDescriptor::kHeight),
             .interlaced = (flags & kInterlaced) != 0};
    if ((flags & kHasColourTable) != 0) {
        // The local table lies between the descriptor and the image data, so it has to be consumed
        // here for DecodeGifImage to find the minimum code size next.
        image.localPalette = ReadColourTable(rest, flags & kTableSizeMask);
        if (!image.localPalette)
            return LIB_NOT_SUPPORTED;
        FixGifPaletteBlack(flags & kTableSizeMask, *image.localPalette);
    }
    return LIB_SUCCESS;
}

// Consumes one extension including its terminator. Only a graphic-control extension changes
// control; the content of others is skipped. False means that the data ended or the control block
// has the wrong size.
bool ReadExtension(ByteView& rest, GraphicControl& control)
{
    const std::optional<ByteView> label = GifReadBytes(rest, 1);
    std::optional<ByteView> block = GifReadSubBlock(rest);
    if (!label || !block)
        return false;
    if (label->front() == kGraphicControlLabel) {
        if (block->size() != ControlBlock::kSize)
            return false;
        const uint8_t flags = ReadU8(*block, ControlBlock::kFlags);
        // With flags of 0x09, disposal is (0x09 >> 2) & 7 = 2 and the lowest bit turns
        // transparency on. Replacing the whole struct drops the settings of the extension before.
        control = {.disposal = static_cast<uint8_t>((flags >> kDisposalShift) & kDisposalMask),
                   .transparent = (flags & kHasTransparency) != 0,
                   .transparentIndex = ReadU8(*block, ControlBlock::kTransparentIndex),
                   .delay = ReadU16(*block, ControlBlock::kDelay)};
    }
    // Further sub-blocks may follow, or none if the first was already the terminator. Without this
    // walk their bytes would be taken for introducers.
    while (block && !block->empty())
        block = GifReadSubBlock(rest);
    return block.has_value();
}

// LIB_NOT_FOUND after the last image, which need not be followed by the trailer.
LibStatus NextGifImage(ByteView& rest, GifImage& image, GraphicControl& control)
{
    // If the data runs out later, after an extension or a stray byte, the loop below ends and the
    // file is refused.
    if (rest.empty())
        return LIB_NOT_FOUND;
    while (const std::optional<ByteView> introducer = GifReadBytes(rest, 1)) {
        if (introducer->front() == GIF_TRAILER)
            return LIB_NOT_FOUND;
        if (introducer->front() == GIF_IMAGE)
            return ReadImageDescriptor(rest, image);
        if (introducer->front() == GIF_EXTENSION && !ReadExtension(rest, control))
            break;
    }
    return LIB_NOT_SUPPORTED;
}

// Joins the minimum code size and the sub-blocks behind it. A buffer that is too small (an empty
// one measures) gives LIB_BUFFER_TOO_SMALL and leaves the data where it was.
LibStatus GatherGifImageData(ByteView& rest, ByteSpan buffer, size_t& size)
{
    // Reads through a copy, so a failed or measuring call does not move rest and the same data can
    // be gathered again.
    ByteView ahead = rest;
    size = 0;
    // The minimum code size goes through the loop as a first piece of one byte, so sub-blocks of
    // 255 and 10 bytes give a size of 1 + 255 + 10 = 266.
    std::optional<ByteView> piece = GifReadBytes(ahead, 1);
    for (; piece && !piece->empty(); piece = GifReadSubBlock(ahead)) {
        WriteBytes(buffer, size, *piece);
        size += piece->size();
    }
    if (!piece)
        return LIB_NOT_SUPPORTED;
    if (size > buffer.size())
        return LIB_BUFFER_TOO_SMALL;
    rest = ahead;
    return LIB_SUCCESS;
}

// Joins the sub-blocks before decoding, because a code may straddle two of them. Gathering moves
// rest behind the terminator, so the next block is found even if the codes end early.
LibStatus DecodeGifImage(ByteView& rest, const GifImage& image, const Palette& globalPalette,
                         const GraphicControl& control, PixelSpan pixels)
{
    size_t size = 0;
    LibStatus status = GatherGifImageData(rest, {}, size);
    // An empty buffer is too small for any intact data, as the size is then at least 1. Another
    // status is therefore a real error.
    if (status != LIB_BUFFER_TOO_SMALL)
        return status;
    HeapBlock data;
    if (!data.Allocate(size))
        return LIB_OUT_OF_MEMORY;
    status = GatherGifImageData(rest, data.Bytes(), size);
    if (status != LIB_SUCCESS)
        return status;

    // A copy, since the transparent index belongs to this image while the global palette serves
    // later ones too. Clearing the entry gives the 0 in all four bytes that means transparent.
    Palette palette = image.localPalette.value_or(globalPalette);
    if (control.transparent)
        palette[control.transparentIndex] = {};
    return DecodeGifLzw(data.Bytes(), image.interlaced, palette, image.width, image.height, pixels);
}

// Takes the pixels over and becomes the last frame.
bool AppendFrame(GifAnimation& animation, GifFrame*& last, const GifImage& image,
                 const GraphicControl& control, PixelBuffer& pixels)
{
    // Allocated before the pixels are released, so on failure they still belong to the caller's
    // PixelBuffer.
    auto* frame = LibNewArray<GifFrame>(1);
    if (frame == nullptr)
        return false;
    *frame = {.disposal = control.disposal,
              .left = image.left,
              .top = image.top,
              .width = image.width,
              .height = image.height,
              .delay = control.delay,
              .transparent = control.transparent,
              .pixels = pixels.Release(),
              .previous = last};
    (last != nullptr ? last->next : animation.firstFrame) = frame;
    last = frame;
    return true;
}

// Reads, allocates and decodes image by image. On failure the frames appended so far stay in the
// list, and DecodeGif frees them with the animation.
LibStatus DecodeFrames(ByteView rest, const Palette& globalPalette, GifAnimation& animation)
{
    GraphicControl control;
    GifFrame* last = nullptr;
    uint64_t pixelsInAll = 0;
    for (;;) {
        GifImage image{};
        LibStatus status = NextGifImage(rest, image, control);
        if (status != LIB_SUCCESS)
            return status == LIB_NOT_FOUND ? LIB_SUCCESS : status;

        // Widened before multiplying: two uint16_t would multiply as int, and 65535 * 65535 =
        // 4294836225 does not fit one of 32 bits.
        const uint64_t pixelCount = uint64_t{image.width} * image.height;
        pixelsInAll += pixelCount;
        PixelBuffer pixels;
        if (pixelsInAll > kMaxDecodedPixels || pixels.Allocate(pixelCount) != LIB_SUCCESS)
            return LIB_OUT_OF_MEMORY;
        status = DecodeGifImage(rest, image, globalPalette, control, pixels.Pixels());
        if (status != LIB_SUCCESS)
            return status;
        if (!AppendFrame(animation, last, image, control, pixels))
            return LIB_OUT_OF_MEMORY;
    }
}

} // namespace

LibStatus DecodeGif(const uint8_t* data, uint32_t size, uint32_t callerValue,
                    GifAnimation** animation)
{
    if (!data || !animation)
        return LIB_NULL_ARGUMENT;
    ByteView rest(data, size);
    GifScreen screen{};
    LibStatus status = ReadGifHeader(rest, screen);
    if (status != LIB_SUCCESS)
        return status;

    // Built apart from *animation, which is set only on success and otherwise stays as the caller
    // left it.
    auto* decoded = LibNewArray<GifAnimation>(1);
    if (decoded == nullptr)
        return LIB_OUT_OF_MEMORY;
    *decoded = {.callerValue = callerValue,
                .width = screen.width,
                .height = screen.height,
                .background = screen.palette[screen.backgroundIndex]};
    status = DecodeFrames(rest, screen.palette, *decoded);
    if (status == LIB_SUCCESS)
        *animation = decoded;
    else
        FreeGifAnimation(decoded);
    return status;
}

LibStatus FreeGifAnimation(GifAnimation* animation)
{
    if (animation == nullptr)
        return LIB_SUCCESS;
    for (GifFrame* frame = animation->firstFrame; frame != nullptr;) {
        LibFree(frame->pixels);
        // std::exchange moves frame on to the next one before LibFree gets the old pointer, so the
        // link is not read from freed memory.
        LibFree(std::exchange(frame, frame->next));
    }
    LibFree(animation);
    return LIB_SUCCESS;
}
