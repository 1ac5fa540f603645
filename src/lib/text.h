// Small routines over 8-bit text that travels with its length. Case means ASCII case.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>
#include <vector>

[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...);
[[gnu::format(printf, 1, 0)]] std::string FormatV(const char* format, va_list arguments);

std::string ToUpper(std::string_view text);
std::string ToLowerCopy(std::string_view text);
bool EqualNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// The non-empty pieces between any of the delimiters. They point into the text.
std::vector<std::string_view> SplitTokens(std::string_view text, std::string_view delimiters);
// Takes the next non-empty piece off the front of the text, with the delimiter that ends it.
std::string_view TakeToken(std::string_view& text, std::string_view delimiters);
