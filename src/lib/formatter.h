// A printf-style formatter that never writes past its buffer.
//
// It knows c, s, d, i, u, o, x, X, p, n and f, and prints any other conversion as it stands.
// Integers and addresses have 32 bits on every machine; "ll" gives 64. 'f' takes no width.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <span>

enum NumberFlag : unsigned {
    NUMBER_ZERO_PAD = 1,
    NUMBER_SIGNED = 2,
    NUMBER_PLUS = 4,
    NUMBER_BLANK = 8,
    NUMBER_LEFT = 16,
    NUMBER_ALTERNATE = 32,
    NUMBER_UPPER_CASE = 64,
};

// The text is cut to fit with its terminator. Gives the number of characters that were written.
int Format(std::span<char> buffer, const char* format, ...);
int FormatV(std::span<char> buffer, const char* format, va_list arguments);

// Writes at most `room` characters and no terminator, and takes them off the room. Gives the
// position behind them, or null for a base outside 2 to 36.
char* FormatNumber(char* out, uint64_t value, int base, int width, int precision, unsigned flags,
                   size_t& room);
// Reads the digits at the pointer and moves it past them.
int ReadDecimalField(const char*& text);
