// The library's routines for the flash part.
#include "firmware/rom.h"

#include "platform/delay.h"
#include "platform/physical_memory.h"
#include "update/flash/region_map.h"

#include <algorithm>

namespace {

constexpr uint32_t kBlockMapSize = 80;
constexpr uint32_t kSmallestRomSize = 128 * kKilobyte; // size code 1
// No SPI part is larger: a greater size is a damaged answer, and not worth an allocation.
constexpr uint32_t kMaxRomSize = 256 * kMegabyte;

constexpr uint32_t kWholeRomMapSize = 3840;
constexpr int kWholeRomMapTries = 5;
constexpr uint32_t kWholeRomMapRetryMs = 100;

// A range of the part, counted from its start.
struct Extent {
    uint32_t offset;
    uint32_t size;
};

uint32_t EndOf(Extent extent)
{
    return extent.offset + extent.size;
}

Extent Overlap(Extent a, Extent b)
{
    const uint32_t offset = std::max(a.offset, b.offset);
    return {offset, std::min(EndOf(a), EndOf(b)) - offset};
}

struct FlashPart {
    uint32_t size;
    FlashBlockMap map;
};

bool IsCredibleRomSize(uint32_t size)
{
    return size != 0 && size <= kMaxRomSize;
}

// The part ends at 4 GB.
uint32_t FlashAddress(uint32_t romSize, uint32_t offset)
{
    return offset - romSize;
}

int QueryFlashPart(FlashPart& part)
{
    std::array<uint8_t, FlashPartInfo::kSize> info{};
    std::array<uint8_t, kBlockMapSize> map{};
    const int status = KovraCall13h(info, map, 0);
    if (status == LIB_SUCCESS)
        part = {GetRomSizeFromPartInfo(info), ParseBlockMap(map)};
    return status;
}

// Leaves the extent alone unless it gives LIB_SUCCESS.
int QueryRegion(uint8_t type, Extent& extent)
{
    ByteVector answer;
    if (const int status = KovraCall17hDefault(answer))
        return status;
    const RegionList regions = ParseRegionList(answer);
    const auto region = std::ranges::find(regions, type, &RegionMapEntry::type);
    if (region == regions.end())
        return LIB_NOT_FOUND;
    extent = {region->address, region->size};
    return LIB_SUCCESS;
}

// The whole part stands in only when the firmware says that it has no BIOS region. After a failed
// query we do not know, and a whole ROM must not pass for the region.
int LocateBiosRegion(FlashPart& part, Extent& region)
{
    if (QueryFlashPart(part) != LIB_SUCCESS)
        return LIB_FAILURE;
    if (!IsCredibleRomSize(part.size))
        return LIB_BAD_EXTENT;
    region = {0, part.size};
    const int status = QueryRegion(REGION_BIOS, region);
    if (status != LIB_SUCCESS && status != LIB_NOT_FOUND && status != LIB_NOT_SUPPORTED)
        return status;
    const bool inside = region.size != 0 && uint64_t{region.offset} + region.size <= part.size;
    return inside ? LIB_SUCCESS : LIB_BAD_EXTENT;
}

// The erase blocks that a range touches; none unless they cover it and lie inside the part.
std::vector<Extent> BlocksUnder(const FlashPart& part, Extent range)
{
    std::vector<Extent> blocks;
    uint32_t offset = 0;
    for (const FlashBlockRun& run : part.map) {
        for (uint32_t i = 0; i < run.count; ++i, offset += run.blockSize) {
            const Extent block = {offset, run.blockSize};
            if (EndOf(block) > part.size)
                return {};
            if (EndOf(block) > range.offset)
                blocks.push_back(block);
            if (EndOf(block) >= EndOf(range))
                return blocks;
        }
    }
    return {};
}

// The firmware reads whole blocks; of one that reaches outside the range only a piece is kept.
int ReadRange(const FlashPart& part, std::span<const Extent> blocks, Extent range, ByteSpan data)
{
    for (const Extent block : blocks) {
        const Extent wanted = Overlap(block, range);
        const ByteSpan destination = data.subspan(wanted.offset - range.offset, wanted.size);
        const bool whole = wanted.size == block.size;
        HeapBlock edge;
        if (!whole && !edge.Allocate(block.size))
            return LIB_OUT_OF_MEMORY;
        if (const int status = KovraCall14h(whole ? destination : edge.Bytes(),
                                            FlashAddress(part.size, block.offset)))
            return status;
        if (!whole)
            WriteBytes(destination, 0,
                       Clip(edge.Bytes(), wanted.offset - block.offset, wanted.size));
    }
    return LIB_SUCCESS;
}

int ReadRegion(const FlashPart& part, Extent region, HeapBlock& data)
{
    const std::vector<Extent> blocks = BlocksUnder(part, region);
    if (blocks.empty())
        return LIB_BAD_EXTENT;
    if (!data.Allocate(region.size))
        return LIB_OUT_OF_MEMORY;
    KovraCall1Fh(NOTICE_ROM_READ);
    return ReadRange(part, blocks, region, data.Bytes());
}

// Every block is read before the first is written, so that a failed read changes nothing.
int PatchRange(const FlashPart& part, Extent range, ByteView data)
{
    const std::vector<Extent> blocks = BlocksUnder(part, range);
    if (blocks.empty())
        return LIB_FAILURE;
    const uint32_t start = blocks.front().offset;
    HeapBlock copy;
    if (const int status = ReadRegion(part, {start, EndOf(blocks.back()) - start}, copy))
        return status;
    WriteBytes(copy.Bytes(), range.offset - start, data);

    KovraCall1Fh(NOTICE_ROM_WRITE);
    for (const Extent block : blocks) {
        if (const int status = KovraCall15h(FlashAddress(part.size, block.offset),
                                            Clip(copy.Bytes(), block.offset - start, block.size)))
            return status;
    }
    return LIB_SUCCESS;
}

// Runs the work on the part and its BIOS region, between the notices of begin and end.
template <typename Work>
int WithBiosRegion(Work work)
{
    std::array<uint8_t, kVersionBufferSize> buffer{};
    uint8_t supported = 0;
    uint16_t version = 0;
    if (const int status = GetKovraVersion(buffer, supported, version))
        return status;

    KovraCall1Fh(NOTICE_BEGIN);
    FlashPart part{};
    Extent region{};
    int status = LocateBiosRegion(part, region);
    if (status == LIB_SUCCESS)
        status = work(part, region);
    KovraCall1Fh(NOTICE_END);
    return status;
}

} // namespace

int GetKovraVersion(ByteSpan buffer, uint8_t& supported, uint16_t& version)
{
    std::ranges::fill(buffer, 0);
    BuildLibraryVersionRecord(buffer);
    uint8_t majorVersion = 0;
    uint8_t minorVersion = 0;
    const int status = KovraCall10h(buffer, supported, majorVersion, minorVersion);
    if (status == KOVRA_SUCCESS)
        version = static_cast<uint16_t>(majorVersion << 8 | minorVersion);
    return status;
}

int SendFlashCompleteRecord(uint8_t clearCmos, uint8_t action, uint8_t mode)
{
    return KovraCall16h(clearCmos, action, BuildFlashCompleteRecord(mode));
}

uint32_t GetRomSizeFromPartInfo(ByteView partInfo)
{
    const uint32_t code = ReadU8(partInfo, FlashPartInfo::kSizeCode);
    if (code == FlashPartInfo::kExplicitSizeCode)
        return ReadU32(partInfo, FlashPartInfo::kExplicitSize);
    return kSmallestRomSize << ((code - 1) % 32);
}

int GetRomSize(uint32_t& size)
{
    FlashPart part{};
    const int status = QueryFlashPart(part);
    if (status == LIB_SUCCESS)
        size = part.size;
    return status;
}

int ReadWholeRom(HeapBlock& rom)
{
    uint32_t size = 0;
    if (GetRomSize(size) != LIB_SUCCESS || !IsCredibleRomSize(size))
        return LIB_FAILURE;
    return ReadPhysicalBlock(FlashAddress(size, 0), rom, size);
}

int FindRomMapEntry(uint8_t type, uint32_t& offset, uint32_t& size)
{
    Extent extent{};
    if (QueryRegion(type, extent) != LIB_SUCCESS)
        return -1;
    offset = extent.offset;
    size = extent.size;
    return 0;
}

int ReadBiosRegion(HeapBlock& region)
{
    const int status = WithBiosRegion(
        [&](const FlashPart& part, Extent extent) { return ReadRegion(part, extent, region); });
    if (status != LIB_SUCCESS)
        region.Free();
    return status;
}

int WriteBiosRegionData(ByteView data, uint32_t offset)
{
    return WithBiosRegion([&](const FlashPart& part, Extent region) -> int {
        if (offset > region.size || data.size() > region.size - offset)
            return LIB_FAILURE;
        if (data.empty())
            return LIB_SUCCESS;
        return PatchRange(part, {region.offset + offset, SizeOf(data)}, data);
    });
}

int LoadWholeRomMap(WholeRomMapList& list)
{
    ByteVector answer(kWholeRomMapSize);
    int status = LIB_FAILURE;
    for (int i = 0; i < kWholeRomMapTries; ++i) {
        status = KovraCall1Eh(answer);
        if (status == KOVRA_SUCCESS) {
            list = ParseWholeRomRegions(answer);
            break;
        }
        DelayMs(kWholeRomMapRetryMs);
    }
    return status;
}

void FreeWholeRomMap(WholeRomMapList& list)
{
    list = WholeRomMapList();
}
