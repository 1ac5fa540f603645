// Complement checksums and a 64-bit string hash.
#include "lib/hashes.h"

#include "lib/guid_text.h"
#include "lib/runtime.h"

#include <numeric>

namespace {

constexpr uint64_t kSeedMask = 0x638F225;
constexpr uint64_t kMultiplier = 0x9E3779CD;
constexpr int kMixShift = 23;
constexpr int kFinalShift = 37;

template <typename Unit>
Unit Complement(std::span<const Unit> units)
{
    return static_cast<Unit>(0U - std::accumulate(units.begin(), units.end(), 0U));
}

} // namespace

uint8_t CalcChecksum8(ByteView bytes)
{
    return Complement(bytes);
}

uint16_t CalcChecksum16(std::span<const uint16_t> words)
{
    return Complement(words);
}

uint64_t HashString64(std::string_view text, uint64_t seed)
{
    uint64_t hash = seed ^ kSeedMask;
    for (const char c : text) {
        const auto widened = static_cast<uint32_t>(int32_t{static_cast<int8_t>(c)});
        hash += (kMultiplier * widened) ^ (hash >> kMixShift);
    }
    return hash ^ (hash << kFinalShift);
}

uint64_t HashGuidAndName(std::string_view name, const Guid& guid)
{
    char* guidText = GuidToString(&guid);
    if (guidText == nullptr)
        return kHashOutOfMemory;
    const uint64_t hash = HashString64(std::string(guidText).append(name), 0);
    LibFree(guidText);
    return hash;
}
