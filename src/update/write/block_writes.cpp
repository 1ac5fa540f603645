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
#include "update/check/carry_over.h"
#include "update/flash/carried_data.h"
#include "update/flash/image_buffers.h"
#include "update/flash/write_order.h"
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
    // Without its own bytes, a locked block must not go out even when nothing is compared. Carried
    // data would not reach it.
    block.reserved = read == RomRead::Locked;
    if (block.reserved && HoldsCarriedPlace(RangeOf(block)))
        return RefuseCarry(RangeOf(block), "it lies in a locked block");
    for (const FlashRange& range : kept)
        WriteBytes(NewImageAt(range), 0, Clip(flash, range.begin - block.address, SizeOf(range)));
    return true;
}

enum class BlockOutcome { Written, Skipped, Failed };

BlockOutcome WriteBlock(const PlannedWrite& write)
{
    const FlashBlockEntry& block = g_FlashBlockTable[write.block];
    const bool held = write.form == WriteForm::Held;
    const ByteVector heldBytes = held ? HeldBytesOf(write) : ByteVector();
    const ByteView data = held ? ByteView(heldBytes) : NewImageAt(RangeOf(block));
    for (uint32_t tries = AtLeastOneTry(g_dwVerifyErrorRetry); tries > 0; --tries) {
        bool skipped = false;
        if (SMI_WriteRom(block.address, data, skipped))
            return skipped ? BlockOutcome::Skipped : BlockOutcome::Written;
    }
    return BlockOutcome::Failed;
}

// A write that was to switch the lists may have done so and still failed: the flash would then
// name new places whose later writes are not done, where no run can tell them from data. With the
// block written back in its held form, both lists as the flash had them, it names the old places
// again, which still hold the data. Should that write fail too, nothing more can be done.
void PutListsBack(const PlannedWrite& failed)
{
    PlannedWrite before = failed;
    before.form = WriteForm::Held;
    before.switchesLists = false;
    before.keepsLists = true;
    LogToFile("Putting back the lists in the block at %08X\n",
              g_FlashBlockTable[failed.block].address);
    WriteBlock(before);
}

void LogReservedBlocks(const std::vector<FlashBlockEntry>& blocks)
{
    for (const FlashBlockEntry& block : blocks) {
        if (block.reserved) {
            LogToFile(
                "WriteRom: Address = 0x%08x, Size = 0x%08x, State = Reserved (skip write rom)\n",
                block.address, block.size);
        }
    }
}

} // namespace

bool ReProcessBlock()
{
    // When the keep rules cover all that was asked for, no update can happen, and none may be
    // reported.
    if (RangesToWrite().empty())
        return Refuse(MESSAGE_AREA_CANNOT_UPDATE);
    return std::ranges::all_of(g_FlashBlockTable, MergeKeptBytes);
}

// Without carried data, only the block that starts the version table waits: an interrupted update
// then still shows the old version, and can simply be run again. With it, the blocks go out in
// the order that the write plan gives.
bool UpdateRomBlocks()
{
    const LogScope log("UpdateRomBlocks");
    if (g_LoadedImage.mode != LoadMode::UpdateBlock)
        LogReservedBlocks(g_FlashBlockTable);
    SkippedCarriers skipped;
    std::vector<PlannedWrite> endedEarly;
    for (const PlannedWrite& write : OrderBlockWrites().writes) {
        const FlashBlockEntry& block = g_FlashBlockTable[write.block];
        if (skipped.Stops(write))
            continue;
        ShowBlockInProgress(kUpdating, block);
        const BlockBeep beep(static_cast<uint32_t>(write.block));
        const BlockOutcome outcome = WriteBlock(write);
        if (outcome == BlockOutcome::Failed) {
            if (write.switchesLists)
                PutListsBack(write);
            return false;
        }
        if (outcome == BlockOutcome::Written && write.endsEarly)
            endedEarly.push_back(write);
        // From here on the flash names the new places, which hold the data.
        if (outcome == BlockOutcome::Written && write.switchesLists)
            endedEarly.clear();
        if (outcome == BlockOutcome::Skipped)
            skipped.Note(write);
    }
    if (!skipped.First())
        return true;
    // The lists will not name the new places: the old places that went early must hold the data
    // again. Once the lists are switched, that is none.
    for (PlannedWrite write : endedEarly) {
        write.form = WriteForm::Held;
        if (WriteBlock(write) == BlockOutcome::Failed)
            return false;
    }
    return RefuseSkippedCarrier(*skipped.First());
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

bool RefuseSkippedCarrier(uint32_t address)
{
    ShowMessage(MESSAGE_REGION_MOVE_FAILED, " (%08Xh: the firmware skipped this block)", address);
    LogToFile("Region move failed  (%08Xh: the firmware skipped this block)\n", address);
    return false;
}
