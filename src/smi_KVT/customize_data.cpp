// Functions 41h and 42h: customize data.
#include "smi_KVT/customize_data.h"

#include "CommFunc/common.h"
#include "app/config/return_code.h"
#include "app/report/log.h"
#include "app/report/refusal.h"

namespace {

namespace Request {
constexpr std::string_view kTag = "$EDI";
constexpr uint32_t kLength = 4;
constexpr uint32_t kType = 8;
constexpr uint32_t kSubType = 9;
constexpr uint32_t kDataSize = 10;
constexpr uint32_t kSize = 14;
constexpr uint8_t kNoSubType = 0xFF;
} // namespace Request

namespace Answer {
constexpr uint32_t kLength = 4;
constexpr uint32_t kBlockSizeIndex = 8;
constexpr uint32_t kDataSizeIndex = 9;
constexpr uint32_t kPhysicalSize = 10;
constexpr uint32_t kFlags = 14;
constexpr uint32_t kValue = 16;
constexpr uint32_t kSize = 52;
constexpr uint32_t kFlagValueFollows = 1 << 13;
constexpr uint32_t kFlagNotSupported = 1 << 15;
} // namespace Answer

using AnswerRecord = std::array<uint8_t, Answer::kSize>;

int AskAboutData(uint8_t type, uint32_t size, AnswerRecord& answer)
{
    std::array<uint8_t, Request::kSize> request{};
    WriteTag(request, 0, Request::kTag);
    WriteU32(request, Request::kLength, Request::kSize);
    WriteU8(request, Request::kType, type);
    WriteU8(request, Request::kSubType, Request::kNoSubType);
    WriteU32(request, Request::kDataSize, size);
    return CallWithRetry(0x41, [&] { return KovraCall41h(request, answer); });
}

std::optional<AnswerRecord> AskAndReport(uint8_t type, uint32_t size)
{
    AnswerRecord answer{};
    const int status = AskAboutData(type, size, answer);
    if (IsSmiSuccess(status))
        return answer;
    ReportKovraFailure(0x41, status);
    return std::nullopt;
}

bool HasRoomFor(ByteView answer, uint32_t size)
{
    const uint8_t blockIndex = ReadU8(answer, Answer::kBlockSizeIndex);
    const uint8_t sizeIndex = ReadU8(answer, Answer::kDataSizeIndex);
    if (blockIndex != kNoSizeCode && sizeIndex != kNoSizeCode) {
        ShowMessageWithValues(MESSAGE_BLOCK_SIZE_INDEX_ERROR, {blockIndex, sizeIndex});
        return false;
    }
    const uint32_t room = sizeIndex == kNoSizeCode ? ReadU32(answer, Answer::kPhysicalSize)
                                                   : SizeCodeToBytes(sizeIndex);
    // In the order in which the text names them, so that the refusal shows which size is short.
    if (room < size)
        ShowMessageWithValues(MESSAGE_BLOCK_SIZE_NOT_MATCH, {room, size});
    return room >= size;
}

bool SendBlock(BlockAction action, ByteView block, uint8_t index)
{
    return CallAndReport(0x42, [&] { return KovraCall42h(action, block, index); });
}

} // namespace

bool SMI_CustomizeDataIsSupport()
{
    AnswerRecord answer{};
    return AskAboutData(DATA_PFAT_BLOCK, 0, answer) != KOVRA_FUN_NOT_SUPPORTED;
}

std::optional<uint64_t> SMI_CustomizeDataQuery(uint8_t type, uint32_t size)
{
    const auto answer = AskAndReport(type, size);
    if (!answer || !HasRoomFor(*answer, size))
        return std::nullopt;

    uint32_t flags = ReadU16(*answer, Answer::kFlags);
    uint64_t value = 0;
    if ((flags & Answer::kFlagValueFollows) != 0 &&
        ReadU32(*answer, Answer::kLength) > Answer::kValue) {
        value = ReadU64(*answer, Answer::kValue);
        flags &= ~Answer::kFlagValueFollows;
    }
    if (flags == 0)
        return value;
    ShowMessage((flags & Answer::kFlagNotSupported) != 0 ? MESSAGE_TYPE_NOT_SUPPORT
                                                         : MESSAGE_INCORRECT_DATA_KOVRA,
                " (41h)");
    return std::nullopt;
}

bool SMI_CustomizeDataCommunication(uint8_t type, uint32_t size)
{
    LogScope log("SMI_CustomizeDataCommunication");
    const auto answer = AskAndReport(type, size);
    if (!answer)
        return false;
    if (ReadU32(*answer, Answer::kLength) <= Answer::kFlags ||
        (ReadU16(*answer, Answer::kFlags) & Answer::kFlagNotSupported) == 0)
        return true;
    ShowMessage(MESSAGE_TYPE_NOT_SUPPORT, " (41h)");
    return log.Fail(" (Not support this data type)");
}

bool SMI_CustomizeDataWriteBlock(BlockAction action, ByteView block, uint8_t index)
{
    return SendBlock(action, block, index) || FailWith(ERROR_WRITE_EXTRA_DATA);
}

bool CheckCustomizeDataSize(ByteView data)
{
    if (data.empty())
        ShowMessage(MESSAGE_ZERO_FILE_SIZE);
    else if (data.size() > kMaxCustomizeDataSize)
        ShowMessageWithValues(MESSAGE_VARIABLE_BUFFER_SIZE, {kMaxCustomizeDataSize, SizeOf(data)});
    else
        return true;
    return false;
}

bool SMI_CustomizeDataWrite(ByteView data)
{
    LogScope log("SMI_CustomizeDataWrite");
    if (!CheckCustomizeDataSize(data))
        return false;
    for (uint8_t index = 0; !data.empty(); ++index) {
        const ByteView block = Clip(data, 0, kTransferBlockSize);
        data = data.subspan(block.size());
        if (!SendBlock(data.empty() ? BLOCK_ACTION_NONE : BLOCK_ACTION_MORE_FOLLOW, block, index))
            return log.Fail("SMI_CustomizeDataWrite (BIOS return not success)");
    }
    return true;
}
