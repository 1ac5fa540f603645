// Searching, splitting and tidying NUL-terminated 8-bit strings.
//
// A new string is the caller's, to release with LibFree; it is null when memory runs out.
// A destination must have room for the whole result.
#pragma once

#include <cstddef>
#include <cstdint>

// -1 when absent. Bytes compare as signed values.
int StrIndexOfChar(int character, const char* text);
// The last occurrence, or null. An empty needle matches at the terminator.
const char* StrRStr(const char* haystack, const char* needle);
// The next non-empty token; a null text resumes the scan. There is one scan at a time.
char* StrTokChar(char* text, char delimiter);
// The second and third text may be null.
char* StrConcat3(char* destination, const char* first, const char* second, const char* third);
// A new string with the replacement in place of each such character.
char* StrReplaceChar(const char* text, int character, const char* replacement);
bool HasUpperOrSpace(const char* text);

// Copies at most size - 1 characters and a terminator.
char* StrCopyBounded(char* destination, const char* source, size_t size);
size_t StrLenBounded(const char* text, size_t maximum);

// String number `count` of strings that are stored back to back.
template <typename Char>
const Char* MultiStrSkip(const Char* strings, uint8_t count)
{
    while (count > 0) {
        if (*strings++ == 0)
            --count;
    }
    return strings;
}

// These work in place and ignore a null text.

void TrimBlanks(char* text);
// Removes one punctuation character from the end, with the blanks before it.
void TrimTrailingPunct(char* text);
// Drops a '?' that stands beside a blank, turns any other into a blank, and trims the text.
void TidyQuestionMarks(char* text);
// Upper case becomes lower case, white space becomes '_'.
void StrToLowerUnderscore(char* text);
