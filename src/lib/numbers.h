// Numbers from hexadecimal and decimal text.
#pragma once

#include <cstdint>
#include <string_view>

enum ParseResult : int {
    PARSE_OK = 0,
    PARSE_BAD_HEX = -1, // also a null or blank text, where the form is not known to be decimal
    PARSE_BAD_DECIMAL = 1,
};

// Blanks, then digits and nothing else. After a failure the value holds the digits read so far.
// The 64-bit forms refuse a number that does not fit; the 32-bit forms keep its low 32 bits.

ParseResult HexToU32(const char* text, uint32_t& value);
ParseResult HexToU64(const char* text, uint64_t& value);
// A blank text is 0.
ParseResult DecimalToU32(const char* text, uint32_t& value);
ParseResult DecimalToU64(const char* text, uint64_t& value);
// Hexadecimal after "0x" or before a last 'h' or 'H', else decimal.
ParseResult ParseU32(const char* text, uint32_t& value);
ParseResult ParseU64(const char* text, uint64_t& value);

// These never fail.

// Every character is a digit position; a bad one counts as 0.
uint64_t HexTextToU64(std::string_view text);
uint32_t HexTextToU32N(std::string_view text);
// Blanks, then digits up to the first other character.
uint32_t HexToU32Loose(std::string_view text);
// An optional '-', then digits up to the first other character.
int32_t DecimalTextToInt(std::string_view text);
// The low bytes of the first four fields, the first field on top.
uint32_t DottedQuadToU32(std::string_view text);
