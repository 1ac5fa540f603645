// The ordinary write path.
#include "update/write/block_writes.h"

#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/report/log.h"
#include "app/report/progress.h"
#include "app/report/refusal.h"
#include "platform/speaker.h"
#include "smi_KVT/frame.h"
#include "smi_KVT/rom.h"
#include "smi_KVT/whole_rom.h"
#include "update/flash/image_buffers.h"
#include "update/flash/write_plan.h"
#include "update/image/tags.h"

#include <algorithm>

namespace {

constexpr uint32_t kBlocksPerBeep = 16;
constexpr uint32_t kDefaultBeepFrequency = 440;
constexpr const char* kUpdating = "Updating Block";

bool MergeKeptBytes(FlashBlockEntry& block)
{
    const RangeSet kept = Without(SetOf(RangeOf(block)), RangesToWrite());
    if (block.reserved || kept.empty())
        return true;

    ByteVector flash(block.size);
    const RomRead read = SMI_ReadRom(block.address, flash);
    if (read == RomRead::Failed) {
        ShowMessageWithValues(MESSAGE_READ_FAIL_BEFORE_WRITE, {block.address});
        return false;
    }
    // Without its own bytes, a locked block must not go out even when nothing is compared.
    block.reserved = read == RomRead::Locked;
    for (const FlashRange& range : kept)
        WriteBytes(NewImageAt(range), 0, Clip(flash, range.begin - block.address, SizeOf(range)));
    return true;
}

// Update-block mode walks its own range only.
std::vector<FlashBlockEntry> BlocksToWalk()
{
    std::vector<FlashBlockEntry> blocks = g_FlashBlockTable;
    if (g_LoadedImage.mode == LoadMode::UpdateBlock)
        std::erase_if(blocks, [](const FlashBlockEntry& block) { return block.reserved; });
    return blocks;
}

bool StartsVersionTable(const FlashBlockEntry& block)
{
    return StartsWithBvdtSig(NewImageAt(RangeOf(block)));
}

bool WriteBlock(const FlashBlockEntry& block)
{
    for (uint32_t tries = AtLeastOneTry(g_dwVerifyErrorRetry); tries > 0; --tries) {
        if (SMI_WriteRom(block.address, NewImageAt(RangeOf(block))))
            return true;
    }
    return false;
}

} // namespace

bool ReProcessBlock()
{
    // When the keep rules cover all that was asked for, no update can happen, and none may be
    // reported.
    if (RangesToWrite().empty())
        return Refuse(MESSAGE_AREA_CANNOT_UPDATE);
    // A list of new places that cannot be written would leave the flash naming the old ones.
    if (PlanLosesCarriedData() || !CurrentRomHolds(NewPrivateRegionTable()))
        return Refuse(MESSAGE_REGION_MOVE_FAILED);
    return std::ranges::all_of(g_FlashBlockTable, MergeKeptBytes);
}

// Without carried data, only the block that starts the version table waits: an interrupted update
// then still shows the old version, and can simply be run again. With it, the blocks wait their
// turn as the write plan orders them.
bool UpdateRomBlocks()
{
    const LogScope log("UpdateRomBlocks");
    std::vector<FlashBlockEntry> tables;
    std::vector<FlashBlockEntry> late;
    uint32_t number = 0;
    for (const FlashBlockEntry& block : BlocksToWalk()) {
        ShowBlockInProgress(kUpdating, block);
        const WriteTurn turn = WriteTurnOf(RangeOf(block), StartsVersionTable(block));
        if (block.reserved) {
            LogToFile(
                "WriteRom: Address = 0x%08x, Size = 0x%08x, State = Reserved (skip write rom)\n",
                block.address, block.size);
        } else if (turn != WriteTurn::Early) {
            (turn == WriteTurn::Tables ? tables : late).push_back(block);
        } else if (const BlockBeep beep(number); !WriteBlock(block)) {
            return false;
        }
        ++number;
    }
    return std::ranges::all_of(tables, WriteBlock) && std::ranges::all_of(late, WriteBlock);
}

BlockBeep::BlockBeep(uint32_t blockNumber)
    : sounding_(g_ArgOptions.bBeep && blockNumber % kBlocksPerBeep == 0)
{
    const uint32_t frequency = g_ArgOptions.dwBeepFrequency;
    if (sounding_)
        StartSpeaker(frequency != 0 ? frequency : kDefaultBeepFrequency);
}

BlockBeep::~BlockBeep()
{
    if (sounding_)
        StopSpeaker();
}

void ShowBlockInProgress(const char* label, const FlashBlockEntry& block)
{
    ShowFlashProgress(label, block.address, block.size, g_dwFlashPartSize);
}
