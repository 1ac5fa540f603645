// Small routines over 8-bit text.
#include "lib/text.h"

#include <algorithm>
#include <cstdio>

namespace {

char UpperCase(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char LowerCase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string text = FormatV(format, arguments);
    va_end(arguments);
    return text;
}

std::string FormatV(const char* format, va_list arguments)
{
    va_list measured;
    va_copy(measured, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measured);
    va_end(measured);

    std::string text(static_cast<size_t>(std::max(length, 0)), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    return text;
}

std::string ToUpper(std::string_view text)
{
    std::string result(text);
    std::ranges::transform(result, result.begin(), UpperCase);
    return result;
}

std::string ToLowerCopy(std::string_view text)
{
    std::string result(text);
    std::ranges::transform(result, result.begin(), LowerCase);
    return result;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, {}, UpperCase, UpperCase);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return EqualNoCase(text.substr(0, prefix.size()), prefix);
}

std::vector<std::string_view> SplitTokens(std::string_view text, std::string_view delimiters)
{
    std::vector<std::string_view> tokens;
    for (auto token = TakeToken(text, delimiters); !token.empty();
         token = TakeToken(text, delimiters))
        tokens.push_back(token);
    return tokens;
}

std::string_view TakeToken(std::string_view& text, std::string_view delimiters)
{
    text.remove_prefix(std::min(text.find_first_not_of(delimiters), text.size()));
    const std::string_view token = text.substr(0, text.find_first_of(delimiters));
    text.remove_prefix(std::min(token.size() + 1, text.size()));
    return token;
}
