// The SMBIOS area of a flash image: the tag "$DMI", and records up to an end mark.
#pragma once

#include "lib/bytes.h"

#include <array>

inline constexpr uint32_t kMaxSmbiosArea = 4096;

struct SmbiosArea {
    uint32_t start; // the offset of the first record
    ByteVector records;
    bool complete; // false when the records are damaged or too many to save
};

// Nothing for an image without the tag.
std::optional<SmbiosArea> FindSmbiosArea(ByteView image);
// The records of the chosen types that are marked as ones to carry over, back to back.
ByteVector SelectSmbiosRecords(ByteView records, const std::array<bool, 256>& types);
inline constexpr uint32_t kSmbiosTagSize = 4;

enum class SmbiosPlace { OwnArea, Erased, Taken };
// What an image holds where records of that size go: its own area; erased bytes with room for the
// tag before them and the end mark behind; or other data.
SmbiosPlace CheckSmbiosPlace(ByteView image, uint32_t start, uint32_t size);
// The tag, then the records: an area for an erased place, whose end mark the erased bytes give.
ByteVector WithSmbiosTag(ByteView records);
