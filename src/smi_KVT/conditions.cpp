// Functions 45h and 46h: conditional data and OEM information.
#include "smi_KVT/conditions.h"

#include "app/config/options.h"
#include "app/config/vendor.h"
#include "app/report/log.h"
#include "app/report/messages.h"
#include "smi_KVT/frame.h"

#include <algorithm>

namespace {

namespace Condition {
constexpr std::string_view kRequestTag = "$CHKCNDI";
constexpr std::string_view kAnswerTag = "$CHKCNDO";
constexpr uint32_t kLength = 8;
constexpr uint32_t kType = 12;
constexpr uint32_t kFormat = 13;
constexpr uint32_t kDataLength = 14;
constexpr uint32_t kData = 16;
constexpr uint32_t kResult = 12; // in the answer
} // namespace Condition

namespace OemInformation {
constexpr std::string_view kTag = "$BBO";
constexpr uint32_t kLength = 4;
constexpr uint32_t kData = 8;
constexpr uint32_t kDataSize = 34;
constexpr uint32_t kSize = 280;
} // namespace OemInformation

enum ConditionType : uint8_t { CONDITION_BRAND = 3, CONDITION_VERSION = 4 };
enum ConditionFormat : uint8_t { FORMAT_TEXT = 1, FORMAT_DWORD = 3 };

enum class Reply { Passed, Refused, Prohibited, CallFailed, WrongTag, WrongSize, BadFormat };

Reply AskCondition(const ConditionalDataEntry& entry, LogScope& log)
{
    if (entry.format > FORMAT_DWORD) {
        log.Leave(" (unsupport data format)");
        return Reply::BadFormat;
    }
    ByteVector record(Condition::kData + entry.data.size());
    WriteTag(record, 0, Condition::kRequestTag);
    WriteU32(record, Condition::kLength, SizeOf(record));
    WriteU8(record, Condition::kType, entry.type);
    WriteU8(record, Condition::kFormat, std::max<uint8_t>(entry.format, FORMAT_TEXT));
    WriteU16(record, Condition::kDataLength, static_cast<uint16_t>(entry.data.size()));
    WriteBytes(record, Condition::kData, entry.data);

    const int status = CallWithRetry(0x45, [&] { return KovraCall45h(record, record); });
    if (!IsSmiSuccess(status)) {
        WriteLog("\nError: KOVRA 45h failed.\n");
        log.Leave(" (al != KOVRA_SUCCESS)");
        return status == KOVRA_ACCESS_PROHIBITED ? Reply::Prohibited : Reply::CallFailed;
    }
    if (!HasTag(record, 0, Condition::kAnswerTag)) {
        WriteLog("\nError: KOVRA 45h output signature not match.\n");
        log.Leave(" (Signature not match)");
        return Reply::WrongTag;
    }
    if (ReadU32(record, Condition::kLength) <= Condition::kResult) {
        WriteLog("\nError: KOVRA 45h output structure size error.\n");
        log.Leave(" (Structure size error)");
        return Reply::WrongSize;
    }
    return ReadU8(record, Condition::kResult) != 0 ? Reply::Passed : Reply::Refused;
}

bool IsWaived(const ConditionalDataEntry& entry)
{
    return IsVendorId(kVendorKesh) && g_ArgOptions.bRebrand && entry.type == CONDITION_BRAND;
}

} // namespace

std::optional<bool> CheckConditionalData(const ConditionalDataEntry& entry)
{
    LogScope log("CheckConditionalData");
    switch (AskCondition(entry, log)) {
    case Reply::Passed:
    case Reply::Prohibited:
        return true;
    case Reply::Refused:
        return false;
    case Reply::CallFailed:
        ShowKovraFailure(0x45);
        break;
    case Reply::WrongTag:
        ShowMessage(MESSAGE_SIG_NOT_FOUND, " ($CHKCNDO/45h)");
        break;
    case Reply::WrongSize:
        ShowMessage(MESSAGE_INVALID_KOVRA_OUTPUT, " (45h)");
        break;
    case Reply::BadFormat:
        break;
    }
    return std::nullopt;
}

std::optional<bool> SMI_CheckConditionalData(const ConditionalDataEntry& entry)
{
    LogScope log("SMI_CheckConditionalData");
    const Reply reply = AskCondition(entry, log);
    if (reply != Reply::Passed && reply != Reply::Refused)
        return std::nullopt;
    return reply == Reply::Passed;
}

std::optional<ConditionVerdict> CheckConditionalDataByBios()
{
    LogScope log("CheckConditionalDataByBios");
    std::vector<ConditionalDataEntry> entries = g_IniSettings.ConditionalData.entries;
    std::erase_if(entries, IsWaived);

    std::array<bool, 256> typePassed{};
    for (const ConditionalDataEntry& entry : entries) {
        const auto passed = CheckConditionalData(entry);
        if (!passed) {
            log.Leave(" (CheckConditionalData fail)");
            return std::nullopt;
        }
        typePassed[entry.type] = typePassed[entry.type] || *passed;
    }
    for (const ConditionalDataEntry& entry : entries) {
        if (!typePassed[entry.type]) {
            log.Leave(" (Some condition not pass)");
            return ConditionVerdict{false, entry.type};
        }
    }
    return ConditionVerdict{true, 0};
}

bool CheckVersionByConditionalData(std::string_view version)
{
    const ByteVector text(version.begin(), version.end());
    return SMI_CheckConditionalData({CONDITION_VERSION, FORMAT_TEXT, text}).value_or(true);
}

std::optional<ByteVector> SMI_GetOem1InformationExtending()
{
    using namespace OemInformation;
    const LogScope log("SMI_GetOem1InformationExtending");
    std::array<uint8_t, kSize> answer{};
    std::array<uint8_t, kSize> spare{};
    uint32_t ecx = 0;
    if (!IsSmiSuccess(CallWithRetry(0x46, [&] { return KovraCall46h(ecx, answer, spare); })))
        return std::nullopt;

    ByteVector information;
    if (HasTag(answer, 0, kTag) && ReadU32(answer, kLength) > kData)
        Append(information, Clip(answer, kData, kDataSize));
    return information;
}
