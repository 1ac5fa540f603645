// What the decoders share among themselves.
#include "lib/imagecodec/decoding.h"

#include "lib/runtime.h"

#include <utility>

Palette PaletteFromTriples(ByteView triples)
{
    Palette palette{};
    for (Pixel& entry : palette) {
        const std::optional<ByteView> triple = Take(triples, kRgbTripleSize);
        if (!triple)
            break;
        entry = {.blue = (*triple)[2], .green = (*triple)[1], .red = (*triple)[0]};
    }
    return palette;
}

PixelBuffer::~PixelBuffer()
{
    LibFree(owned_);
}

LibStatus PixelBuffer::Allocate(uint64_t pixelCount)
{
    if (pixelCount > kMaxDecodedPixels)
        return LIB_OUT_OF_MEMORY;
    const auto count = static_cast<size_t>(pixelCount);
    owned_ = LibNewArray<Pixel>(count);
    if (owned_ == nullptr)
        return LIB_OUT_OF_MEMORY;
    pixels_ = {owned_, count};
    return LIB_SUCCESS;
}

LibStatus PixelBuffer::BorrowOrAllocate(Pixel* borrowed, uint64_t& byteCount, uint64_t pixelCount)
{
    if (borrowed == nullptr)
        return Allocate(pixelCount);
    if (pixelCount > kMaxDecodedPixels)
        return LIB_OUT_OF_MEMORY;
    if (byteCount < pixelCount * sizeof(Pixel)) {
        byteCount = pixelCount * sizeof(Pixel);
        return LIB_BUFFER_TOO_SMALL;
    }
    pixels_ = {borrowed, static_cast<size_t>(pixelCount)};
    return LIB_SUCCESS;
}

Pixel* PixelBuffer::Release()
{
    return std::exchange(owned_, nullptr);
}

void PixelBuffer::HandOut(Pixel*& pixels, uint64_t& byteCount)
{
    if (owned_ == nullptr)
        return;
    byteCount = pixels_.size_bytes();
    pixels = Release();
}
