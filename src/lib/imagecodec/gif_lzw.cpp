// Expands the LZW codes of one GIF image.
#include "lib/imagecodec/gif_lzw.h"

#include <algorithm>

namespace {

constexpr uint32_t kMaxCodeSize = 12;
constexpr uint32_t kTableSize = 1 << kMaxCodeSize;

// A string is that of the prefix code and one more index. A code below the clear code stands for
// itself and has no entry.
struct LzwEntry {
    uint16_t prefix;
    uint8_t suffix;
};

// Too large for the stack. Entries are written before they are read, so nothing carries over.
std::array<LzwEntry, kTableSize> g_table;
// Every prefix is lower than its code, so no string is longer than the table.
std::array<uint8_t, kTableSize> g_stringStack;

struct Pass {
    uint32_t firstRow;
    uint32_t step;
};
constexpr Pass kOnePass[] = {{0, 1}};
constexpr Pass kInterlacePasses[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

// Puts indexes into the image in the order in which its rows are stored.
class RowWriter {
public:
    RowWriter(PixelSpan pixels, uint32_t width, uint32_t height, std::span<const Pass> passes)
        : pixels_(pixels), width_(width), height_(height), passes_(passes)
    {
        if (!pixels.empty())
            restOfRow_ = pixels.first(width);
    }

    bool Complete() const { return restOfRow_.empty(); }

    // Drops what the image has no room for.
    void Write(ByteView indexes, const Palette& palette)
    {
        while (!indexes.empty() && !Complete()) {
            const size_t count = std::min(indexes.size(), restOfRow_.size());
            for (size_t i = 0; i < count; ++i)
                restOfRow_[i] = palette[indexes[i]];
            indexes = indexes.subspan(count);
            restOfRow_ = restOfRow_.subspan(count);
            if (restOfRow_.empty())
                NextRow();
        }
    }

private:
    void NextRow()
    {
        row_ += passes_.front().step;
        while (row_ >= height_) {
            passes_ = passes_.subspan(1);
            if (passes_.empty())
                return;
            row_ = passes_.front().firstRow;
        }
        restOfRow_ = pixels_.subspan(row_ * width_, width_);
    }

    PixelSpan pixels_;
    uint32_t width_;
    uint32_t height_;
    std::span<const Pass> passes_;
    uint32_t row_ = 0;
    PixelSpan restOfRow_;
};

// The state between two clear codes.
class Dictionary {
public:
    explicit Dictionary(uint32_t minCodeSize)
        : clearCode_(1U << minCodeSize), nextFree_(clearCode_ + 2), codeSize_(minCodeSize + 1)
    {}

    uint32_t ClearCode() const { return clearCode_; }
    uint32_t EndCode() const { return clearCode_ + 1; }
    uint32_t CodeSize() const { return codeSize_; }

    // Gives the indexes that a code stands for, valid until the next call, and learns from it.
    ByteView Expand(uint32_t code)
    {
        const bool first = previous_ == kNoCode;
        if (code >= nextFree_ && first)
            return {};
        // An encoder may use an entry one step before the decoder has it. Any code higher still
        // is taken for that one too, which keeps undefined entries out of the table.
        code = std::min(code, nextFree_);
        if (code == nextFree_)
            g_table[code] = {previous_, previousStart_};

        const ByteView string = Spell(code);
        if (!first && nextFree_ < kTableSize)
            g_table[nextFree_++] = {previous_, string.front()};
        if (nextFree_ >= 1U << codeSize_ && codeSize_ < kMaxCodeSize)
            ++codeSize_;
        previous_ = static_cast<uint16_t>(code);
        previousStart_ = string.front();
        return string;
    }

private:
    static constexpr uint16_t kNoCode = 0xFFFF;

    ByteView Spell(uint32_t code) const
    {
        size_t top = g_stringStack.size();
        for (; code >= clearCode_; code = g_table[code].prefix)
            g_stringStack[--top] = g_table[code].suffix;
        g_stringStack[--top] = static_cast<uint8_t>(code);
        return ByteView(g_stringStack).subspan(top);
    }

    uint32_t clearCode_;
    uint32_t nextFree_;
    uint32_t codeSize_;
    uint16_t previous_ = kNoCode;
    uint8_t previousStart_ = 0;
};

// Least significant bit first. Nothing when the data does not hold the whole code.
std::optional<uint32_t> ReadGifCode(ByteView data, uint32_t codeSize, uint64_t& bitPosition)
{
    const uint64_t start = bitPosition;
    if (start + codeSize > uint64_t{data.size()} * 8)
        return std::nullopt;
    bitPosition += codeSize;
    uint32_t window = 0;
    for (uint64_t byte = (bitPosition + 7) / 8; byte > start / 8; --byte)
        window = window << 8 | data[static_cast<size_t>(byte - 1)];
    return (window >> (start % 8)) & ((1U << codeSize) - 1);
}

} // namespace

LibStatus DecodeGifLzw(ByteView data, bool interlaced, const Palette& palette, uint32_t width,
                       uint32_t height, PixelSpan pixels)
{
    const uint32_t minCodeSize = ReadU8(data, 0);
    if (minCodeSize >= kMaxCodeSize)
        return LIB_NOT_SUPPORTED;
    const ByteView codes = Clip(data, 1);

    using Passes = std::span<const Pass>;
    RowWriter writer(pixels, width, height, interlaced ? Passes(kInterlacePasses) : kOnePass);
    // Not every encoder begins with a clear code, so begin as if after one.
    Dictionary dictionary(minCodeSize);
    uint64_t bitPosition = 0;
    while (!writer.Complete()) {
        const std::optional<uint32_t> code = ReadGifCode(codes, dictionary.CodeSize(), bitPosition);
        if (!code || *code == dictionary.EndCode())
            break;
        if (*code == dictionary.ClearCode())
            dictionary = Dictionary(minCodeSize);
        else
            writer.Write(dictionary.Expand(*code), palette);
    }
    return LIB_SUCCESS;
}
