// Decodes physical addresses.
#include "sim/memory.h"

#include <cstdio>

namespace sim {
namespace {

constexpr uint32_t kBiosAreaStart = 0xE0000;
// The chipset decodes no more than this of a larger part.
constexpr uint32_t kLargestFlashWindow = 16 * kMiB;

size_t UpTo(uint64_t end, uint64_t address, size_t wanted)
{
    return static_cast<size_t>(std::min<uint64_t>(end - address, wanted));
}

uint64_t PageEnd(uint64_t address)
{
    return (address / kPageSize + 1) * kPageSize;
}

} // namespace

// calloc leaves the pages that are never used out of the resident set.
Memory::Memory(const FlashPart& flash)
    : flash_(flash), low_(static_cast<uint8_t*>(std::calloc(kMiB, 1)), std::free)
{
    if (!low_)
        ProtectionFault("no host memory for the megabyte at", 0);
}

uint64_t Memory::FlashWindowStart() const
{
    return kFourGiB - std::min(flash_.Size(), kLargestFlashWindow);
}

void Memory::Read(uint32_t address, Buffer data) const
{
    for (size_t done = 0; done < data.size();)
        done += ReadPiece(uint64_t{address} + done, data.subspan(done));
}

void Memory::Write(uint32_t address, View data)
{
    for (size_t done = 0; done < data.size();)
        done += WritePiece(uint64_t{address} + done, data.subspan(done));
}

size_t Memory::ReadPiece(uint64_t address, Buffer data) const
{
    if (address < kMiB) {
        data = data.first(UpTo(kMiB, address, data.size()));
        if (onBiosAreaRead && address + data.size() > kBiosAreaStart)
            onBiosAreaRead();
        std::copy_n(low_.get() + address, data.size(), data.data());
    } else if (address < FlashWindowStart()) {
        data =
            data.first(UpTo(std::min(PageEnd(address), FlashWindowStart()), address, data.size()));
        if (const auto page = pages_.find(address / kPageSize); page != pages_.end())
            std::copy_n(page->second.data() + address % kPageSize, data.size(), data.data());
        else
            Fill(data, kErased);
    } else if (address < kFourGiB) {
        data = data.first(UpTo(kFourGiB, address, data.size()));
        ReadFlashWindow(address, data);
    } else {
        Fill(data, kErased);
    }
    return data.size();
}

void Memory::ReadFlashWindow(uint32_t address, Buffer data) const
{
    flash_.ReadDecoded(address - flash_.Base(), data);
    for (const MemoryOverlay& overlay : flashOverlays_) {
        const Range covered =
            Range{overlay.address, static_cast<uint32_t>(overlay.data.size())}.Overlap(
                {address, static_cast<uint32_t>(data.size())});
        if (covered.size != 0)
            PutBytes(data, covered.offset - address,
                     View(overlay.data).subspan(covered.offset - overlay.address, covered.size));
    }
}

size_t Memory::WritePiece(uint64_t address, View data)
{
    if (address < kMiB) {
        data = data.first(UpTo(kMiB, address, data.size()));
        PutBytes(FirstMegabyte(), address, data);
    } else if (address < FlashWindowStart()) {
        data = data.first(UpTo(PageEnd(address), address, data.size()));
        const auto [page, isNew] = pages_.try_emplace(address / kPageSize);
        if (isNew)
            page->second.fill(kErased);
        PutBytes(page->second, address % kPageSize, data);
    }
    return data.size();
}

void Memory::LayOver(const MemoryOverlay& overlay)
{
    Write(overlay.address, overlay.data);
    if (uint64_t{overlay.address} + overlay.data.size() > FlashWindowStart())
        flashOverlays_.push_back(overlay);
}

void Memory::Discard(Range range)
{
    pages_.erase(pages_.lower_bound(range.offset / kPageSize),
                 pages_.lower_bound((range.End() + kPageSize - 1) / kPageSize));
}

void ProtectionFault(const char* what, uint32_t where)
{
    std::fflush(stdout);
    std::fprintf(stderr, "simulated PC: protection fault: %s %Xh\n", what, where);
    std::abort();
}

} // namespace sim
