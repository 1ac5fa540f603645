// The firmware's own reading of secure and HDR images.
#include "sim/firmware/image.h"

namespace sim {
namespace {

constexpr std::string_view kSecureMark =
    "$QTB\x33\x38\xA1\xDD\x42\xC3\xAE\x4E\xB5\xC9\xC2\xD7\xD6\x13\xDB\xB8";

namespace Section {
constexpr std::string_view kBios = "$_ZORUPD_BIOSIMG", kMe = "$_ZORUPD_ME_IMG_";
constexpr uint32_t kDataSize = 20, kData = 24;
} // namespace Section

namespace Hdr {
constexpr size_t kLength = 4, kHeadSize = 6;
constexpr uint32_t kTrailerSize = 8, kPayloadUnit = 512 * kKiB;
} // namespace Hdr

std::optional<Range> SectionData(const HostFile& image, uint32_t offset)
{
    std::array<uint8_t, Section::kData> header{};
    if (!image.Read(offset, header))
        return std::nullopt;
    const Range data{offset + Section::kData, Get<uint32_t>(header, Section::kDataSize)};
    return data.End() <= image.Size() ? std::optional(data) : std::nullopt;
}

std::optional<Range> FindMe(const HostFile& image)
{
    const std::optional<uint32_t> section = image.FindFirst(Section::kMe);
    return section ? SectionData(image, *section) : Range();
}

std::optional<Range> Unwrapped(const HostFile& image)
{
    std::array<uint8_t, Hdr::kHeadSize> head{};
    if (!image.Read(0, head) || !HasTag(head, "$RBU"))
        return Range{0, image.Size()};
    uint32_t start = head[Hdr::kLength];
    if (image.Read(start, head) && HasTag(head, "$BIS"))
        start += Get<uint16_t>(head, Hdr::kLength);
    if (start + Hdr::kTrailerSize > image.Size())
        return std::nullopt;
    const uint32_t room = image.Size() - start - Hdr::kTrailerSize;
    return Range{start, room - room % Hdr::kPayloadUnit};
}

struct Copy {
    Range source;
    uint32_t target;
};

bool PlanCopies(const Pc& pc, Range data, uint8_t regionType, std::vector<Copy>& plan)
{
    const Range part{0, pc.flash.Size()};
    // What stands in front of a whole part's worth is an EC image.
    if (data.size >= part.size) {
        plan.push_back({{data.offset + (data.size - part.size), part.size}, 0});
        return true;
    }
    for (const Area& region : pc.board.regions) {
        if (region.type != regionType || !part.Holds(region.range))
            continue;
        const uint32_t size = std::min(data.size, region.range.size);
        plan.push_back({{data.offset, size}, region.range.offset});
        data = {data.offset + size, data.size - size};
    }
    return data.size == 0;
}

} // namespace

bool IsSignedImage(const HostFile& image)
{
    return image.FindFirst(kSecureMark).has_value();
}

std::optional<Range> FindBios(const HostFile& image)
{
    if (const std::optional<uint32_t> section = image.FindFirst(Section::kBios))
        return SectionData(image, *section);
    return IsSignedImage(image) ? Range() : Unwrapped(image);
}

Status FlashImage(Pc& pc, const HostFile& image)
{
    const std::optional<Range> bios = FindBios(image);
    const std::optional<Range> me = FindMe(image);
    if (!bios || !me)
        return Status::BadFormat;
    std::vector<Copy> plan;
    if (!PlanCopies(pc, *bios, kRegionBios, plan) || !PlanCopies(pc, *me, kRegionMe, plan))
        return Status::UnknownRomMap;
    for (const Copy& copy : plan)
        if (!pc.flash.CopyFrom(image, copy.source, copy.target))
            return Status::WriteFailed;
    return Status::Success;
}

} // namespace sim
