// URL coding in place.
#include "lib/url_coding.h"

#include "lib/numbers.h"
#include "lib/runtime.h"
#include "lib/text.h"

namespace {

bool IsUnreserved(char c)
{
    return LibIsUpper(c) || LibIsLower(c) || LibIsDigit(c) || LibStrChr("-_.~", c) != nullptr;
}

} // namespace

int UrlDecodeInPlace(char* text)
{
    int count = 0;
    char* out = text;
    for (const char* in = text; *in != '\0'; ++in) {
        if (*in == '+') {
            *out++ = ' ';
            ++count;
        } else if (*in != '%') {
            *out++ = *in;
        } else if (LibIsXDigit(in[1]) && LibIsXDigit(in[2])) {
            *out++ = static_cast<char>(HexTextToU32N({in + 1, 2}));
            in += 2;
            ++count;
        }
    }
    *out = '\0';
    return count;
}

int UrlEncodeInPlace(char* text)
{
    int count = 0;
    std::string encoded;
    for (const char c : std::string_view(text)) {
        if (IsUnreserved(c)) {
            encoded += c;
        } else {
            encoded += c == ' ' ? "+" : Format("%%%02x", static_cast<uint8_t>(c));
            ++count;
        }
    }
    LibStrCpy(text, encoded.c_str());
    return count;
}
