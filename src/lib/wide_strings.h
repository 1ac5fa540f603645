// Strings of 16-bit units, and their conversion to and from 8-bit text, unit by unit.
//
// A new string is the caller's, to release with LibFree; it is null for a null source or when
// memory runs out. A destination must have room for the whole result and its terminator.
#pragma once

#include <cstddef>
#include <cstdint>

// 0 for null.
size_t WideStrLen(const char16_t* text);
// Null sorts first.
int WideStrCmp(const char16_t* a, const char16_t* b);
char16_t* WideStrCpy(char16_t* destination, const char16_t* source);
char16_t* WideStrDup(const char16_t* text);
const char16_t* WideMultiStrSkip(const char16_t* strings, uint8_t count);
bool IsWideStrSingleBlank(const char16_t* text);

// Narrowing with a substitute ('?' by default) for units above 7Fh. Exactly `count` units are
// converted, also past a terminator; the result is count + 1, or 0 for a null source.

size_t WideToAsciiN(const char16_t* source, size_t count, char* destination);
size_t WideToAsciiNSubst(const char16_t* source, size_t count, char* destination, char substitute);

// Narrowing to the low byte of each unit.

char* WideToAsciiTrunc(const char16_t* source, char* destination);
char* WideToAsciiDup(const char16_t* source);
// The size counts the terminator.
char* WideToAsciiDupLen(const char16_t* source, size_t& size);

// Widening with the sign: E9h becomes FFE9h.

// Exactly `count` bytes, also past a terminator; gives count + 1, or 0 for a null argument.
size_t AsciiToWideN(const char* source, size_t count, char16_t* destination);
// Gives the address of the terminator that it wrote.
char16_t* AsciiToWideCopy(const char* source, char16_t* destination);
char16_t* AsciiToWideDupSigned(const char* source);

// Widening without the sign: E9h becomes 00E9h.
char16_t* AsciiToWideDup(const char* source);
