// The geometry of the flash part, and the table of its erase blocks.
#pragma once

#include "update/flash/ranges.h"

struct FlashBlockEntry {
    uint32_t address;
    uint32_t size;
    bool reserved; // kept: no write goes to this block
};

inline constexpr uint32_t kMaxFlashBlocks = 0x8000;

// The part lies directly below 4 GB. All of these are 0 or empty until the firmware has answered.
extern uint32_t g_dwFlashPartSize;
extern uint32_t g_dwRomBase;
extern uint32_t g_dwEraseSize;
// Ascending, and covering the part exactly.
extern std::vector<FlashBlockEntry> g_FlashBlockTable;
// How many bytes of the part a block-by-block pass has dealt with.
extern uint32_t g_dwNewImgIndex;

FlashRange WholePart();
FlashRange RangeOf(const FlashBlockEntry& block);
// The ranges of the blocks that hold a byte of the place, in part order.
std::vector<FlashRange> BlocksHolding(FlashRange place);

void SetFlashBlockCount(uint32_t count);
uint32_t GetFlashBlockCount();
void SetAllBlockSkipFlags(bool reserved);
// Sets the flag of every block that holds a byte of the range.
void MarkBlockRange(FlashRange range, bool reserved);

// Lists one block and moves the index past it. True when that was the last block.
bool ShowBlockProgress(uint32_t& index, uint32_t blockNumber);
// Moves the index past the block, and says so when that completes the part.
bool AdvanceImageIndex(const FlashBlockEntry& block);
