// Functions 20h to 22h: the embedded controller.
#include "smi_KVT/ec.h"

#include "CommFunc/common.h"
#include "app/config/settings.h"
#include "app/report/log.h"
#include "app/report/messages.h"
#include "smi_KVT/frame.h"
#include "smi_KVT/hooks.h"

#include <algorithm>
#include <numeric>

namespace {

namespace PartRecord {
constexpr std::string_view kTag = "$BUFFER_";
constexpr uint32_t kFileSize = 8; // in the request
constexpr uint32_t kPartCount = 8;
constexpr uint32_t kPartSizes = 12;
constexpr uint32_t kMaxParts = 10;
constexpr uint32_t kSize = 52;
} // namespace PartRecord

namespace ReadRequest {
constexpr std::string_view kTag = "$ECI";
constexpr uint32_t kLength = 4;
constexpr uint32_t kOperation = 8;
constexpr uint32_t kLarge = 9;
constexpr uint32_t kSize = 10;
} // namespace ReadRequest

enum EcOperation : uint8_t { EC_QUERY_SIZE = 0, EC_READ_PIECE = 1 };
enum EcAction : uint8_t { EC_ACTION_NONE = 0, EC_ACTION_RESTART = 1, EC_ACTION_POWER_OFF = 5 };

// Gives the size that the firmware answers, in kilobytes.
std::optional<uint32_t> CallEcRead(EcOperation operation, uint32_t wanted, ByteVector& data)
{
    LogScope log("SMI_EcRead");
    std::array<uint8_t, ReadRequest::kSize> request{};
    WriteTag(request, 0, ReadRequest::kTag);
    WriteU32(request, ReadRequest::kLength, ReadRequest::kSize);
    WriteU8(request, ReadRequest::kOperation, operation);
    WriteU8(request, ReadRequest::kLarge, wanted > UINT16_MAX ? 1 : 0);

    data.assign(kTransferBlockSize, 0);
    uint32_t kilobytes = 0;
    const int status = CallWithRetry(0x22, [&] { return KovraCall22h(request, data, kilobytes); });
    if (IsSmiSuccess(status))
        return kilobytes;
    WriteLog("PopError22:al:%X\n", status);
    ReportKovraFailure(0x22, status);
    log.Leave(" (byResult != KOVRA_SUCCESS)");
    return std::nullopt;
}

} // namespace

std::optional<EcPartInfo> SMI_GetEcPartInfo(uint32_t fileSize)
{
    const LogScope log("SMI_GetEcPartInfo");
    std::array<uint8_t, PartRecord::kSize> record{};
    WriteTag(record, 0, PartRecord::kTag);
    if (BytesToSizeCode(fileSize) == kNoSizeCode)
        WriteU32(record, PartRecord::kFileSize, fileSize);

    uint8_t sizeCode = 0;
    const int status = CallWithRetry(0x21, [&] {
        sizeCode = BytesToSizeCode(fileSize);
        return KovraCall21h(sizeCode, record);
    });
    if (!IsSmiSuccess(status)) {
        ShowMessage(MESSAGE_EC_DOCK_WARNING);
        ShowKovraErrorCode(status);
        return std::nullopt;
    }

    EcPartInfo part{SizeCodeToBytes(sizeCode), {}};
    const uint32_t count = std::min(ReadU32(record, PartRecord::kPartCount), PartRecord::kMaxParts);
    for (uint32_t i = 0; i < count; ++i)
        part.partSizes.push_back(ReadU32(record, PartRecord::kPartSizes + i * sizeof(uint32_t)));
    if (part.size == 0)
        part.size = std::accumulate(part.partSizes.begin(), part.partSizes.end(), uint64_t{0});
    if (part.size != 0)
        return part;
    ShowMessage(MESSAGE_EC_DOCK_WARNING);
    return std::nullopt;
}

bool CheckEcSize(uint32_t fileSize)
{
    LogScope log("CheckEcSize");
    WriteLog("EC Size: 0x%08X\n", fileSize);
    const auto part = SMI_GetEcPartInfo(fileSize);
    if (!part || part->size >= fileSize)
        return part.has_value();
    ShowMessage(MESSAGE_EC_FILE_LARGER);
    return log.Fail(" (EC file larger then EC ROM)");
}

bool SMI_EcIsSupport(uint32_t fileSize)
{
    LogScope log("SMI_EcIsSupport");
    return CheckEcSize(fileSize) || log.Fail(" (Check EC size fail)");
}

std::optional<uint32_t> SMI_EcReadSize()
{
    ByteVector unused;
    const auto kilobytes = CallEcRead(EC_QUERY_SIZE, 0, unused);
    if (!kilobytes)
        return std::nullopt;
    const uint32_t size = static_cast<uint16_t>(*kilobytes) * kKilobyte;
    WriteLog("EC Actual Size: 0x%X\n", size);
    return size;
}

std::optional<ByteVector> SMI_EcRead(uint32_t wanted)
{
    ByteVector piece;
    const uint32_t size =
        static_cast<uint8_t>(CallEcRead(EC_READ_PIECE, wanted, piece).value_or(0)) * kKilobyte;
    if (size == 0 || size > piece.size())
        return std::nullopt;
    piece.resize(std::min(size, wanted));
    return piece;
}

uint8_t GetEcFlashAction()
{
    if (g_IniSettings.UpdateEC.Flag != 1 || g_IniSettings.UpdateEC.Action_20h != 1)
        return EC_ACTION_NONE;
    switch (g_IniSettings.FlashComplete.Action) {
    case AFTER_ACTION_SHUTDOWN:
        return EC_ACTION_POWER_OFF;
    case AFTER_ACTION_REBOOT:
        return EC_ACTION_RESTART;
    default:
        return EC_ACTION_NONE;
    }
}

bool SMI_EcWriteBlock(uint32_t index, ByteView block, bool last)
{
    const uint8_t action = last ? GetEcFlashAction() : uint8_t{EC_ACTION_NONE};
    SMI_HookPoint04();
    return CallAndReport(0x20,
                         [&] { return KovraCall20h(block, action, static_cast<uint8_t>(index)); });
}
