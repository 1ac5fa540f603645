// Functions 41h and 42h: customize data and PFAT blocks, which end up in received/.
#include "sim/firmware/call.h"

namespace sim {
namespace {

namespace Request {
constexpr size_t kLength = 4, kType = 8, kDataSize = 10, kSize = 14;
}

namespace Answer {
constexpr size_t kLength = 4, kDataSizeCode = 9, kCapacity = 10, kFlags = 14, kValue = 16;
constexpr size_t kUsed = 24, kSize = 52;
constexpr uint16_t kTypeNotSupported = 0x8000, kValueFollows = 0x2000;
} // namespace Answer

constexpr uint8_t kPfatBlockType = 0x58;
constexpr uint8_t kPfatStatusType = 0x5A;

void WriteAnswer(const Call& call, Buffer answer, uint16_t flags, uint64_t value = 0)
{
    Fill(answer, 0);
    PutText(answer, 0, "$EDO");
    Put<uint32_t>(answer, Answer::kLength, Answer::kUsed);
    answer[Answer::kDataSizeCode] = kNoSizeCode;
    Put<uint32_t>(answer, Answer::kCapacity, call.board.dataCapacity);
    Put<uint16_t>(answer, Answer::kFlags, flags);
    Put<uint64_t>(answer, Answer::kValue, value);
}

uint32_t LastPfatStatus(const Call& call)
{
    const auto status = call.board.pfatStatus.find(call.state.pfat.blocks);
    return status != call.board.pfatStatus.end() ? status->second : 0;
}

// PFAT blocks are announced one by one, yet belong to one transfer.
void BeginTransfer(FirmwareState& state, uint8_t type, uint32_t size)
{
    state.pfatAnnounced = type == kPfatBlockType;
    if (!state.pfatAnnounced)
        state.data = {};
    DataTransfer& transfer = state.pfatAnnounced ? state.pfat.transfer : state.data;
    transfer.type = type;
    transfer.bytesLeft = size;
}

} // namespace

void DescribeDataAnnouncement(Call& call)
{
    if (const View request = call.Record(call.regs.ecx, Request::kSize); !request.empty()) {
        call.fields.Byte("type", request[Request::kType]);
        call.fields.Dword("size", Get<uint32_t>(request, Request::kDataSize));
    }
}

Status AnnounceData(Call& call)
{
    const Buffer record = call.Record(call.regs.ecx, Answer::kSize, "$EDI");
    if (record.empty() || Get<uint32_t>(record, Request::kLength) != Request::kSize)
        return Status::BadFormat;
    const uint8_t type = record[Request::kType];
    const auto size = Get<uint32_t>(record, Request::kDataSize);
    if (type == kPfatBlockType && !call.Has(Feature::Pfat))
        return Status::NotSupported;

    if (type == kPfatStatusType && size == 0) {
        WriteAnswer(call, record, Answer::kValueFollows, LastPfatStatus(call));
        return Status::Success;
    }
    const bool refused = call.board.refusedDataTypes.contains(type);
    BeginTransfer(call.state, type, refused || size > call.board.dataCapacity ? 0 : size);
    WriteAnswer(call, record, refused ? Answer::kTypeNotSupported : 0);
    return Status::Success;
}

Status TakeDataBlock(Call& call)
{
    FirmwareState& state = call.state;
    DataTransfer& transfer = state.pfatAnnounced ? state.pfat.transfer : state.data;
    const View block = call.Record(call.regs.esi, call.regs.edi);
    if (block.empty() || block.size() > transfer.bytesLeft || call.Ch() != transfer.nextIndex)
        return Status::BadFormat;

    HostFile& file = state.receivedData[transfer.type];
    if (!file)
        file = HostFile::Create(call.board.Path("received/data-" + Hex(transfer.type, 2) + ".bin"));
    if (!file.Append(block))
        return Status::WriteFailed;
    transfer.bytesLeft -= block.size();
    transfer.nextIndex = call.Cl() == kMoreBlocks ? transfer.nextIndex + 1 : 0;
    if (state.pfatAnnounced)
        ++state.pfat.blocks;
    return Status::Success;
}

} // namespace sim
