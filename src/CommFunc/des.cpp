// DES as FIPS 46 describes it, with one bit to a byte: written to be checked, not to be fast.
#include "CommFunc/des.h"

#include <algorithm>
#include <array>
#include <bit>

namespace {

constexpr size_t kRounds = 16;
constexpr size_t kKeyHalfBits = 28;

template <size_t Count>
using Bits = std::array<uint8_t, Count>;
using Block = std::array<uint8_t, kDesBlockSize>;
using HalfBlock = Bits<32>;
using Subkey = Bits<48>;

// The permutations count bits from 1, the top bit of the first byte.
// clang-format off
constexpr uint8_t kInitialPermutation[] = {
    58, 50, 42, 34, 26, 18, 10,  2, 60, 52, 44, 36, 28, 20, 12,  4,
    62, 54, 46, 38, 30, 22, 14,  6, 64, 56, 48, 40, 32, 24, 16,  8,
    57, 49, 41, 33, 25, 17,  9,  1, 59, 51, 43, 35, 27, 19, 11,  3,
    61, 53, 45, 37, 29, 21, 13,  5, 63, 55, 47, 39, 31, 23, 15,  7,
};
constexpr uint8_t kFinalPermutation[] = {
    40,  8, 48, 16, 56, 24, 64, 32, 39,  7, 47, 15, 55, 23, 63, 31,
    38,  6, 46, 14, 54, 22, 62, 30, 37,  5, 45, 13, 53, 21, 61, 29,
    36,  4, 44, 12, 52, 20, 60, 28, 35,  3, 43, 11, 51, 19, 59, 27,
    34,  2, 42, 10, 50, 18, 58, 26, 33,  1, 41,  9, 49, 17, 57, 25,
};
constexpr uint8_t kExpansion[] = {
    32,  1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,
     8,  9, 10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
    16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25,
    24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32,  1,
};
constexpr uint8_t kPermutation[] = {
    16,  7, 20, 21, 29, 12, 28, 17,  1, 15, 23, 26,  5, 18, 31, 10,
     2,  8, 24, 14, 32, 27,  3,  9, 19, 13, 30,  6, 22, 11,  4, 25,
};
constexpr uint8_t kPermutedChoice1[] = {
    57, 49, 41, 33, 25, 17,  9,  1, 58, 50, 42, 34, 26, 18,
    10,  2, 59, 51, 43, 35, 27, 19, 11,  3, 60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15,  7, 62, 54, 46, 38, 30, 22,
    14,  6, 61, 53, 45, 37, 29, 21, 13,  5, 28, 20, 12,  4,
};
constexpr uint8_t kPermutedChoice2[] = {
    14, 17, 11, 24,  1,  5,  3, 28, 15,  6, 21, 10,
    23, 19, 12,  4, 26,  8, 16,  7, 27, 20, 13,  2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32,
};
constexpr uint8_t kSBoxes[8][4][16] = {
    {{14,  4, 13,  1,  2, 15, 11,  8,  3, 10,  6, 12,  5,  9,  0,  7},
     { 0, 15,  7,  4, 14,  2, 13,  1, 10,  6, 12, 11,  9,  5,  3,  8},
     { 4,  1, 14,  8, 13,  6,  2, 11, 15, 12,  9,  7,  3, 10,  5,  0},
     {15, 12,  8,  2,  4,  9,  1,  7,  5, 11,  3, 14, 10,  0,  6, 13}},
    {{15,  1,  8, 14,  6, 11,  3,  4,  9,  7,  2, 13, 12,  0,  5, 10},
     { 3, 13,  4,  7, 15,  2,  8, 14, 12,  0,  1, 10,  6,  9, 11,  5},
     { 0, 14,  7, 11, 10,  4, 13,  1,  5,  8, 12,  6,  9,  3,  2, 15},
     {13,  8, 10,  1,  3, 15,  4,  2, 11,  6,  7, 12,  0,  5, 14,  9}},
    {{10,  0,  9, 14,  6,  3, 15,  5,  1, 13, 12,  7, 11,  4,  2,  8},
     {13,  7,  0,  9,  3,  4,  6, 10,  2,  8,  5, 14, 12, 11, 15,  1},
     {13,  6,  4,  9,  8, 15,  3,  0, 11,  1,  2, 12,  5, 10, 14,  7},
     { 1, 10, 13,  0,  6,  9,  8,  7,  4, 15, 14,  3, 11,  5,  2, 12}},
    {{ 7, 13, 14,  3,  0,  6,  9, 10,  1,  2,  8,  5, 11, 12,  4, 15},
     {13,  8, 11,  5,  6, 15,  0,  3,  4,  7,  2, 12,  1, 10, 14,  9},
     {10,  6,  9,  0, 12, 11,  7, 13, 15,  1,  3, 14,  5,  2,  8,  4},
     { 3, 15,  0,  6, 10,  1, 13,  8,  9,  4,  5, 11, 12,  7,  2, 14}},
    {{ 2, 12,  4,  1,  7, 10, 11,  6,  8,  5,  3, 15, 13,  0, 14,  9},
     {14, 11,  2, 12,  4,  7, 13,  1,  5,  0, 15, 10,  3,  9,  8,  6},
     { 4,  2,  1, 11, 10, 13,  7,  8, 15,  9, 12,  5,  6,  3,  0, 14},
     {11,  8, 12,  7,  1, 14,  2, 13,  6, 15,  0,  9, 10,  4,  5,  3}},
    {{12,  1, 10, 15,  9,  2,  6,  8,  0, 13,  3,  4, 14,  7,  5, 11},
     {10, 15,  4,  2,  7, 12,  9,  5,  6,  1, 13, 14,  0, 11,  3,  8},
     { 9, 14, 15,  5,  2,  8, 12,  3,  7,  0,  4, 10,  1, 13, 11,  6},
     { 4,  3,  2, 12,  9,  5, 15, 10, 11, 14,  1,  7,  6,  0,  8, 13}},
    {{ 4, 11,  2, 14, 15,  0,  8, 13,  3, 12,  9,  7,  5, 10,  6,  1},
     {13,  0, 11,  7,  4,  9,  1, 10, 14,  3,  5, 12,  2, 15,  8,  6},
     { 1,  4, 11, 13, 12,  3,  7, 14, 10, 15,  6,  8,  0,  5,  9,  2},
     { 6, 11, 13,  8,  1,  4, 10,  7,  9,  5,  0, 15, 14,  2,  3, 12}},
    {{13,  2,  8,  4,  6, 15, 11,  1, 10,  9,  3, 14,  5,  0, 12,  7},
     { 1, 15, 13,  8, 10,  3,  7,  4, 12,  5,  6, 11,  0, 14,  9,  2},
     { 7, 11,  4,  1,  9, 12, 14,  2,  0,  6, 10, 13, 15,  3,  5,  8},
     { 2,  1, 14,  7,  4, 10,  8, 13, 15, 12,  9,  0,  3,  5,  6, 11}},
};
// clang-format on
constexpr uint8_t kKeyShifts[kRounds] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// The four weak keys, then the six semi-weak pairs; the first byte on top.
constexpr uint64_t kWeakKeys[] = {
    0x0101010101010101, 0xFEFEFEFEFEFEFEFE, 0x1F1F1F1F0E0E0E0E, 0xE0E0E0E0F1F1F1F1,
    0x01FE01FE01FE01FE, 0xFE01FE01FE01FE01, 0x1FE01FE00EF10EF1, 0xE01FE01FF10EF10E,
    0x01E001E001F101F1, 0xE001E001F101F101, 0x1FFE1FFE0EFE0EFE, 0xFE1FFE1FFE0EFE0E,
    0x011F011F010E010E, 0x1F011F010E010E01, 0xE0FEE0FEF1FEF1FE, 0xFEE0FEE0FEF1FEF1,
};

Bits<64> BytesToBits(DesInput bytes)
{
    Bits<64> bits{};
    for (size_t i = 0; i < bits.size(); ++i)
        bits[i] = bytes[i / 8] >> (7 - i % 8) & 1;
    return bits;
}

void BitsToBytes(const Bits<64>& bits, DesOutput bytes)
{
    std::ranges::fill(bytes, 0);
    for (size_t i = 0; i < bits.size(); ++i)
        bytes[i / 8] |= bits[i] << (7 - i % 8);
}

template <size_t Count>
Bits<Count> Permute(ByteView bits, const uint8_t (&table)[Count])
{
    Bits<Count> result{};
    for (size_t i = 0; i < Count; ++i)
        result[i] = bits[table[i] - 1];
    return result;
}

void XorBytes(ByteSpan target, ByteView other)
{
    for (size_t i = 0; i < target.size(); ++i)
        target[i] ^= other[i];
}

void RotateLeft28(std::span<uint8_t, kKeyHalfBits> half, int count)
{
    std::rotate(half.begin(), half.begin() + count, half.end());
}

std::array<Subkey, kRounds> DesKeySchedule(DesInput key)
{
    Bits<2 * kKeyHalfBits> halves = Permute(BytesToBits(key), kPermutedChoice1);
    std::array<Subkey, kRounds> subkeys{};
    for (size_t round = 0; round < kRounds; ++round) {
        RotateLeft28(std::span(halves).first<kKeyHalfBits>(), kKeyShifts[round]);
        RotateLeft28(std::span(halves).last<kKeyHalfBits>(), kKeyShifts[round]);
        subkeys[round] = Permute(halves, kPermutedChoice2);
    }
    return subkeys;
}

HalfBlock DesRoundFunction(ByteView right, const Subkey& subkey)
{
    Subkey expanded = Permute(right, kExpansion);
    XorBytes(expanded, subkey);

    HalfBlock substituted{};
    for (size_t box = 0; box < std::size(kSBoxes); ++box) {
        const uint8_t* in = &expanded[6 * box];
        const int row = in[0] << 1 | in[5];
        const int column = in[1] << 3 | in[2] << 2 | in[3] << 1 | in[4];
        for (size_t bit = 0; bit < 4; ++bit)
            substituted[4 * box + bit] = kSBoxes[box][row][column] >> (3 - bit) & 1;
    }
    return Permute(substituted, kPermutation);
}

} // namespace

void DesCryptBlock(DesMode mode, DesInput key, DesInput input, DesOutput output)
{
    std::array<Subkey, kRounds> subkeys = DesKeySchedule(key);
    if (mode != DES_ENCRYPT)
        std::ranges::reverse(subkeys);

    Bits<64> bits = Permute(BytesToBits(input), kInitialPermutation);
    const ByteSpan left = ByteSpan(bits).first(bits.size() / 2);
    const ByteSpan right = ByteSpan(bits).last(bits.size() / 2);
    for (size_t round = 0; round < kRounds; ++round) {
        if (round > 0)
            std::ranges::swap_ranges(left, right);
        XorBytes(left, DesRoundFunction(right, subkeys[round]));
    }
    BitsToBytes(Permute(bits, kFinalPermutation), output);
}

void TripleDesCryptBlock(DesMode mode, TripleDesKey key, DesInput input, DesOutput output)
{
    const DesMode opposite = mode == DES_ENCRYPT ? DES_DECRYPT : DES_ENCRYPT;
    Block block{};
    DesCryptBlock(mode, key.first<kDesBlockSize>(), input, block);
    DesCryptBlock(opposite, key.last<kDesBlockSize>(), block, block);
    DesCryptBlock(mode, key.first<kDesBlockSize>(), block, output);
}

bool DesCbcMac(DesInput key, DesInput initialValue, ByteView data, DesOutput output)
{
    if (data.size() % kDesBlockSize != 0)
        return false;
    Block state{};
    std::ranges::copy(initialValue, state.begin());
    for (; !data.empty(); data = data.subspan(kDesBlockSize)) {
        XorBytes(state, data);
        DesCryptBlock(DES_ENCRYPT, key, state, state);
    }
    std::ranges::copy(state, output.begin());
    return true;
}

bool HasOddParity(uint8_t byte)
{
    return std::popcount(byte) % 2 != 0;
}

bool IsDesWeakKey(const uint8_t* key)
{
    if (key == nullptr)
        return false;
    uint64_t value = 0;
    for (size_t i = 0; i < kDesBlockSize; ++i)
        value = value << 8 | key[i];
    return std::ranges::count(kWeakKeys, value) != 0;
}

bool IsDesKeyParityOdd(const uint8_t* key)
{
    return key != nullptr && std::all_of(key, key + kDesBlockSize, HasOddParity);
}

void SetDesKeyParity(uint8_t* key)
{
    for (size_t i = 0; key != nullptr && i < kDesBlockSize; ++i) {
        if (!HasOddParity(key[i]))
            key[i] ^= 1;
    }
}
