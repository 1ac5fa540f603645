// DES (FIPS 46), two-key triple DES, a CBC-MAC, and the checks that go with DES keys.
#pragma once

#include "lib/bytes.h"

inline constexpr size_t kDesBlockSize = 8;

// A block or a key. An output may be the same memory as an input.
using DesInput = std::span<const uint8_t, kDesBlockSize>;
using DesOutput = std::span<uint8_t, kDesBlockSize>;
using TripleDesKey = std::span<const uint8_t, 2 * kDesBlockSize>;

// Any value other than DES_ENCRYPT decrypts.
enum DesMode : int { DES_DECRYPT = 0, DES_ENCRYPT = 1 };

void DesCryptBlock(DesMode mode, DesInput key, DesInput input, DesOutput output);
// Encrypt, decrypt, encrypt, with the first half of the key, the second, and the first again.
void TripleDesCryptBlock(DesMode mode, TripleDesKey key, DesInput input, DesOutput output);
// False, with the output untouched, unless the data is whole blocks.
bool DesCbcMac(DesInput key, DesInput initialValue, ByteView data, DesOutput output);

bool HasOddParity(uint8_t byte);

// A key of 8 bytes, or null: that is neither weak nor of odd parity, and is left alone.

// Weak or semi-weak, in its odd-parity form.
bool IsDesWeakKey(const uint8_t* key);
bool IsDesKeyParityOdd(const uint8_t* key);
void SetDesKeyParity(uint8_t* key);
