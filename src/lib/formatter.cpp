// A printf-style formatter that never writes past its buffer.
#include "lib/formatter.h"

#include "lib/arithmetic.h"
#include "lib/runtime.h"
#include "lib/strings.h"
#include "lib/text.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

namespace {

constexpr std::string_view kLowerDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kUpperDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int kOctal = 8;
constexpr int kDecimal = 10;
constexpr int kHexadecimal = 16;
constexpr int kAddressDigits = 8;
constexpr int kDefaultFractionDigits = 6;
constexpr int kMaxFractionDigits = 16;

// Drops whatever does not fit.
struct Output {
    char* position;
    size_t room;

    void Put(std::string_view text)
    {
        const size_t count = text.copy(position, room);
        position += count;
        room -= count;
    }

    // A count below 0 puts nothing.
    void Fill(char c, int64_t count)
    {
        const auto fitting =
            static_cast<size_t>(std::min<uint64_t>(std::max<int64_t>(count, 0), room));
        position = std::fill_n(position, fitting, c);
        room -= fitting;
    }
};

enum class Length { Plain, Short, Long, LongLong };

// What stands between a '%' and its conversion character.
struct Modifiers {
    unsigned flags = 0;
    std::optional<int> width;
    std::optional<int> precision;
    Length length = Length::Plain;
};

unsigned FlagOf(char c)
{
    switch (c) {
    case ' ':
        return NUMBER_BLANK;
    case '#':
        return NUMBER_ALTERNATE;
    case '+':
        return NUMBER_PLUS;
    case '-':
        return NUMBER_LEFT;
    case '0':
        return NUMBER_ZERO_PAD;
    default:
        return 0;
    }
}

bool Take(const char*& format, char c)
{
    if (*format != c)
        return false;
    ++format;
    return true;
}

std::optional<int> ReadCount(const char*& format, va_list& arguments)
{
    if (LibIsDigit(*format))
        return ReadDecimalField(format);
    if (Take(format, '*'))
        return va_arg(arguments, int);
    return std::nullopt;
}

Length ReadLength(const char*& format)
{
    const char letter = *format;
    if (letter != 'h' && letter != 'l' && letter != 'L')
        return Length::Plain;
    ++format;
    const bool doubled = Take(format, 'l');
    if (letter == 'l')
        return doubled ? Length::LongLong : Length::Long;
    return letter == 'h' ? Length::Short : Length::Plain;
}

Modifiers ReadModifiers(const char*& format, va_list& arguments)
{
    Modifiers modifiers;
    while (FlagOf(*format) != 0)
        modifiers.flags |= FlagOf(*format++);

    modifiers.width = ReadCount(format, arguments);
    if (modifiers.width && *modifiers.width < 0) {
        modifiers.flags |= NUMBER_LEFT;
        modifiers.width = AbsInt(*modifiers.width);
    }
    if (Take(format, '.'))
        modifiers.precision = ReadCount(format, arguments).value_or(-1);
    modifiers.length = ReadLength(format);
    return modifiers;
}

uint64_t TakeInteger(va_list& arguments, Length length, bool isSigned)
{
    if (length == Length::LongLong)
        return va_arg(arguments, unsigned long long);
    const uint32_t value = length == Length::Long
                               ? static_cast<uint32_t>(va_arg(arguments, unsigned long))
                               : va_arg(arguments, unsigned);
    if (length == Length::Short)
        return isSigned ? int64_t{static_cast<int16_t>(value)} : static_cast<uint16_t>(value);
    return isSigned ? int64_t{static_cast<int32_t>(value)} : value;
}

std::string_view SignOf(bool negative, unsigned flags)
{
    if (negative)
        return "-";
    if (flags & NUMBER_PLUS)
        return "+";
    return flags & NUMBER_BLANK ? " " : "";
}

std::string_view AlternatePrefix(int base, unsigned flags)
{
    if (base == kHexadecimal)
        return flags & NUMBER_UPPER_CASE ? "0X" : "0x";
    return base == kOctal ? "0" : "";
}

std::string DigitsOf(uint64_t value, int base, unsigned flags)
{
    const std::string_view table = flags & NUMBER_UPPER_CASE ? kUpperDigits : kLowerDigits;
    std::string digits;
    do {
        digits.insert(digits.begin(), table[static_cast<size_t>(value % base)]);
        value /= base;
    } while (value != 0);
    return digits;
}

void PutNumber(Output& out, uint64_t value, int base, const Modifiers& modifiers)
{
    const unsigned flags = modifiers.flags;
    const bool negative = (flags & NUMBER_SIGNED) && static_cast<int64_t>(value) < 0;
    std::string head(flags & NUMBER_SIGNED ? SignOf(negative, flags) : "");
    if (flags & NUMBER_ALTERNATE)
        head += AlternatePrefix(base, flags);

    const std::string digits = DigitsOf(negative ? 0 - value : value, base, flags);
    const int64_t zeros =
        std::max<int64_t>(int64_t{modifiers.precision.value_or(0)} - std::ssize(digits), 0);
    const int64_t padding =
        modifiers.width.value_or(0) - (std::ssize(head) + zeros + std::ssize(digits));
    const bool padAfter = flags & NUMBER_LEFT;
    const bool padWithZeros = !padAfter && (flags & NUMBER_ZERO_PAD);

    out.Fill(' ', padAfter || padWithZeros ? 0 : padding);
    out.Put(head);
    out.Fill('0', padWithZeros ? padding : 0);
    out.Fill('0', zeros);
    out.Put(digits);
    out.Fill(' ', padAfter ? padding : 0);
}

void PutInteger(Output& out, va_list& arguments, int base, unsigned moreFlags, Modifiers modifiers)
{
    modifiers.flags |= moreFlags;
    PutNumber(out, TakeInteger(arguments, modifiers.length, moreFlags & NUMBER_SIGNED), base,
              modifiers);
}

void PutAddress(Output& out, const void* address, Modifiers modifiers)
{
    if (!modifiers.width) {
        modifiers.width = kAddressDigits;
        modifiers.flags |= NUMBER_ZERO_PAD;
    }
    PutNumber(out, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)), kHexadecimal,
              modifiers);
}

void PutPadded(Output& out, std::string_view text, const Modifiers& modifiers)
{
    const int64_t padding = int64_t{modifiers.width.value_or(0)} - std::ssize(text);
    const bool padAfter = modifiers.flags & NUMBER_LEFT;
    out.Fill(' ', padAfter ? 0 : padding);
    out.Put(text);
    out.Fill(' ', padAfter ? padding : 0);
}

void PutString(Output& out, const char* text, const Modifiers& modifiers)
{
    if (text == nullptr)
        text = "(null)";
    const size_t limit = modifiers.precision ? std::max(*modifiers.precision, 0) : SIZE_MAX;
    PutPadded(out, {text, StrLenBounded(text, limit)}, modifiers);
}

void PutFixedPoint(Output& out, double value, const Modifiers& modifiers)
{
    const int asked = modifiers.precision.value_or(-1);
    const int digits = asked < 0 ? kDefaultFractionDigits : std::min(asked, kMaxFractionDigits);
    if (std::isfinite(value))
        out.Put(SignOf(value < 0, modifiers.flags));
    out.Put(Format("%.*f", digits, std::fabs(value)));
}

template <typename Number>
void StoreAs(va_list& arguments, ptrdiff_t count)
{
    *va_arg(arguments, Number*) = static_cast<Number>(count);
}

void StoreCount(va_list& arguments, Length length, ptrdiff_t count)
{
    if (length == Length::LongLong)
        StoreAs<long long>(arguments, count);
    else if (length == Length::Short)
        StoreAs<short>(arguments, count);
    else
        StoreAs<int>(arguments, count);
}

void PutConversion(Output& out, char conversion, const Modifiers& modifiers, va_list& arguments)
{
    switch (conversion) {
    case 'c':
        return PutPadded(out, std::string(1, static_cast<char>(va_arg(arguments, int))), modifiers);
    case 's':
        return PutString(out, va_arg(arguments, const char*), modifiers);
    case 'd':
    case 'i':
        return PutInteger(out, arguments, kDecimal, NUMBER_SIGNED, modifiers);
    case 'u':
        return PutInteger(out, arguments, kDecimal, 0, modifiers);
    case 'o':
        return PutInteger(out, arguments, kOctal, 0, modifiers);
    case 'x':
        return PutInteger(out, arguments, kHexadecimal, 0, modifiers);
    case 'X':
        return PutInteger(out, arguments, kHexadecimal, NUMBER_UPPER_CASE, modifiers);
    case 'p':
        return PutAddress(out, va_arg(arguments, const void*), modifiers);
    case 'f':
        return PutFixedPoint(out, va_arg(arguments, double), modifiers);
    case '%':
    case '\0':
        return out.Put("%");
    default:
        return out.Put(std::string{'%', conversion});
    }
}

} // namespace

int Format(std::span<char> buffer, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int count = FormatV(buffer, format, arguments);
    va_end(arguments);
    return count;
}

int FormatV(std::span<char> buffer, const char* format, va_list arguments)
{
    if (buffer.empty())
        return 0;
    // A va_list parameter may have decayed to a pointer; only a copy can be passed by reference.
    va_list remaining;
    va_copy(remaining, arguments);

    Output out{buffer.data(), buffer.size() - 1};
    while (*format != '\0' && out.room > 0) {
        if (!Take(format, '%')) {
            out.Fill(*format++, 1);
            continue;
        }
        const Modifiers modifiers = ReadModifiers(format, remaining);
        const char conversion = *format != '\0' ? *format++ : '\0';
        if (conversion == 'n')
            StoreCount(remaining, modifiers.length, out.position - buffer.data());
        else
            PutConversion(out, conversion, modifiers, remaining);
    }
    va_end(remaining);
    *out.position = '\0';
    return static_cast<int>(out.position - buffer.data());
}

char* FormatNumber(char* out, uint64_t value, int base, int width, int precision, unsigned flags,
                   size_t& room)
{
    if (base < 2 || base > std::ssize(kLowerDigits))
        return nullptr;
    Output output{out, room};
    PutNumber(output, value, base, {flags, width, precision});
    room = output.room;
    return output.position;
}

int ReadDecimalField(const char*& text)
{
    unsigned value = 0;
    while (LibIsDigit(*text))
        value = value * kDecimal + (*text++ - '0');
    return static_cast<int>(value);
}
