// The geometry of the flash part, and the table of its erase blocks.
#include "update/flash/block_table.h"

#include "app/report/console.h"

uint32_t g_dwFlashPartSize;
uint32_t g_dwRomBase;
uint32_t g_dwEraseSize;
std::vector<FlashBlockEntry> g_FlashBlockTable;
uint32_t g_dwNewImgIndex;

FlashRange WholePart()
{
    return RangeAt(g_dwRomBase, g_dwFlashPartSize);
}

FlashRange RangeOf(const FlashBlockEntry& block)
{
    return RangeAt(block.address, block.size);
}

std::vector<FlashRange> BlocksHolding(FlashRange place)
{
    std::vector<FlashRange> blocks;
    for (const FlashBlockEntry& block : g_FlashBlockTable) {
        if (Touches(SetOf(place), RangeOf(block)))
            blocks.push_back(RangeOf(block));
    }
    return blocks;
}

void SetFlashBlockCount(uint32_t count)
{
    g_FlashBlockTable.resize(count);
}

uint32_t GetFlashBlockCount()
{
    return static_cast<uint32_t>(g_FlashBlockTable.size());
}

void SetAllBlockSkipFlags(bool reserved)
{
    MarkBlockRange(WholePart(), reserved);
}

void MarkBlockRange(FlashRange range, bool reserved)
{
    const RangeSet marked = SetOf(range);
    for (FlashBlockEntry& block : g_FlashBlockTable) {
        if (Touches(marked, RangeOf(block)))
            block.reserved = reserved;
    }
}

bool ShowBlockProgress(uint32_t& index, uint32_t blockNumber)
{
    const FlashBlockEntry& block = g_FlashBlockTable[blockNumber];
    Print("[%s] Addr: %08X Size: %X\n", block.reserved ? "Protect" : "Flash", block.address,
          block.size);
    const bool complete = AdvanceImageIndex(block);
    index = g_dwNewImgIndex;
    return complete;
}

bool AdvanceImageIndex(const FlashBlockEntry& block)
{
    g_dwNewImgIndex += block.size;
    if (g_dwNewImgIndex < g_dwFlashPartSize)
        return false;
    Print("\n                        Flash complete!\n");
    return true;
}
