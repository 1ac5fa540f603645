// What the PCX decoder refuses, and where its runs end.
#include "decode.h"

#include <gtest/gtest.h>

namespace {

// 3 x 2 pixels in lines of 4 bytes. Palette entry n has the blue n.
ByteVector PcxFile(std::string_view lines)
{
    // The corners are inclusive: 0 to 2 and 0 to 1 make 3 x 2 pixels.
    const ByteVector header = Patched(ByteVector(128), 0, "0a050108 0000 0000 0200 0100");
    ByteVector palette(768);
    for (size_t i = 0; i < 256; ++i)
        palette[i * 3 + 2] = i;
    // Byte 65 is the number of planes, and 66 and 67 are the bytes per line, low byte first.
    return Patched(header, 65, "01 0400") + Hex(lines) + palette;
}

TEST(PcxDecoder, Statuses)
{
    const ByteVector good = PcxFile("c401 c402");
    // 895 is one byte less than header and palette need, 128 + 768. 8192 x 8193 pixels of four
    // bytes pass 256 MB by a single row. That file still declares lines of 4 bytes, so its size
    // has to be judged before its line length.
    const std::tuple<const char*, ByteVector, LibStatus> cases[] = {
        {"older version", Patched(good, 1, "03"), LIB_NOT_SUPPORTED},
        {"4 bits", Patched(good, 3, "04"), LIB_NOT_SUPPORTED},
        {"three planes", Fixture("three-planes.pcx"), LIB_NOT_SUPPORTED},
        {"no planes", Patched(good, 65, "00"), LIB_BAD_ARGUMENT},
        {"line shorter than row", Patched(good, 66, "02"), LIB_BAD_ARGUMENT},
        {"minimum above maximum", Patched(good, 4, "09"), LIB_BAD_ARGUMENT},
        {"no room for a palette", ByteVector(good.begin(), good.begin() + 895), LIB_BAD_ARGUMENT},
        {"lines run into the palette", PcxFile("c401 02"), LIB_BAD_ARGUMENT},
        {"run without its index", PcxFile("c401 c4"), LIB_BAD_ARGUMENT},
        {"over 256 MB", Patched(good, 8, "ff1f 0020"), LIB_OUT_OF_MEMORY},
        {"4 GB", Patched(good, 8, "ff7f ff7f"), LIB_NOT_SUPPORTED},
    };
    for (const auto& [what, file, status] : cases)
        EXPECT_EQ(Pcx(file).status, status) << what;
}

// The run of five 2s has room for only three on the first line, and the other two are dropped. c0
// is a run of none and adds nothing. The second line gives three of its four bytes, enough for its
// pixels.
TEST(PcxDecoder, CutsARunAtTheEndOfItsLineAndNeedsNoLastPadding)
{
    EXPECT_EQ(Pcx(PcxFile("01 c502  c009 03 04 05")).pixels,
              (Pixels{{1}, {2}, {2}, {3}, {4}, {5}}));
}

} // namespace
