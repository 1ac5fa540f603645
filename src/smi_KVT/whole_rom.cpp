// Reading the whole flash part into memory.
#include "smi_KVT/whole_rom.h"

#include "app/report/console.h"
#include "app/report/progress.h"
#include "app/report/refusal.h"
#include "platform/physical_memory.h"
#include "smi_KVT/hooks.h"
#include "smi_KVT/region_maps.h"
#include "smi_KVT/rom.h"
#include "update/flash/block_table.h"
#include "update/flash/image_buffers.h"
#include "update/image/tags.h"

#include <algorithm>

namespace {

// A chipset decodes no more than this below 4 GB.
constexpr uint32_t kFlashWindowSize = 16 * kMegabyte;

RangeSet g_CurrentRomRanges;
bool g_bCurrentRomFromWindow;

void ShowReadProgress(const FlashBlockEntry& block)
{
    ShowFlashProgress("Reading Block", block.address, block.size, g_dwFlashPartSize);
}

// Gives the ranges that were not locked, or nothing when a read fails.
std::optional<RangeSet> ReadAllBlocks(ByteSpan buffer, bool showProgress)
{
    RangeSet readable = SetOf(WholePart());
    SMI_HookPoint02();
    for (const FlashBlockEntry& block : g_FlashBlockTable) {
        if (showProgress)
            ShowReadProgress(block);
        const ByteSpan place = buffer.subspan(block.address - g_dwRomBase, block.size);
        const RomRead read = SMI_ReadRom(block.address, place);
        if (read == RomRead::Failed)
            return std::nullopt;
        if (read == RomRead::Locked) {
            std::ranges::fill(place, 0);
            RemoveRange(readable, RangeOf(block));
        }
    }
    return readable;
}

} // namespace

bool ReadCurrentRom(ByteSpan buffer)
{
    const HiddenCursor cursor;
    Print("                        Read current ROM start!\n");
    ShowReadProgress(g_FlashBlockTable.front());
    const auto readable = ReadAllBlocks(buffer, true);
    if (!readable)
        return Refuse(MESSAGE_READ_ROM_FAILED);
    ShowReadProgress(g_FlashBlockTable.back());
    Print("\n                        Read ROM Complete            \n\n");
    if (!Covers(*readable, WholePart()))
        ShowMessage(MESSAGE_ME_IS_LOCKED);
    return true;
}

bool ReadCurrentRomImage()
{
    g_CurrentRomRanges.clear();
    if (g_FlashBlockTable.empty())
        return false;
    g_bCurrentRomFromWindow = ReadMappedRomAndFindBvdt();
    const auto readable = g_bCurrentRomFromWindow ? SetOf(WholePart())
                                                  : ReadAllBlocks(CurrentRomAt(WholePart()), false);
    g_CurrentRomRanges = readable.value_or(RangeSet{});
    return readable.has_value();
}

bool CurrentRomHolds(FlashRange range)
{
    return Covers(g_CurrentRomRanges, range);
}

bool IsRangeLocked(FlashRange range)
{
    if (!g_bCurrentRomFromWindow)
        return !CurrentRomHolds(range);
    ByteVector bytes(SizeOf(range));
    return SMI_ReadRom(static_cast<uint32_t>(range.begin), bytes) != RomRead::Done;
}

bool ReadFoundLocked(FlashRange range)
{
    return !g_bCurrentRomFromWindow && !CurrentRomHolds(range);
}

// The window shows the BIOS region and nothing else of the part.
bool ReadMappedRomAndFindBvdt()
{
    const ByteSpan copy = CurrentRomAt(WholePart());
    return g_dwFlashPartSize <= kFlashWindowSize && IsPartKnownToBeAllBios() &&
           AccessPhysicalMemory(true, g_dwRomBase, copy) && FindBvdtSig(copy);
}
