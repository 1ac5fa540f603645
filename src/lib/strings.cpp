// Searching, splitting and tidying NUL-terminated 8-bit strings.
#include "lib/strings.h"

#include "lib/runtime.h"

#include <algorithm>
#include <string_view>

namespace {

char* g_pszTokenResume = nullptr;

bool IsByte(char byte, int character)
{
    return static_cast<int8_t>(byte) == character;
}

bool IsPunctuation(char c)
{
    return LibIsPrint(c) && c != ' ' && !LibIsDigit(c) && !LibIsUpper(c) && !LibIsLower(c);
}

// Ends the text after `length` characters less the blanks at their end.
void CutAndTrim(char* text, size_t length, size_t keepAtLeast = 0)
{
    while (length > keepAtLeast && text[length - 1] == ' ')
        --length;
    text[length] = '\0';
}

size_t CountLeadingBlanks(const char* text)
{
    size_t count = 0;
    while (text[count] == ' ')
        ++count;
    return count;
}

} // namespace

int StrIndexOfChar(int character, const char* text)
{
    for (int i = 0; text[i] != '\0'; ++i) {
        if (IsByte(text[i], character))
            return i;
    }
    return -1;
}

const char* StrRStr(const char* haystack, const char* needle)
{
    const size_t at = std::string_view(haystack).rfind(needle);
    return at == std::string_view::npos ? nullptr : haystack + at;
}

char* StrTokChar(char* text, char delimiter)
{
    char* token = text != nullptr ? text : g_pszTokenResume;
    g_pszTokenResume = nullptr;
    if (token == nullptr)
        return nullptr;
    while (*token != '\0' && *token == delimiter)
        ++token;
    if (*token == '\0')
        return nullptr;

    char* end = std::find(token, token + LibStrLen(token), delimiter);
    if (*end != '\0') {
        *end = '\0';
        g_pszTokenResume = end + 1;
    }
    return token;
}

char* StrConcat3(char* destination, const char* first, const char* second, const char* third)
{
    if (destination == nullptr || first == nullptr)
        return nullptr;
    LibMemMove(destination, first, LibStrLen(first) + 1);
    for (const char* more : {second, third}) {
        if (more != nullptr)
            LibStrCat(destination, more);
    }
    return destination;
}

char* StrReplaceChar(const char* text, int character, const char* replacement)
{
    if (text == nullptr || replacement == nullptr)
        return nullptr;
    const auto pieceFor = [&](const char& c) {
        return IsByte(c, character) ? std::string_view(replacement) : std::string_view(&c, 1);
    };

    uint64_t length = 0;
    for (const char& c : std::string_view(text))
        length += pieceFor(c).size();
    char* result =
        length < UINT32_MAX ? LibNewArray<char>(static_cast<size_t>(length) + 1) : nullptr;
    if (result == nullptr)
        return nullptr;

    char* out = result;
    for (const char& c : std::string_view(text))
        out += pieceFor(c).copy(out, std::string_view::npos);
    return result;
}

bool HasUpperOrSpace(const char* text)
{
    return text != nullptr && std::ranges::any_of(std::string_view(text), [](char c) {
               return LibIsUpper(c) || LibIsSpace(c);
           });
}

char* StrCopyBounded(char* destination, const char* source, size_t size)
{
    if (destination == nullptr || size == 0)
        return destination;
    const size_t length = source == nullptr ? 0 : StrLenBounded(source, size - 1);
    std::copy_n(source, length, destination);
    destination[length] = '\0';
    return destination;
}

size_t StrLenBounded(const char* text, size_t maximum)
{
    size_t length = 0;
    while (length < maximum && text[length] != '\0')
        ++length;
    return length;
}

void TrimBlanks(char* text)
{
    if (text == nullptr)
        return;
    const std::string_view rest = text + CountLeadingBlanks(text);
    LibMemMove(text, rest.data(), rest.size());
    CutAndTrim(text, rest.size());
}

void TrimTrailingPunct(char* text)
{
    const size_t length = text == nullptr ? 0 : LibStrLen(text);
    if (length > 0 && IsPunctuation(text[length - 1]))
        CutAndTrim(text, length - 1);
}

void TidyQuestionMarks(char* text)
{
    if (text == nullptr)
        return;
    const size_t start = CountLeadingBlanks(text);
    const size_t end = LibStrLen(text);
    size_t length = 0;
    bool afterBlank = start > 0;
    for (size_t i = start; i < end; ++i) {
        const char c = text[i];
        if (c != '?')
            text[length++] = c;
        else if (!afterBlank && text[i + 1] != ' ')
            text[length++] = ' ';
        afterBlank = c == ' ';
    }
    std::fill(text + length, text + end, '\0');
    CutAndTrim(text, length, 1);
}

void StrToLowerUnderscore(char* text)
{
    for (; text != nullptr && *text != '\0'; ++text)
        *text = LibIsSpace(*text) ? '_' : LibToLower(*text);
}
