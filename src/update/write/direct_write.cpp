// The direct write path.
#include "update/write/direct_write.h"

#include "app/config/settings.h"
#include "app/report/log.h"
#include "app/report/refusal.h"
#include "platform/delay.h"
#include "smi_KVT/direct_flash.h"
#include "smi_KVT/frame.h"
#include "smi_KVT/rom.h"
#include "update/flash/carried_data.h"
#include "update/flash/image_buffers.h"
#include "update/flash/write_order.h"
#include "update/flash/write_plan.h"
#include "update/image/image_file.h"
#include "update/image/image_flags.h"
#include "update/write/block_writes.h"

#include <algorithm>

namespace {

constexpr uint32_t kBusyPollMs = 1;
// Half a minute: several times what the slowest part needs to erase and program a block.
constexpr uint32_t kMaxBusyPolls = 30000;

// The whole blocks that hold what the file provides.
FlashRange ProvidedBlocks()
{
    FlashRange span{UINT64_MAX, 0};
    for (const FlashBlockEntry& block : g_FlashBlockTable) {
        if (Touches(g_LoadedImage.provided, RangeOf(block)))
            span = {std::min<uint64_t>(span.begin, block.address), RangeOf(block).end};
    }
    return span;
}

// A signed image cannot be amended. It will do only if every block to be written, with the bytes
// that are kept or carried over in it, is just as the firmware will find it in the file. An EC
// image in front of the BIOS would shift every block.
bool SignedImageFitsPlan(uint32_t imageAddress)
{
    const auto payload = LocateBiosData(g_pbyImageFile.Bytes());
    return payload && std::ranges::all_of(g_FlashBlockTable, [&](const FlashBlockEntry& block) {
               const ByteView signedBlock =
                   Clip(payload->bytes, uint64_t{block.address} - imageAddress, block.size);
               return block.reserved || SameBytes(signedBlock, NewImageAt(RangeOf(block)));
           });
}

// Gives the status. A firmware that is still busy in the end has failed to write the block.
int WriteFromFirmwareCopy(const FlashBlockEntry& block, uint32_t imageOffset)
{
    bool busy = false;
    const auto call = [&] {
        int status = KOVRA_SUCCESS;
        uint32_t polls = 0;
        do {
            status = SMI_InformWriteBlock(imageOffset, block.address, block.size, busy);
            DelayMs(kBusyPollMs);
        } while (busy && ++polls < kMaxBusyPolls);
        return status;
    };
    const int status = CallWithRetry(0x51, call, {KOVRA_SUCCESS, KOVRA_BLOCK_SKIPPED});
    return busy ? KOVRA_WRITE_FAILED : status;
}

// The firmware walks the part in order unless carried data, or a region that grows, needs another.
std::vector<PlannedWrite> DirectWrites()
{
    if (!MovesToCopy().empty() || !GrownPartsOfRegions().empty())
        return OrderBlockWrites().writes;
    std::vector<PlannedWrite> writes;
    for (size_t n = 0; n < g_FlashBlockTable.size(); ++n) {
        if (!g_FlashBlockTable[n].reserved)
            writes.push_back({n, WriteForm::Final, WriteTurn::NewPlaces, false, false});
    }
    return writes;
}

} // namespace

bool CheckSignedImageCarries()
{
    if (!g_IniSettings.DirectFlash.Enable || !(IsSecureUpdateReady() || IsOemSecurePlatform()))
        return true;
    const auto payload = LocateBiosData(g_pbyImageFile.Bytes());
    const uint64_t imageAddress =
        g_LoadedImage.provided.empty() ? g_dwRomBase : g_LoadedImage.provided.front().begin;
    for (const CarryOver& move : MovesToCopy()) {
        const ByteView data = CurrentRomAt(move.from);
        const ByteView inFile =
            payload ? Clip(payload->bytes, move.to.begin - imageAddress, SizeOf(move.to))
                    : ByteView();
        if (!SameBytes(inFile, data))
            return RefuseBeforeFlash(MESSAGE_AREA_CANNOT_UPDATE);
    }
    return true;
}

bool DirectFlashROM()
{
    const LogScope log("DirectFlashROM");
    if (IsSecureUpdateReady() && !IsSecureImage())
        return RefuseBeforeFlash(MESSAGE_IS_NOT_SECUREIMAGE);

    if (IsSecureUpdateReady() || IsOemSecurePlatform()) {
        const auto address = static_cast<uint32_t>(g_LoadedImage.provided.front().begin);
        if (!SignedImageFitsPlan(address))
            return RefuseBeforeFlash(MESSAGE_AREA_CANNOT_UPDATE);
        return DirectFlash_InformBiosImage(g_pbyImageFile.Bytes()) &&
               DirectFlash_InformBiosWriteImage(address);
    }
    const FlashRange sent = ProvidedBlocks();
    return DirectFlash_InformBiosImage(NewImageAt(sent)) &&
           DirectFlash_InformBiosWriteImage(static_cast<uint32_t>(sent.begin));
}

bool DirectFlash_InformBiosImage(ByteView data)
{
    if (!SMI_SendImageBlockCount(CountBlocks(SizeOf(data))))
        return false;
    for (uint32_t offset = 0; offset < data.size(); offset += kTransferBlockSize) {
        if (!SMI_SendImageBlock(Clip(data, offset, kTransferBlockSize)))
            return false;
    }
    return true;
}

// The blocks go out in the order that keeps carried data where a second run finds it; a block
// that the plan keeps counts as done at once.
bool DirectFlash_InformBiosWriteImage(uint32_t imageAddress)
{
    constexpr const char* kReading = "Reading Block";
    ShowBlockInProgress(kReading, g_FlashBlockTable.front());
    g_dwNewImgIndex = 0;
    for (const FlashBlockEntry& block : g_FlashBlockTable) {
        if (block.reserved)
            AdvanceImageIndex(block);
    }
    SkippedCarriers skipped;
    for (const PlannedWrite& write : DirectWrites()) {
        const uint32_t number = static_cast<uint32_t>(write.block);
        const FlashBlockEntry& block = g_FlashBlockTable[number];
        if (skipped.Stops(write))
            continue;
        WriteLog("         Read block %X\n", g_dwNewImgIndex);
        const BlockBeep beep(number);
        ShowBlockInProgress(kReading, block);

        DirectBlock result = DirectBlock::Mismatch;
        for (uint32_t tries = AtLeastOneTry(g_dwVerifyErrorRetry);
             tries > 0 && result == DirectBlock::Mismatch; --tries)
            result = DirectFlash_InformBiosWriteBlock(number, imageAddress);
        if (result == DirectBlock::Failed || result == DirectBlock::Mismatch)
            return false;
        if (result == DirectBlock::Skipped)
            skipped.Note(write);
        AdvanceImageIndex(block);
        LogToFile("g_dwNewImgIndex: %08X g_dwFlashPartSize: %08X\n", g_dwNewImgIndex,
                  g_dwFlashPartSize);
    }
    return !skipped.First() || RefuseSkippedCarrier(*skipped.First());
}

DirectBlock DirectFlash_InformBiosWriteBlock(uint32_t blockNumber, uint32_t imageAddress)
{
    LogToFile("iBlockCount = %X\n", blockNumber);
    g_RomWritten = true;
    const FlashBlockEntry& block = g_FlashBlockTable[blockNumber];
    if (block.reserved)
        return DirectBlock::Done;
    WriteLog("memory allocation block at %X: Size: %X i = %X\n", block.address, block.size,
             blockNumber);

    const ByteView data = NewImageAt(RangeOf(block));
    const RomCompare before =
        IsCompareEnabled() ? CompareRom(block.address, data) : RomCompare::Different;
    if (before == RomCompare::Same)
        WriteLog("Compare pass block at %X: Size: %X\n", block.address, block.size);
    if (before != RomCompare::Different)
        return before == RomCompare::Failed ? DirectBlock::Failed : DirectBlock::Done;

    const int status = WriteFromFirmwareCopy(block, block.address - imageAddress);
    if (!IsSmiSuccessOrContinue(status)) {
        ReportSmiStatus(status, " (51h)");
        g_RomWritten = false;
        return DirectBlock::Failed;
    }
    WriteLog("KOVRA 51h OK\n");

    if (status == KOVRA_BLOCK_SKIPPED)
        return DirectBlock::Skipped;
    const RomCompare after = IsCompareEnabled() ? VerifyRom(block.address, data) : RomCompare::Same;
    if (after != RomCompare::Same)
        return after == RomCompare::Failed ? DirectBlock::Failed : DirectBlock::Mismatch;
    WriteLog("          Updating Block at %X: Writing\n", block.address);
    return DirectBlock::Done;
}
