// The 10-byte region entry.
#include "update/flash/region_map.h"

#include <algorithm>
#include <array>

namespace {

namespace Entry {
constexpr uint32_t kType = 0;
constexpr uint32_t kAddress = 1;
constexpr uint32_t kSize = 5;
constexpr uint32_t kAttribute = 9;
constexpr uint32_t kLength = 10;
} // namespace Entry

constexpr std::array<const char*, kDescriptorRegionCount> kRegionNames = {
    "Descriptor", "BIOS", "ME", "GBE", "Platform Data"};

} // namespace

RegionList ParseRegionList(ByteView data)
{
    RegionList list;
    for (; data.size() >= Entry::kLength; data = data.subspan(Entry::kLength)) {
        if (ReadU8(data, Entry::kType) == REGION_END)
            break;
        list.push_back({ReadU8(data, Entry::kType), ReadU32(data, Entry::kAddress),
                        ReadU32(data, Entry::kSize), ReadU8(data, Entry::kAttribute)});
    }
    return list;
}

// A full table has room for only the type byte of its end mark.
bool HasRegionListEnd(ByteView data)
{
    for (; !data.empty(); data = data.subspan(std::min<size_t>(Entry::kLength, data.size()))) {
        if (ReadU8(data, Entry::kType) == REGION_END)
            return true;
    }
    return false;
}

const char* RegionName(uint8_t type)
{
    if (type < kRegionNames.size())
        return kRegionNames[type];
    return type == REGION_IGNITION_ME ? "Ignition ME" : "Undefined";
}
