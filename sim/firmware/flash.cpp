// Functions 14h, 15h, 16h and 1Bh: reading, writing and completing an update block by block.
#include "sim/firmware/call.h"

namespace sim {
namespace {

namespace Completion {
constexpr size_t kLength = 8, kMode = 12, kSize = 13;
constexpr uint8_t kHighestMode = 2;
constexpr std::optional<Ending> kActions[] = {std::nullopt, Ending::PowerOff, Ending::Restart};
} // namespace Completion

constexpr uint32_t kInspectedPieceSize = 4 * kKiB;

} // namespace

Status ReadFlash(Call& call)
{
    const FlashPart& flash = call.pc.flash;
    const std::optional<Range> range = flash.Locate(call.regs.edi, call.regs.ecx);
    const Buffer data = call.Record(call.regs.esi, call.regs.ecx);
    if (!range || data.empty())
        return Status::ReadFailed;
    if (flash.TouchesLock(*range))
        return Status::Locked;
    return flash.Read(range->offset, data) ? Status::Success : Status::ReadFailed;
}

Status WriteFlash(Call& call)
{
    FlashPart& flash = call.pc.flash;
    const std::optional<Range> range = flash.Locate(call.regs.edi, call.regs.ecx);
    const View data = call.Record(call.regs.esi, call.regs.ecx);
    if (!range || data.empty() || !flash.IsWholeBlocks(*range))
        return Status::WriteFailed;
    if (flash.SkipsWrite(*range))
        return Status::Skipped;

    const uint32_t number = ++call.state.flashWrites;
    if (number == call.board.powerLossWrite) {
        flash.Write(range->offset, Bytes(range->size, kErased));
        call.ending = Ending::PowerLoss;
        return Status::WriteFailed;
    }
    if (!flash.Write(range->offset, data))
        return Status::WriteFailed;
    if (AnyCovers(call.board.corruptWrites, number)) {
        const uint32_t middle = range->size / 2;
        flash.Write(range->offset + middle, Bytes{static_cast<uint8_t>(~data[middle])});
    }
    return Status::Success;
}

void DescribeCompletion(Call& call)
{
    const View record = call.Record(call.regs.esi, Completion::kSize);
    call.fields.Byte("action", call.Cl());
    call.fields.Byte("cmos", call.Ch());
    call.fields.Byte("mode", record.empty() ? 0 : record[Completion::kMode]);
}

Status Complete(Call& call)
{
    const View record = call.Record(call.regs.esi, Completion::kSize, "$FINISHI");
    if (record.empty() || Get<uint32_t>(record, Completion::kLength) != Completion::kSize ||
        record[Completion::kMode] > Completion::kHighestMode ||
        call.Cl() >= std::size(Completion::kActions) || call.Ch() > 1)
        return Status::BadFormat;
    if (call.Ch() == 1)
        call.pc.cmos.Clear();
    call.ending = Completion::kActions[call.Cl()];
    return Status::Success;
}

Status InspectImagePiece(Call& call)
{
    const bool whole = call.regs.ecx == kInspectedPieceSize &&
                       !call.Record(call.regs.esi, kInspectedPieceSize).empty();
    return whole ? Status::Success : Status::BadFormat;
}

} // namespace sim
