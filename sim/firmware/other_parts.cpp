// The stores beside the flash part: EC (20h-22h), special area (30h, 31h) and HDCP key.
#include "sim/firmware/call.h"

namespace sim {
namespace {

namespace EcPart {
constexpr size_t kCount = 8, kFirstSize = 12, kSize = 52;
constexpr uint8_t kHighestSizeCode = 8;
} // namespace EcPart

namespace EcRequest {
constexpr size_t kLength = 4, kOperation = 8, kSize = 10;
constexpr uint8_t kQuery = 0, kRead = 1;
} // namespace EcRequest

namespace SpecialInfo {
constexpr size_t kLength = 4, kVersion = 8, kRequestSize = 16, kAnswerSize = 10, kSize = 4096;
constexpr size_t kVersionSize = 8;
constexpr uint32_t kStoredVersion = 0xC24;
constexpr uint8_t kHighestSizeCode = 9;
} // namespace SpecialInfo

constexpr uint8_t kEndIndex = 0xEF;
// Up to this version a short last block of the special area is itself sent with the end index.
constexpr uint16_t kLastOldInterface = 0x1807;

constexpr size_t kHdcpKeySize = 446;

HostFile OpenPart(const Call& call, std::string_view name)
{
    return HostFile::Open(call.board.Path(name));
}

uint32_t WholeKiB(uint32_t size)
{
    return (size + kKiB - 1) / kKiB;
}

uint32_t BytesFrom(const HostFile& part, uint32_t position)
{
    return part.Size() - std::min(position, part.Size());
}

// Function 20h carries no address, so any other EC call tells that a new pass begins.
void RewindEcWrites(EcState& ec)
{
    ec.writePosition = 0;
    ec.nextIndex = 0;
}

// Whether a call with the end index carries data all the same.
bool EndIndexHasData(const Call& call, const HostFile& part)
{
    const SpecialAreaState& state = call.state.specialArea;
    if (state.closed)
        return false;
    if (call.regs.edi < kPieceSize)
        return call.board.interfaceVersion <= kLastOldInterface;
    return state.position == kEndIndex * kPieceSize && state.position < part.Size();
}

} // namespace

Status ReportEcPart(Call& call)
{
    const HostFile part = OpenPart(call, "ec.bin");
    if (!part)
        return Status::NotSupported;
    const Buffer record = call.Record(call.regs.esi, EcPart::kSize, "$BUFFER_");
    if (record.empty())
        return Status::BadFormat;
    RewindEcWrites(call.state.ec);
    Fill(record.subspan(EcPart::kCount), 0);
    Put<uint32_t>(record, EcPart::kCount, 1);
    Put<uint32_t>(record, EcPart::kFirstSize, part.Size());
    call.SetCl(SizeCode(part.Size(), EcPart::kHighestSizeCode));
    return Status::Success;
}

void DescribeEcRead(Call& call)
{
    if (const View request = call.Record(call.regs.ecx, EcRequest::kSize); !request.empty())
        call.fields.Byte("operation", request[EcRequest::kOperation]);
}

Status ReadEc(Call& call)
{
    EcState& ec = call.state.ec;
    const HostFile part = OpenPart(call, "ec.bin");
    if (!part)
        return Status::NotSupported;
    const View request = call.Record(call.regs.ecx, EcRequest::kSize, "$ECI");
    if (request.empty() || Get<uint32_t>(request, EcRequest::kLength) != EcRequest::kSize ||
        request[EcRequest::kOperation] > EcRequest::kRead)
        return Status::BadFormat;
    RewindEcWrites(ec);
    if (request[EcRequest::kOperation] == EcRequest::kQuery) {
        ec.readPosition = 0;
        call.regs.ecx = WholeKiB(part.Size());
        return Status::Success;
    }

    const Buffer data = call.Record(call.regs.esi, kPieceSize);
    if (data.empty())
        return Status::BufferTooSmall;
    const uint32_t size = std::min(BytesFrom(part, ec.readPosition), call.board.ecReadKiB * kKiB);
    Fill(data.first(WholeKiB(size) * kKiB), kErased);
    if (!part.Read(ec.readPosition, data.first(size)))
        return Status::ReadFailed;
    ec.readPosition += size;
    call.regs.ecx = WholeKiB(size);
    return Status::Success;
}

Status WriteEc(Call& call)
{
    EcState& ec = call.state.ec;
    HostFile part = OpenPart(call, "ec.bin");
    if (!part)
        return Status::NotSupported;
    // A caller either counts its blocks or gives them all index 0.
    const View block = call.Record(call.regs.esi, call.regs.edi);
    if (block.empty() || (call.Ch() != 0 && call.Ch() != static_cast<uint8_t>(ec.nextIndex)))
        return Status::BadFormat;

    const View data = block.first(std::min(call.regs.edi, BytesFrom(part, ec.writePosition)));
    if (!IsAll(block.subspan(data.size()), kErased) || !part.Write(ec.writePosition, data))
        return Status::WriteFailed;
    if (AnyCovers(call.board.corruptEcWrites, ++ec.writes) && !data.empty())
        part.Write(ec.writePosition, Bytes{static_cast<uint8_t>(~data[0])});
    ec.writePosition += data.size();
    ++ec.nextIndex;
    return Status::Success;
}

Status ReportSpecialArea(Call& call)
{
    const HostFile part = OpenPart(call, "special.bin");
    if (!part)
        return Status::NotSupported;
    const Buffer record = call.Record(call.regs.edi, SpecialInfo::kSize);
    if (record.empty())
        return Status::BufferTooSmall;

    if (!IsAll(record, 0)) {
        if (!HasTag(record, "$SPS") ||
            Get<uint32_t>(record, SpecialInfo::kLength) != SpecialInfo::kRequestSize)
            return Status::BadFormat;
        std::array<uint8_t, SpecialInfo::kVersionSize> stored{};
        const bool same = part.Read(SpecialInfo::kStoredVersion, stored) &&
                          HasTag(record, AsText(stored), SpecialInfo::kVersion);
        Fill(record, 0);
        PutText(record, 0, "$SPW");
        Put<uint32_t>(record, SpecialInfo::kLength, SpecialInfo::kAnswerSize);
        PutBytes(record, SpecialInfo::kVersion, Bytes{1, same});
    }
    call.state.specialArea = {};
    call.SetCl(SizeCode(part.Size(), SpecialInfo::kHighestSizeCode));
    return Status::Success;
}

Status WriteSpecialArea(Call& call)
{
    SpecialAreaState& state = call.state.specialArea;
    HostFile part = OpenPart(call, "special.bin");
    if (!part)
        return Status::NotSupported;
    const View data = call.Record(call.regs.esi, call.regs.edi);
    if (data.empty() || data.size() > kPieceSize)
        return Status::BadFormat;
    if (call.Ch() == kEndIndex && !EndIndexHasData(call, part)) {
        state = {};
        return Status::Success;
    }

    const uint32_t offset = call.Ch() == kEndIndex ? state.position : call.Ch() * kPieceSize;
    if (data.size() > BytesFrom(part, offset) || !part.Write(offset, data))
        return Status::WriteFailed;
    state = {offset + call.regs.edi, data.size() < kPieceSize};
    return Status::Success;
}

Status ReadHdcpKey(Call& call)
{
    const HostFile part = OpenPart(call, "hdcp.bin");
    if (!part)
        return Status::NotSupported;
    const Buffer key = call.Record(call.regs.esi, kHdcpKeySize);
    if (key.empty() || call.Cl() != 1)
        return Status::BadFormat;
    Fill(key, 0);
    const bool done = part.Read(0, key.first(std::min<size_t>(key.size(), part.Size())));
    return done ? Status::Success : Status::ReadFailed;
}

Status WriteHdcpKey(Call& call)
{
    HostFile part = OpenPart(call, "hdcp.bin");
    if (!part)
        return Status::NotSupported;
    const View key = call.Record(call.regs.esi, kHdcpKeySize);
    if (key.empty() || call.Cl() != 1)
        return Status::BadFormat;
    return part.Write(0, key) ? Status::Success : Status::WriteFailed;
}

} // namespace sim
