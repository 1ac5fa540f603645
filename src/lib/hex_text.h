// Hexadecimal digits, and bytes as pairs of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Digits of either case. For any other character both give false and leave the value alone.
bool HexDigitValue(char character, int& value);
bool HexCharToNibble(uint8_t& value, char16_t character);

// A new lower-case string, to release with LibFree. The count of bytes must be even and not 0; it
// becomes the size of the string with its terminator, or 0 when the result is null.
char* BytesToHexText(const uint8_t* bytes, uint32_t* count);
// New bytes, to release with LibFree. The count must be the text's length, and even; it becomes
// the number of bytes, or 0 when the result is null. A bad character counts as a zero digit.
uint8_t* HexPairsToBytes(const char* text, uint32_t* count);
// Fills one byte per pair. A bad character is passed over, and an odd last digit is OR-ed into the
// high half of one byte more.
void HexTextToBytes(std::string_view text, uint8_t* destination);
