// The DPMI host's services and their bookkeeping.
#include "sim/dpmi.h"

namespace sim {
namespace {

constexpr uint32_t kParagraph = 16;
constexpr Range kConventionalPool{0x20000, 512 * kKiB};
constexpr Range kBlockPool{32 * kMiB, 480 * kMiB};
constexpr Range kLinearPool{1024 * kMiB, 2048 * kMiB};
// Neither a terminator nor an end mark, so that relying on a new block's contents shows.
constexpr uint8_t kJunk = 0xA5;

// Selectors and handles must not pass for the addresses that they stand for.
constexpr uint16_t kSelectorMask = 0xC007;
constexpr uint32_t kHandleMask = 0x80000001;

constexpr uint32_t kFirstDescriptor = 0x0107;
constexpr uint32_t kDescriptorStep = 8;

} // namespace

std::optional<uint32_t> RangePool::Take(uint64_t size)
{
    uint64_t start = whole_.offset;
    for (const auto& [offset, length] : taken_) {
        if (start + size <= offset)
            break;
        start = (uint64_t{offset} + length + alignment_ - 1) / alignment_ * alignment_;
    }
    if (size == 0 || start + size > whole_.End())
        return std::nullopt;
    taken_[start] = size;
    return start;
}

std::optional<Range> RangePool::Find(uint32_t address) const
{
    auto part = taken_.upper_bound(address);
    if (part == taken_.begin())
        return std::nullopt;
    --part;
    if (address - part->first >= part->second)
        return std::nullopt;
    return Range{part->first, part->second};
}

Dpmi::Dpmi(const Board& board, Memory& memory)
    : board_(board), memory_(memory), conventional_(kConventionalPool, kParagraph),
      // No two 64 KB blocks touch, so that a block list cannot be read as one run by luck.
      blocks_(kBlockPool, 128 * kKiB), linear_(kLinearPool, kPageSize)
{}

bool Dpmi::Fails(DpmiService service)
{
    const uint32_t call = ++calls_[service];
    const auto failures = board_.dpmiFailures.find(service);
    return failures != board_.dpmiFailures.end() && AnyCovers(failures->second, call);
}

std::optional<ConventionalBlock> Dpmi::AllocConventional(uint16_t paragraphs)
{
    if (Fails(DpmiService::Conventional))
        return std::nullopt;
    const std::optional<uint32_t> address =
        conventional_.Take(std::max<uint32_t>(paragraphs, 1) * kParagraph);
    if (!address)
        return std::nullopt;
    Fill(ConventionalFrom(*address), kJunk);
    const auto segment = static_cast<uint16_t>(*address / kParagraph);
    return ConventionalBlock{segment, static_cast<uint16_t>(segment ^ kSelectorMask)};
}

bool Dpmi::FreeConventional(uint16_t selector)
{
    return conventional_.Release((selector ^ kSelectorMask) * kParagraph);
}

Buffer Dpmi::ConventionalFrom(uint32_t address)
{
    const std::optional<Range> block = conventional_.Find(address);
    return block ? memory_.FirstMegabyte().subspan(address, block->End() - address) : Buffer();
}

std::optional<uint32_t> Dpmi::MapPhysical(uint32_t address, uint32_t size)
{
    if (Fails(DpmiService::Mapping) || Range{address, size}.End() > kFourGiB)
        return std::nullopt;
    const std::optional<uint32_t> linear = linear_.Take(size);
    if (linear)
        mappings_[*linear] = address;
    return linear;
}

bool Dpmi::UnmapPhysical(uint32_t linear)
{
    mappings_.erase(linear);
    return linear_.Release(linear);
}

std::optional<uint32_t> Dpmi::Translate(Range linear) const
{
    if (const auto mapping = linear_.Find(linear.offset); mapping && mapping->Holds(linear))
        return mappings_.at(mapping->offset) + (linear.offset - mapping->offset);
    if (blocks_.Find(linear.offset).value_or(Range{0, kMiB}).Holds(linear))
        return linear.offset;
    return std::nullopt;
}

std::optional<uint16_t> Dpmi::AllocDescriptor(Range linear)
{
    if (Fails(DpmiService::Descriptor))
        return std::nullopt;
    for (uint32_t selector = kFirstDescriptor; selector <= UINT16_MAX; selector += kDescriptorStep)
        if (descriptors_.try_emplace(selector, linear).second)
            return selector;
    return std::nullopt;
}

uint32_t Dpmi::FarAddress(uint16_t selector, uint32_t offset, size_t size) const
{
    const auto descriptor = descriptors_.find(selector);
    if (descriptor == descriptors_.end())
        ProtectionFault("no descriptor for selector", selector);
    const Range segment = descriptor->second;
    if (uint64_t{offset} + size > segment.size)
        ProtectionFault("access past the limit of selector", selector);
    const auto address = Translate({segment.offset + offset, static_cast<uint32_t>(size)});
    if (!address)
        ProtectionFault("nothing is mapped at linear address", segment.offset + offset);
    return *address;
}

void Dpmi::FarRead(uint16_t selector, uint32_t offset, Buffer data) const
{
    if (!data.empty())
        memory_.Read(FarAddress(selector, offset, data.size()), data);
}

void Dpmi::FarWrite(uint16_t selector, uint32_t offset, View data)
{
    if (!data.empty())
        memory_.Write(FarAddress(selector, offset, data.size()), data);
}

std::optional<PhysMemInfo> Dpmi::AllocMemoryBlock(uint32_t size)
{
    if (Fails(DpmiService::Block))
        return std::nullopt;
    const std::optional<uint32_t> address = blocks_.Take(size);
    if (!address)
        return std::nullopt;
    return PhysMemInfo{*address ^ kHandleMask, size, *address};
}

bool Dpmi::FreeMemoryBlock(uint32_t handle)
{
    const uint32_t address = handle ^ kHandleMask;
    const std::optional<Range> block = blocks_.Find(address);
    if (Fails(DpmiService::FreeBlock) || !block || !blocks_.Release(address))
        return false;
    memory_.Discard(*block);
    return true;
}

bool Dpmi::Lock(Range linear)
{
    if (Fails(DpmiService::Lock) || !Translate(linear))
        return false;
    locks_.insert(linear.offset);
    return true;
}

bool Dpmi::Unlock(Range linear)
{
    return !locks_.extract(linear.offset).empty();
}

DpmiUsage Dpmi::Usage() const
{
    return {conventional_.Count(), mappings_.size(), descriptors_.size(), blocks_.Count(),
            locks_.size()};
}

} // namespace sim
