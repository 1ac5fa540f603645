// Numbers from hexadecimal and decimal text.
#include "lib/numbers.h"

#include "lib/hex_text.h"
#include "lib/runtime.h"
#include "lib/text.h"

#include <algorithm>
#include <type_traits>

namespace {

// Turns text into numbers, strictly or loosely. The strict functions report a ParseResult and
// share ReadDigits, which stops at the first character it cannot use. Of the loose ones, some
// ignore that result and keep the digits read so far, while others run over the whole text without
// any check.
constexpr int kDecimal = 10;
constexpr int kHexadecimal = 16;

std::string_view SkipBlanks(std::string_view text)
{
    // For text of nothing but blanks the search gives npos, which min turns into the size, so that
    // substr returns an empty view instead of throwing.
    return text.substr(std::min(text.find_first_not_of(' '), text.size()));
}

std::string_view OrEmpty(const char* text)
{
    return text == nullptr ? "" : text;
}

// False at the first character that is no digit, or that would overflow a 64-bit value.
template <typename Number>
bool ReadDigits(std::string_view text, int base, Number& value)
{
    value = 0;
    for (const char c : text) {
        int digit = 0;
        if (!HexDigitValue(c, digit) || digit >= base)
            return false;
        if constexpr (std::is_same_v<Number, uint64_t>) {
            // Tested before multiplying, as the product could wrap unnoticed. In decimal,
            // 1844674407370955161 may still take a 5, which makes UINT64_MAX, but not a 6. A
            // 32-bit value skips this and keeps the low 32 bits.
            if (value > (UINT64_MAX - digit) / base)
                return false;
        }
        value = value * base + digit;
    }
    return true;
}

template <typename Number>
ParseResult ParseHex(std::string_view text, Number& value)
{
    text = SkipBlanks(text);
    return !text.empty() && ReadDigits(text, kHexadecimal, value) ? PARSE_OK : PARSE_BAD_HEX;
}

template <typename Number>
ParseResult ParseDecimal(const char* text, Number& value)
{
    // Unlike in ParseHex, blank text passes and gives 0.
    return text != nullptr && ReadDigits(SkipBlanks(text), kDecimal, value) ? PARSE_OK
                                                                            : PARSE_BAD_DECIMAL;
}

template <typename Number>
ParseResult ParseAnyForm(const char* text, Number& value)
{
    const std::string_view number = SkipBlanks(OrEmpty(text));
    if (number.empty())
        return PARSE_BAD_HEX;
    if (number.starts_with("0x"))
        return ParseHex(number.substr(2), value);
    // So "0x10" and "10h" are 16 and "10" is 10, while "1f" has no mark of either kind and fails
    // as decimal. back() needs the check for empty text above.
    if (LibToLower(number.back()) == 'h')
        return ParseHex(number.substr(0, number.size() - 1), value);
    return ParseDecimal(text, value);
}

} // namespace

ParseResult HexToU32(const char* text, uint32_t& value)
{
    return ParseHex(OrEmpty(text), value);
}

ParseResult HexToU64(const char* text, uint64_t& value)
{
    return ParseHex(OrEmpty(text), value);
}

ParseResult DecimalToU32(const char* text, uint32_t& value)
{
    return ParseDecimal(text, value);
}

ParseResult DecimalToU64(const char* text, uint64_t& value)
{
    return ParseDecimal(text, value);
}

ParseResult ParseU32(const char* text, uint32_t& value)
{
    return ParseAnyForm(text, value);
}

ParseResult ParseU64(const char* text, uint64_t& value)
{
    return ParseAnyForm(text, value);
}

uint64_t HexTextToU64(std::string_view text)
{
    uint64_t value = 0;
    for (const char c : text) {
        int digit = 0;
        HexDigitValue(c, digit);
        // Beyond 16 digits the first ones are shifted out and the last 16 remain.
        value = value * kHexadecimal + digit;
    }
    return value;
}

uint32_t HexTextToU32N(std::string_view text)
{
    return static_cast<uint32_t>(HexTextToU64(text));
}

uint32_t HexToU32Loose(std::string_view text)
{
    uint32_t value = 0;
    // Keeps what comes before the first bad character: "1Fz" gives 1Fh, but "0x1F" gives 0.
    ReadDigits(SkipBlanks(text), kHexadecimal, value);
    return value;
}

int32_t DecimalTextToInt(std::string_view text)
{
    const bool negative = text.starts_with('-');
    uint32_t value = 0;
    ReadDigits(text.substr(negative ? 1 : 0), kDecimal, value);
    // Negated while unsigned, so that "-2147483648" works without signed overflow.
    return static_cast<int32_t>(negative ? 0 - value : value);
}

uint32_t DottedQuadToU32(std::string_view text)
{
    uint32_t value = 0;
    for (size_t i = 0; i < sizeof value; ++i) {
        const std::string field(TakeToken(text, "."));
        value = value << 8 | static_cast<uint8_t>(LibAtoi(field.c_str()));
    }
    return value;
}
