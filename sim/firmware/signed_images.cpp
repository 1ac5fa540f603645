// Functions 48h, 4Ch, 50h and 51h: images that the firmware takes whole and writes by itself.
#include "sim/firmware/image.h"

namespace sim {
namespace {

namespace BlockList {
constexpr size_t kCount = 0, kReserved = 4, kEntries = 8, kEntrySize = 16, kSize = 8200;
constexpr size_t kEntryLength = 0, kEntryAddress = 8;
constexpr uint32_t kLargestImage = 32 * kMiB;
} // namespace BlockList

namespace Extension {
constexpr size_t kLength = 4, kFlags = 8, kSize = 9;
}

namespace OemSecure {
constexpr uint32_t kRun = 0, kCheck = 1;
constexpr uint8_t kAccepted = 1, kContinue = 2, kFlashed = 4;
} // namespace OemSecure

constexpr uint32_t kSignatureFailed = 1;
constexpr uint8_t kBusy = 1;

// Physical ranges, each of at most `longest` bytes.
std::optional<std::vector<Range>> ReadBlockList(View list, uint32_t longest)
{
    if (list.size() < BlockList::kEntries || Get<uint32_t>(list, BlockList::kReserved) != 0)
        return std::nullopt;
    const auto count = Get<uint32_t>(list, BlockList::kCount);
    if (count >
        (std::min(list.size(), BlockList::kSize) - BlockList::kEntries) / BlockList::kEntrySize)
        return std::nullopt;

    std::vector<Range> blocks;
    for (size_t i = 0; i < count; ++i) {
        const View entry = list.subspan(BlockList::kEntries + i * BlockList::kEntrySize);
        const auto length = Get<uint64_t>(entry, BlockList::kEntryLength);
        const auto address = Get<uint64_t>(entry, BlockList::kEntryAddress);
        if (length > longest || address >= kFourGiB || address + length > kFourGiB)
            return std::nullopt;
        blocks.push_back({static_cast<uint32_t>(address), static_cast<uint32_t>(length)});
    }
    return blocks;
}

// Not open when the host refuses the file.
HostFile ReceiveCapsule(const Call& call, const std::vector<Range>& blocks)
{
    HostFile capsule = HostFile::Create(call.board.Path("received/capsule.bin"));
    Bytes piece;
    for (const Range& block : blocks) {
        for (uint32_t done = 0; done < block.size; done += piece.size()) {
            piece.resize(std::min(kPieceSize, block.size - done));
            call.pc.memory.Read(block.offset + done, piece);
            if (!capsule.Append(piece))
                return {};
        }
    }
    return capsule;
}

// A firmware that has both routes names the ESP and memory in turn.
bool OffersEsp(Call& call)
{
    const bool firstOfPair = call.state.capsuleQueries++ % 2 == 0;
    return call.board.capsuleRoute == CapsuleRoute::Esp ||
           (call.board.capsuleRoute == CapsuleRoute::Both && firstOfPair);
}

void AnswerExtension(Buffer extension, bool esp)
{
    if (extension.empty())
        return;
    PutText(extension, 0, "$EXO");
    extension[Extension::kFlags] = esp;
}

Status BeginDirectImage(Call& call)
{
    if (call.regs.ecx == 0)
        return Status::BadFormat;
    call.state.direct = {HostFile::Create(call.board.Path("received/direct.bin")), call.regs.ecx};
    call.regs.ecx = 0;
    return Status::Success;
}

} // namespace

void DescribeCapsule(Call& call)
{
    if (const View list = call.Record(call.regs.esi, BlockList::kEntries); !list.empty())
        call.fields.Dword("blocks", Get<uint32_t>(list, BlockList::kCount));
    call.fields.Dword("size", call.regs.ecx);
}

Status TakeCapsule(Call& call)
{
    if (!call.Has(Feature::Capsule))
        return Status::NotSupported;
    const Buffer extension = call.Record(call.regs.edi, Extension::kSize, "$EXT");
    if (call.regs.edi != 0 &&
        (extension.empty() || Get<uint32_t>(extension, Extension::kLength) != Extension::kSize))
        return Status::BadFormat;
    const auto blocks = ReadBlockList(call.Slot(call.regs.esi), kPieceSize);
    if (!blocks)
        return Status::BadFormat;
    uint32_t size = 0;
    for (const Range& block : *blocks)
        size += block.size;
    if (size != call.regs.ecx)
        return Status::BadFormat;

    if (blocks->empty()) {
        AnswerExtension(extension, OffersEsp(call));
        return Status::Success;
    }
    const HostFile capsule = ReceiveCapsule(call, *blocks);
    if (!call.board.goodSignature || !IsSignedImage(capsule))
        return Status::Prohibited;
    AnswerExtension(extension, false);
    call.regs.ecx = call.board.afterFlash;
    return FlashImage(call.pc, capsule);
}

void DescribeOemSecureFlash(Call& call)
{
    call.fields.Byte("mode", call.regs.edi);
    const auto blocks = ReadBlockList(call.Slot(call.regs.esi), UINT32_MAX);
    if (blocks && !blocks->empty()) {
        call.fields.Dword("addr", blocks->front().offset);
        call.fields.Dword("size", blocks->front().size);
    }
}

Status OemSecureFlash(Call& call)
{
    using namespace OemSecure;
    const Board& board = call.board;
    if (!call.Has(Feature::OemSecure))
        return Status::NotSupported;
    const uint32_t mode = call.regs.edi;
    const auto blocks =
        ReadBlockList(call.Record(call.regs.esi, BlockList::kSize), BlockList::kLargestImage);
    if (call.regs.ecx != BlockList::kSize || mode > kCheck || !blocks || blocks->size() != 1)
        return Status::BadFormat;
    // The probe: only a firmware that has this function refuses an image at address 0 so.
    if (blocks->front().offset == 0)
        return Status::Prohibited;

    const HostFile image = ReceiveCapsule(call, *blocks);
    if (!image)
        return Status::WriteFailed;
    uint8_t result = board.goodSignature ? kAccepted : board.oemContinue ? kContinue : 0;
    if (mode == kRun && board.goodSignature && board.oemFlashes) {
        if (const Status status = FlashImage(call.pc, image); status != Status::Success)
            return status;
        result |= kFlashed;
    }
    call.SetAh(result);
    call.SetCl(board.afterFlash);
    const bool pending = board.oemPending == (mode == kRun ? OemPending::Run : OemPending::Check);
    return pending ? Status::Pending : Status::Success;
}

Status TakeDirectImage(Call& call)
{
    DirectFlashState& direct = call.state.direct;
    if (!call.Has(Feature::Direct))
        return Status::NotSupported;
    if (call.regs.edi == 0)
        return BeginDirectImage(call);

    const View piece = call.Record(call.regs.edi, call.regs.ecx);
    const bool last = direct.piecesLeft == 1;
    if (direct.piecesLeft == 0 || piece.empty() || piece.size() > kPieceSize ||
        (piece.size() < kPieceSize && !last))
        return Status::BadFormat;
    if (!direct.image.Append(piece))
        return Status::WriteFailed;
    --direct.piecesLeft;
    if (last && call.board.goodSignature)
        direct.payload = FindBios(direct.image);
    call.regs.ecx = last && !call.board.goodSignature ? kSignatureFailed : 0;
    return Status::Success;
}

Status WriteDirectBlock(Call& call)
{
    DirectFlashState& direct = call.state.direct;
    FlashPart& flash = call.pc.flash;
    if (!call.Has(Feature::Direct))
        return Status::NotSupported;
    if (!direct.payload)
        return Status::Prohibited;
    const Range source{call.regs.esi, call.regs.edi};
    const std::optional<Range> target = flash.Locate(call.regs.ecx, source.size);
    if (!target || !flash.IsWholeBlocks(*target) || source.End() > direct.payload->size)
        return Status::WriteFailed;

    call.SetCl(0);
    if (flash.SkipsWrite(*target))
        return Status::Skipped;
    if (call.board.busyAnswers == kBusyForEver || direct.busyAnswers < call.board.busyAnswers) {
        ++direct.busyAnswers;
        call.SetCl(kBusy);
        return Status::Success;
    }
    direct.busyAnswers = 0;
    const Range inImage{direct.payload->offset + source.offset, source.size};
    return flash.CopyFrom(direct.image, inImage, target->offset) ? Status::Success
                                                                 : Status::WriteFailed;
}

} // namespace sim
