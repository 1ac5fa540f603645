// Rounding, and unsigned 64-bit arithmetic modulo 2^64. No step or divisor may be 0.
#pragma once

#include <array>
#include <cstdint>

inline constexpr std::array<uint64_t, 12> PowersOfTen = {
    1,         10,         100,         1'000,         10'000,         100'000,
    1'000'000, 10'000'000, 100'000'000, 1'000'000'000, 10'000'000'000, 100'000'000'000};

constexpr uint64_t RoundUpU64(uint64_t value, uint64_t step)
{
    return value % step == 0 ? value : (value / step + 1) * step;
}

constexpr uint64_t RoundUpTo4(uint64_t value)
{
    return RoundUpU64(value, 4);
}

constexpr uint64_t AlignUpU64(uint64_t value, uint64_t step)
{
    return RoundUpU64(value, step);
}

constexpr uint64_t AlignUpTo4(uint64_t value)
{
    return RoundUpTo4(value);
}

constexpr int AbsInt(int value)
{
    return value < 0 ? static_cast<int>(0U - static_cast<unsigned>(value)) : value;
}

constexpr uint64_t U64MulU32(uint64_t a, uint32_t b)
{
    return a * b;
}

constexpr uint64_t U64MulU64(uint64_t a, uint64_t b)
{
    return a * b;
}

constexpr uint64_t U64DivU32(uint64_t a, uint32_t b)
{
    return a / b;
}

constexpr uint64_t U64DivRemU32(uint64_t a, uint32_t b, uint32_t* remainder)
{
    if (remainder != nullptr)
        *remainder = static_cast<uint32_t>(a % b);
    return a / b;
}

constexpr uint64_t U64DivRemU64(uint64_t a, uint64_t b, uint64_t* remainder)
{
    if (remainder != nullptr)
        *remainder = a % b;
    return a / b;
}

constexpr uint64_t U64ShiftRight(uint64_t value, uint32_t bits)
{
    return value >> (bits % 64);
}

constexpr uint64_t U64ShiftLeft(uint64_t value, uint32_t bits)
{
    return value << (bits % 64);
}
