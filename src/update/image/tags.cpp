// Byte-pattern searches, and the tag finders.
#include "update/image/tags.h"

#include "lib/text.h"

#include <algorithm>
#include <array>

namespace {

// The tool searches its own file for a package, so no tag may stand in it as text. A tag is
// scrambled while it is compiled and restored for each search.
class HiddenTag {
public:
    template <size_t N>
    consteval HiddenTag(const char (&text)[N]) : length_(N - 1)
    {
        for (size_t i = 0; i < length_; ++i)
            scrambled_.at(i) = static_cast<char>(text[i] ^ kKey);
    }

    std::string Text() const
    {
        // Volatile, or the compiler would fold the text back together.
        static const volatile char key = kKey;
        std::string text(scrambled_.data(), length_);
        for (char& c : text)
            c = static_cast<char>(c ^ key);
        return text;
    }

private:
    static constexpr char kKey = 0x15;
    std::array<char, 10> scrambled_{};
    size_t length_;
};

TagSearch FindFirst(ByteView data, HiddenTag tag)
{
    return SearchDataForward(data, AsBytes(tag.Text()));
}

TagSearch FindLast(ByteView data, HiddenTag tag)
{
    return SearchDataBackward(data, AsBytes(tag.Text()));
}

// The searches go through the data in windows of this many positions.
constexpr uint32_t kWindow = 256;

// An update makes about ten passes over its image, and nearly every window fails this test of the
// pattern's two ends. It has no early exit, so that the compiler can test many positions at once.
bool MayStartIn(ByteView data, uint32_t start, ByteView pattern)
{
    if (!Holds(data, start, kWindow + pattern.size()))
        return true;
    const uint8_t* const firsts = &data[start];
    const uint8_t* const lasts = firsts + pattern.size() - 1;
    const uint8_t first = pattern.front();
    const uint8_t last = pattern.back();
    uint8_t hits = 0;
    for (size_t i = 0; i < kWindow; ++i)
        hits |= static_cast<uint8_t>(firsts[i] == first) & static_cast<uint8_t>(lasts[i] == last);
    return hits != 0;
}

TagSearch SearchWindow(ByteView data, uint32_t start, ByteView pattern, bool backward)
{
    if (!MayStartIn(data, start, pattern))
        return std::nullopt;
    const std::string_view window = AsText(Clip(data, start, kWindow + pattern.size() - 1));
    const size_t found = backward ? window.rfind(AsText(pattern)) : window.find(AsText(pattern));
    if (found == std::string_view::npos)
        return std::nullopt;
    const uint32_t offset = start + static_cast<uint32_t>(found);
    return TagMatch{offset, offset + SizeOf(pattern)};
}

} // namespace

TagSearch SearchDataForward(ByteView data, ByteView pattern)
{
    return SearchData(data, pattern, false);
}

TagSearch SearchDataBackward(ByteView data, ByteView pattern)
{
    return SearchData(data, pattern, true);
}

TagSearch SearchData(ByteView data, ByteView pattern, bool backward)
{
    const uint32_t windows = pattern.empty() ? 0 : SizeOf(data) / kWindow + 1;
    for (uint32_t n = 0; n < windows; ++n) {
        const uint32_t start = (backward ? windows - 1 - n : n) * kWindow;
        if (const TagSearch match = SearchWindow(data, start, pattern, backward))
            return match;
    }
    return std::nullopt;
}

TagSearch FindBvdtSig(ByteView data)
{
    return FindLast(data, "$BVDT");
}

bool StartsWithBvdtSig(ByteView data)
{
    constexpr HiddenTag kTag("$BVDT");
    return HasTag(data, 0, kTag.Text());
}

TagSearch FindOpLabelSig(ByteView data)
{
    return FindLast(data, "$OPLABEL=");
}

TagSearch FindEndOfBvdtSig(ByteView data)
{
    return FindFirst(data, "$ENDOFBVDT");
}

TagSearch FindProdExSig(ByteView data)
{
    return FindFirst(data, "$PRODEX");
}

TagSearch FindMscVerSig(ByteView data)
{
    return FindFirst(data, "$_MSC_VER=");
}

TagSearch FindVerExSig(ByteView data)
{
    return FindFirst(data, "$VEREX");
}

TagSearch FindCcbVexSig(ByteView data)
{
    return FindFirst(data, "$CCBVEX");
}

TagSearch FindRDateSig(ByteView data)
{
    return FindFirst(data, "$RDATE");
}

TagSearch FindKovraSig(ByteView data)
{
    return FindFirst(data, "$KOVRA");
}

bool EndsInPartOfKovraSig(ByteView data)
{
    constexpr HiddenTag kTag("$KOVRA");
    const std::string tag = kTag.Text();
    for (size_t length = std::min(data.size(), tag.size() - 1); length > 0; --length) {
        if (std::ranges::equal(data.last(length), AsBytes(tag).first(length)))
            return true;
    }
    return false;
}

TagSearch FindPtaSig(ByteView data)
{
    return FindFirst(data, "pTA$");
}

TagSearch FindEfiDrvSig(ByteView data)
{
    return FindFirst(data, "I#EFI#DRV_");
}

TagSearch FindPfatHeaderSig(ByteView data)
{
    return FindFirst(data, "$PFATHDR");
}

TagSearch FindPfatCertificateSig(ByteView data)
{
    return FindFirst(data, "$PFATCER");
}

TagSearch FindRomPackSig(ByteView data)
{
    return FindFirst(data, "$ROM_PACK");
}

TagSearch FindIniPackSig(ByteView data)
{
    return FindFirst(data, "$INI_PACK");
}

TagSearch FindMsgPackSig(ByteView data)
{
    return FindFirst(data, "$MSG_PACK");
}

TagSearch FindExtPackSig(ByteView data)
{
    return FindFirst(data, "$EXT_PACK");
}

TagSearch FindRomPackNSig(ByteView data, uint8_t index)
{
    if (index == 0)
        return FindRomPackSig(data);
    return SearchDataForward(data, AsBytes(HiddenTag("$ROM_P").Text() + Format("%02u_", index)));
}
