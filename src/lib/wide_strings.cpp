// Strings of 16-bit units, and their conversion to and from 8-bit text.
#include "lib/wide_strings.h"

#include "lib/runtime.h"
#include "lib/strings.h"

#include <algorithm>
#include <string>

namespace {

constexpr char16_t kLastAscii = 0x7F;
constexpr char kDefaultSubstitute = '?';

char16_t SameUnit(char16_t unit)
{
    return unit;
}

char LowByte(char16_t unit)
{
    return static_cast<char>(unit);
}

char16_t SignExtended(char c)
{
    return static_cast<char16_t>(static_cast<int8_t>(c));
}

char16_t ZeroExtended(char c)
{
    return static_cast<uint8_t>(c);
}

// Gives the address of the terminator that it adds.
template <typename From, typename To, typename Rule>
To* Convert(const From* source, size_t count, To* destination, Rule rule)
{
    To* end = std::transform(source, source + count, destination, rule);
    *end = 0;
    return end;
}

template <typename From, typename To>
To* ConvertToNew(const From* source, To (*rule)(From))
{
    if (source == nullptr)
        return nullptr;
    const size_t length = std::char_traits<From>::length(source);
    To* copy = LibNewArray<To>(length + 1);
    if (copy != nullptr)
        Convert(source, length, copy, rule);
    return copy;
}

} // namespace

size_t WideStrLen(const char16_t* text)
{
    return text == nullptr ? 0 : std::char_traits<char16_t>::length(text);
}

int WideStrCmp(const char16_t* a, const char16_t* b)
{
    if (a == b)
        return 0;
    if (a == nullptr || b == nullptr)
        return a == nullptr ? -1 : 1;
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return int{*a} - int{*b};
}

char16_t* WideStrCpy(char16_t* destination, const char16_t* source)
{
    Convert(source, WideStrLen(source), destination, SameUnit);
    return destination;
}

char16_t* WideStrDup(const char16_t* text)
{
    return ConvertToNew(text, SameUnit);
}

const char16_t* WideMultiStrSkip(const char16_t* strings, uint8_t count)
{
    return MultiStrSkip(strings, count);
}

bool IsWideStrSingleBlank(const char16_t* text)
{
    return WideStrCmp(text, u" ") == 0;
}

size_t WideToAsciiN(const char16_t* source, size_t count, char* destination)
{
    return WideToAsciiNSubst(source, count, destination, kDefaultSubstitute);
}

size_t WideToAsciiNSubst(const char16_t* source, size_t count, char* destination, char substitute)
{
    if (source == nullptr) {
        *destination = '\0';
        return 0;
    }
    const char other = substitute == '\0' ? kDefaultSubstitute : substitute;
    Convert(source, count, destination,
            [other](char16_t unit) { return unit <= kLastAscii ? LowByte(unit) : other; });
    return count + 1;
}

char* WideToAsciiTrunc(const char16_t* source, char* destination)
{
    if (source == nullptr || destination == nullptr)
        return nullptr;
    Convert(source, WideStrLen(source), destination, LowByte);
    return destination;
}

char* WideToAsciiDup(const char16_t* source)
{
    return ConvertToNew(source, LowByte);
}

char* WideToAsciiDupLen(const char16_t* source, size_t& size)
{
    char* copy = WideToAsciiDup(source);
    size = copy == nullptr ? 0 : WideStrLen(source) + 1;
    return copy;
}

size_t AsciiToWideN(const char* source, size_t count, char16_t* destination)
{
    if (source == nullptr || destination == nullptr)
        return 0;
    Convert(source, count, destination, SignExtended);
    return count + 1;
}

char16_t* AsciiToWideCopy(const char* source, char16_t* destination)
{
    if (source == nullptr || destination == nullptr)
        return nullptr;
    return Convert(source, LibStrLen(source), destination, SignExtended);
}

char16_t* AsciiToWideDupSigned(const char* source)
{
    return ConvertToNew(source, SignExtended);
}

char16_t* AsciiToWideDup(const char* source)
{
    return ConvertToNew(source, ZeroExtended);
}
