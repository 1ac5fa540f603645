// What the decoders share among themselves.
#pragma once

#include "lib/imagecodec/pixels.h"

inline constexpr uint32_t kRgbTripleSize = 3;

// Takes the next bytes off the front of the data; nothing, and no move, when fewer remain.
inline std::optional<ByteView> Take(ByteView& rest, size_t count)
{
    if (!Holds(rest, 0, count))
        return std::nullopt;
    const ByteView taken = rest.first(count);
    rest = rest.subspan(count);
    return taken;
}

// Entries for which there is no red, green, blue triple are 0.
Palette PaletteFromTriples(ByteView triples);

// The pixels of a decode in progress. Memory taken here is released unless it is handed out.
class PixelBuffer {
public:
    PixelBuffer() = default;
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;
    ~PixelBuffer();

    // The pixels start as 0.
    [[nodiscard]] LibStatus Allocate(uint64_t pixelCount);
    // Uses the caller's buffer if there is one. If it is too small, byteCount gets the need.
    [[nodiscard]] LibStatus BorrowOrAllocate(Pixel* borrowed, uint64_t& byteCount,
                                             uint64_t pixelCount);

    PixelSpan Pixels() { return pixels_; }

    // Gives up memory taken here; null for a borrowed buffer.
    Pixel* Release();
    // The same for a decoder's outputs, which a borrowed buffer leaves as they are.
    void HandOut(Pixel*& pixels, uint64_t& byteCount);

private:
    Pixel* owned_ = nullptr;
    PixelSpan pixels_;
};
