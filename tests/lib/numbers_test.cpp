// Numbers and bytes from text and back, rounding, checksums and hashes.
#include "lib/arithmetic.h"
#include "lib/hashes.h"
#include "lib/hex_text.h"
#include "lib/numbers.h"
#include "lib/owned.h"
#include "lib/variable_status.h"

#include <gtest/gtest.h>

namespace {

// Set before each parse, so a result of 77 means that the parser stored nothing.
constexpr uint32_t kUntouched = 77;

// Number is deduced from the parser, so one helper serves both widths. A result of 0 means the
// whole text was read, 1 that decimal reading stopped early, and -1 a refusal. Null is replaced in
// the messages because it must not be streamed as text.
template <typename Number>
void ExpectParse(ParseResult (*parse)(const char*, Number&), const char* text, int result,
                 uint64_t value)
{
    Number parsed = kUntouched;
    EXPECT_EQ(parse(text, parsed), result) << (text ? text : "null");
    EXPECT_EQ(parsed, value) << (text ? text : "null");
}

// 0x in front or h behind selects hexadecimal, and a leading 0 does not mean octal. A capital X is
// no prefix: "0X1F" is read as decimal and stops after the 0. "0x1Fh" is refused at the h, with 31
// already stored.
TEST(Numbers, TheFormPicksTheParser)
{
    const struct {
        const char* text;
        int result;
        uint32_t value;
    } cases[] = {
        {"0x1F", 0, 31},       {" 1fh", 0, 31},        {"1FH", 0, 31},
        {"031", 0, 31},        {"0X1F", 1, 0},         {"1F", 1, 1},
        {"12 ", 1, 12},        {"0x1Fh", -1, 31},      {"0x", -1, kUntouched},
        {"h", -1, kUntouched}, {"  ", -1, kUntouched}, {nullptr, -1, kUntouched},
    };
    for (const auto& c : cases) {
        ExpectParse(ParseU32, c.text, c.result, c.value);
        ExpectParse(ParseU64, c.text, c.result, c.value);
    }
    // Called directly, the decimal parser takes a blank text as 0, which ParseU32 refuses.
    ExpectParse(DecimalToU32, " ", 0, 0);
}

// On overflow the wide parsers keep the value from before the digit that did not fit: the first 19
// decimal digits, or 16^15 = 2^60 after 16 hex digits. Leading zeros do not count as digits. The
// 32-bit forms wrap and still report 0.
TEST(Numbers, OnlyTheWideFormsRefuseOverflow)
{
    ExpectParse(DecimalToU64, "18446744073709551615", 0, UINT64_MAX);
    ExpectParse(DecimalToU64, "18446744073709551616", 1, UINT64_MAX / 10);
    ExpectParse(DecimalToU32, "4294967296", 0, 0);
    ExpectParse(HexToU64, "0000FFFFFFFFFFFFFFFF", 0, UINT64_MAX);
    ExpectParse(HexToU64, "10000000000000000", -1, 1ULL << 60);
    ExpectParse(HexToU32, "123456789", 0, 0x23456789);
}

// A bad digit may count as 0, as in "1G2", or end the number, as in "00fFg1". In dotted quads an
// empty field is skipped, each number is cut to a byte (300 - 256 = 0x2C), and fields after the
// fourth are ignored.
TEST(Numbers, LenientReaders)
{
    EXPECT_EQ(HexTextToU64("1G2"), 0x102U);
    EXPECT_EQ(HexTextToU32N("abcdef012"), 0xBCDEF012U);
    EXPECT_EQ(HexToU32Loose("  00fFg1"), 0xFFU);
    EXPECT_EQ(DecimalTextToInt("-12"), -12);
    EXPECT_EQ(DecimalTextToInt("5-3"), 5);
    EXPECT_EQ(DecimalTextToInt("-2147483648"), INT32_MIN);
    EXPECT_EQ(DottedQuadToU32("192.168.0.1"), 0xC0A80001U);
    EXPECT_EQ(DottedQuadToU32("1..2"), 0x01020000U);
    EXPECT_EQ(DottedQuadToU32("300.-1.003.004.5.6"), 0x2CFF0304U);
}

// The count goes in as the input's size and comes back as the output's: 2 bytes become 4 digits
// and a terminator, 5 in all. A refusal returns null and sets it to 0. For digits it must also
// equal the text's length, so 2 and 100 fail for "00ff1" as well as the odd 5.
TEST(HexText, TakesEvenCountsOnly)
{
    const uint8_t bytes[] = {0x00, 0xFF, 0x10};
    uint32_t count = 2;
    EXPECT_EQ(Owned(BytesToHexText(bytes, &count)), "00ff");
    EXPECT_EQ(count, 5U);
    count = 3;
    EXPECT_EQ(BytesToHexText(bytes, &count), nullptr);
    EXPECT_EQ(count, 0U);

    count = 6;
    uint8_t* parsed = HexPairsToBytes("00fF10", &count);
    EXPECT_TRUE(SameBytes({parsed, count}, bytes));
    LibFree(parsed);
    for (uint32_t wrong : {2, 5, 100}) {
        EXPECT_EQ(HexPairsToBytes("00ff1", &wrong), nullptr);
        EXPECT_EQ(wrong, 0U);
    }
}

TEST(HexText, BadAndOddDigitsKeepWhatWasThere)
{
    // The 0x11 shows what is kept: x2 gives 0x11 | 0x02 = 0x13, and the lone 8 at the end gives
    // 0x11 | 0x80 = 0x91.
    ByteVector bytes(4, 0x11);
    HexTextToBytes("a2x24x8", bytes.data());
    EXPECT_EQ(bytes, (ByteVector{0xA2, 0x13, 0x40, 0x91}));
    uint8_t nibble = 0;
    // 0x141 would pass as 'A' if it were cut to eight bits.
    EXPECT_FALSE(HexCharToNibble(nibble, 0x141));
}

// Alignment works for 6, which is no power of two, and may carry past 32 bits. A shift by 64
// leaves the value as it was.
TEST(Arithmetic, Boundaries)
{
    EXPECT_EQ(AlignUpTo4(8), 8U);
    EXPECT_EQ(AlignUpU64(0xFFFFFFFF, 6), 0x100000002U);
    EXPECT_EQ(U64ShiftRight(5, 64), 5U);
    EXPECT_EQ(U64ShiftLeft(1, 63), 0x8000000000000000U);
    uint32_t remainder = 0;
    EXPECT_EQ(U64DivRemU32(PowersOfTen.back() + 7, 10, &remainder), 10'000'000'000U);
    EXPECT_EQ(remainder, 7U);
}

// The checksums are what brings the sum to zero: 1 + 2 + 3 = 6 gives 0x100 - 6 = 0xFA. A GUID is
// hashed as its text, with the name straight after it.
TEST(Hashes, KnownValues)
{
    EXPECT_EQ(CalcChecksum8(AsBytes("\1\2\3")), 0xFA);
    const uint16_t words[] = {0x0001, 0xFFFF, 0x0100};
    EXPECT_EQ(CalcChecksum16(words), 0xFF00);
    EXPECT_EQ(HashString64("abc", 0), 0x3DFB7495B9EFDBA1U);
    EXPECT_EQ(HashString64("", 0), 0xC71E44A00638F225U);
    EXPECT_EQ(HashString64("\xE9", 1ULL << 40), 0x79D76D7ECF3F00BEU);
    EXPECT_EQ(HashGuidAndName("db", Guid{0xAB, 1, 2, {3}}),
              HashString64("000000AB-0001-0002-0300-000000000000db", 0));
}

TEST(VariableStatus, UnknownResultsAreFailures)
{
    // The position is the input, so only 1 maps to 0, and 5 lies past the known results.
    const int expected[] = {8, 0, 28, 29, 22, 1};
    for (uint32_t result = 0; result < std::size(expected); ++result)
        EXPECT_EQ(MapVariableStatus(result), expected[result]);
}

} // namespace
