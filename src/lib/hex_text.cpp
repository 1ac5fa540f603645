// Hexadecimal digits, and bytes as pairs of them.
#include "lib/hex_text.h"

#include "lib/runtime.h"

#include <utility>

bool HexDigitValue(char character, int& value)
{
    uint8_t nibble = 0;
    if (!HexCharToNibble(nibble, static_cast<uint8_t>(character)))
        return false;
    value = nibble;
    return true;
}

bool HexCharToNibble(uint8_t& value, char16_t character)
{
    if (character >= u'0' && character <= u'9')
        value = static_cast<uint8_t>(character - u'0');
    else if (character >= u'A' && character <= u'F')
        value = static_cast<uint8_t>(character - u'A' + 10);
    else if (character >= u'a' && character <= u'f')
        value = static_cast<uint8_t>(character - u'a' + 10);
    else
        return false;
    return true;
}

char* BytesToHexText(const uint8_t* bytes, uint32_t* count)
{
    const uint32_t size = count == nullptr ? 0 : std::exchange(*count, 0);
    if (bytes == nullptr || size == 0 || size % 2 != 0 || size > UINT32_MAX / 2)
        return nullptr;
    char* text = LibNewArray<char>(2 * size + 1);
    if (text == nullptr)
        return nullptr;
    for (size_t i = 0; i < size; ++i)
        LibSprintf(text + 2 * i, "%02x", bytes[i]);
    *count = 2 * size + 1;
    return text;
}

uint8_t* HexPairsToBytes(const char* text, uint32_t* count)
{
    if (count == nullptr)
        return nullptr;
    const uint32_t length = std::exchange(*count, 0);
    if (text == nullptr || length % 2 != 0 || LibStrLen(text) != length)
        return nullptr;
    auto* bytes = LibNewArray<uint8_t>(length / 2);
    if (bytes == nullptr)
        return nullptr;
    HexTextToBytes(text, bytes);
    *count = length / 2;
    return bytes;
}

void HexTextToBytes(std::string_view text, uint8_t* destination)
{
    for (size_t i = 0; i < text.size(); ++i) {
        int digit = 0;
        if (!HexDigitValue(text[i], digit))
            continue;
        uint8_t& byte = destination[i / 2];
        if (i % 2 != 0)
            byte |= digit;
        else if (i + 1 == text.size())
            byte |= digit << 4;
        else
            byte = static_cast<uint8_t>(digit << 4);
    }
}
