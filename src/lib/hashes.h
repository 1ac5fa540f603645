// Complement checksums and a 64-bit string hash. None of them is cryptographic.
#pragma once

#include "lib/bytes.h"
#include "lib/guid.h"

// The value that brings the sum to 0.
uint8_t CalcChecksum8(ByteView bytes);
uint16_t CalcChecksum16(std::span<const uint16_t> words);

uint64_t HashString64(std::string_view text, uint64_t seed);

inline constexpr uint64_t kHashOutOfMemory = 0x80000009;
// The hash of the GUID's text followed by the name, or kHashOutOfMemory.
uint64_t HashGuidAndName(std::string_view name, const Guid& guid);
