// Byte-pattern searches, and one finder for each tag of an image or a package.
#pragma once

#include "lib/bytes.h"

struct TagMatch {
    uint32_t offset; // of the tag's first byte
    uint32_t end;    // of the first byte behind it
};

using TagSearch = std::optional<TagMatch>;

// The first occurrence, or the last.
TagSearch SearchDataForward(ByteView data, ByteView pattern);
TagSearch SearchDataBackward(ByteView data, ByteView pattern);
TagSearch SearchData(ByteView data, ByteView pattern, bool backward);

// These two find the last occurrence, all the others the first.
TagSearch FindBvdtSig(ByteView data);
TagSearch FindOpLabelSig(ByteView data);
// Whether the data begins with the tag that FindBvdtSig looks for.
bool StartsWithBvdtSig(ByteView data);

TagSearch FindEndOfBvdtSig(ByteView data);
TagSearch FindProdExSig(ByteView data);
TagSearch FindMscVerSig(ByteView data);
TagSearch FindVerExSig(ByteView data);
TagSearch FindCcbVexSig(ByteView data);
TagSearch FindRDateSig(ByteView data);
TagSearch FindKovraSig(ByteView data);
// Whether the data ends in the start of that tag, but not the whole of it: a tag cut off there.
bool EndsInPartOfKovraSig(ByteView data);
TagSearch FindPtaSig(ByteView data);
TagSearch FindEfiDrvSig(ByteView data);
TagSearch FindPfatHeaderSig(ByteView data);
TagSearch FindPfatCertificateSig(ByteView data);

inline constexpr uint32_t kPackageTagSize = 9;

TagSearch FindRomPackSig(ByteView data);
TagSearch FindIniPackSig(ByteView data);
TagSearch FindMsgPackSig(ByteView data);
TagSearch FindExtPackSig(ByteView data);
// The record of a package's image 0 to 99.
TagSearch FindRomPackNSig(ByteView data, uint8_t index);
