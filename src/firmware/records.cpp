// The wire records that the wrappers share with the library's own firmware routines.
#include "firmware/records.h"

namespace {

namespace BlockMapPair {
constexpr uint32_t kUnits = 0;
constexpr uint32_t kCount = 2;
constexpr uint32_t kSize = 4;
constexpr uint32_t kUnitSize = 256;
constexpr uint16_t kEndMark = 0xFFFF;
} // namespace BlockMapPair

namespace CompleteLayout {
constexpr std::string_view kTag = "$FINISHI";
constexpr uint32_t kLength = 8;
constexpr uint32_t kMode = 12;
} // namespace CompleteLayout

namespace WholeRomRegion {
constexpr uint32_t kType = 0;
constexpr uint32_t kStart = 1;
constexpr uint32_t kRegionSize = 5;
constexpr uint32_t kAttribute = 9;
constexpr uint8_t kEndMark = 0xFF;
} // namespace WholeRomRegion

constexpr uint8_t kThisToolVersion[] = {0, '1', '6', 'a'};
constexpr uint8_t kNoToolVersion[] = {0xFF, 0xFF, 0xFF, 0xFF};

void BuildVersionRecord(ByteSpan record, ByteView toolVersion)
{
    using namespace ToolVersionRecord;
    WriteTag(record, 0, kTag);
    WriteU8(record, kRevision, kCurrentRevision);
    WriteBytes(record, kToolVersion, toolVersion);
    WriteTag(record, kInterfaceTag, kInterfaceName);
    WriteTag(record, kInterfaceVersion, kInterfaceVersionText);
    WriteU8(record, kEndMark, kEndMarkValue);
}

} // namespace

void BuildToolVersionRecord(ByteSpan destination)
{
    BuildVersionRecord(destination, kThisToolVersion);
}

void BuildLibraryVersionRecord(ByteSpan destination)
{
    BuildVersionRecord(destination, kNoToolVersion);
}

FlashBlockMap ParseBlockMap(ByteView data)
{
    using namespace BlockMapPair;
    FlashBlockMap map;
    for (uint32_t at = 0; Holds(data, at, kSize); at += kSize) {
        const uint16_t units = ReadU16(data, at + kUnits);
        if (units == 0 || units == kEndMark)
            break;
        map.push_back({units * kUnitSize, ReadU16(data, at + kCount)});
    }
    return map;
}

FlashCompleteRecord BuildFlashCompleteRecord(uint8_t mode)
{
    FlashCompleteRecord record{};
    WriteTag(record, 0, CompleteLayout::kTag);
    WriteU32(record, CompleteLayout::kLength, SizeOf(record));
    WriteU8(record, CompleteLayout::kMode, mode);
    return record;
}

std::vector<WholeRomMapEntry> ParseWholeRomRegions(ByteView data)
{
    using namespace WholeRomRegion;
    std::vector<WholeRomMapEntry> regions;
    for (uint32_t at = 0; Holds(data, at, kWholeRomRegionSize); at += kWholeRomRegionSize) {
        const uint8_t type = ReadU8(data, at + kType);
        if (type == kEndMark)
            break;
        regions.push_back({type, ReadU32(data, at + kStart), ReadU32(data, at + kRegionSize),
                           ReadU32(data, at + kAttribute)});
    }
    return regions;
}
