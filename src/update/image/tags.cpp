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

constexpr uint32_t kBackwardWindow = 64 * kKilobyte;

TagSearch FindFirst(ByteView data, HiddenTag tag)
{
    return SearchDataForward(data, AsBytes(tag.Text()));
}

TagSearch FindLast(ByteView data, HiddenTag tag)
{
    return SearchDataBackward(data, AsBytes(tag.Text()));
}

TagSearch SearchFrom(ByteView data, ByteView pattern, uint32_t start)
{
    const size_t found = AsText(data).find(AsText(pattern), start);
    if (found == std::string_view::npos)
        return std::nullopt;
    const auto offset = static_cast<uint32_t>(found);
    return TagMatch{offset, offset + SizeOf(pattern)};
}

} // namespace

TagSearch SearchDataForward(ByteView data, ByteView pattern)
{
    return SearchFrom(data, pattern, 0);
}

// The runtime library searches forward many times faster than backward, so this goes through
// windows from the end and searches each of them forward.
TagSearch SearchDataBackward(ByteView data, ByteView pattern)
{
    TagSearch last;
    for (uint32_t start = SizeOf(data); start > 0 && !last;) {
        const ByteView head = Clip(data, 0, uint64_t{start} + pattern.size() - 1);
        start -= std::min(start, kBackwardWindow);
        for (TagSearch match = SearchFrom(head, pattern, start); match;
             match = SearchFrom(head, pattern, match->offset + 1))
            last = match;
    }
    return last;
}

TagSearch SearchData(ByteView data, ByteView pattern, bool backward)
{
    return backward ? SearchDataBackward(data, pattern) : SearchDataForward(data, pattern);
}

TagSearch FindBvdtSig(ByteView data)
{
    return FindLast(data, "$BVDT");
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
