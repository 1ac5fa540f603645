// The SMBIOS area of a flash image.
#include "update/image/smbios_area.h"

#include "update/flash/ranges.h"

#include <algorithm>

namespace {

constexpr std::string_view kAreaTag = "$DMI";
constexpr uint32_t kTagSize = kSmbiosTagSize; // and its alignment
constexpr uint32_t kEndMarkSize = 1;

namespace Record {
constexpr uint32_t kType = 0;
constexpr uint32_t kPreserveMark = 2;
constexpr uint32_t kLength = 3;
constexpr uint32_t kHeadSize = 5;
constexpr uint8_t kEndType = 0xFF;
constexpr uint8_t kPreserve = 0xFF;
} // namespace Record

SmbiosArea ReadArea(ByteView image, uint32_t start)
{
    // One byte more than can be saved: the end mark.
    const ByteView room = Clip(image, start, kMaxSmbiosArea + 1);
    for (uint32_t offset = 0; offset < room.size();) {
        if (ReadU8(room, offset + Record::kType) == Record::kEndType)
            return {start, ByteVector(room.data(), room.data() + offset), true};
        const uint32_t length = ReadU16(room, offset + Record::kLength);
        if (length < Record::kHeadSize)
            break;
        offset += length;
    }
    return {start, {}, false};
}

} // namespace

std::optional<SmbiosArea> FindSmbiosArea(ByteView image)
{
    for (uint32_t offset = 0; Holds(image, offset, kTagSize + 1); offset += kTagSize) {
        if (HasTag(image, offset, kAreaTag))
            return ReadArea(image, offset + kTagSize);
    }
    return std::nullopt;
}

ByteVector SelectSmbiosRecords(ByteView records, const std::array<bool, 256>& types)
{
    ByteVector selected;
    while (ReadU16(records, Record::kLength) != 0) {
        const ByteView record = Clip(records, 0, ReadU16(records, Record::kLength));
        if (types[ReadU8(record, Record::kType)] &&
            ReadU8(record, Record::kPreserveMark) == Record::kPreserve)
            Append(selected, record);
        records = records.subspan(record.size());
    }
    return selected;
}

SmbiosPlace CheckSmbiosPlace(ByteView image, uint32_t start, uint32_t size)
{
    if (start >= kTagSize && HasTag(image, start - kTagSize, kAreaTag))
        return SmbiosPlace::OwnArea;
    const uint64_t room = uint64_t{kTagSize} + size + kEndMarkSize;
    const bool erased = start >= kTagSize && Holds(image, start - kTagSize, room) &&
                        AllErased(Clip(image, start - kTagSize, room));
    return erased ? SmbiosPlace::Erased : SmbiosPlace::Taken;
}

ByteVector WithSmbiosTag(ByteView records)
{
    ByteVector area;
    Append(area, AsBytes(kAreaTag));
    Append(area, records);
    return area;
}
