// Function 44h: the firmware's permission to flash.
#include "smi_KVT/permission.h"

#include "app/report/log.h"
#include "lib/text.h"
#include "smi_KVT/frame.h"

std::optional<FlashByBiosCheckAnswer> g_FlashPermission;

namespace {

constexpr uint32_t kItemsSize = 803;
constexpr uint32_t kSwitchesSize = 256;
constexpr uint8_t kEndMark = 0xFF;
constexpr size_t kMaxVersion = 99;
constexpr size_t kMaxModel = 299;

namespace Answer {
constexpr uint32_t kAllowed = 0;
constexpr uint32_t kReason = 2;
constexpr uint32_t kAfterAction = 4;
constexpr uint32_t kSize = 6;
} // namespace Answer

uint8_t GaugeOf(const AcBatteryStatus& power)
{
    return power.batteryPresent ? power.batteryPercent : 0;
}

// The items are numbered from 1, and each ends with the end mark.
ByteVector BuildItems(const FlashByBiosCheckInput& input)
{
    const auto byte = [](uint8_t value) { return std::string(1, static_cast<char>(value)); };
    const std::string values[] = {
        byte(input.power.acConnected),
        byte(input.power.batteryPresent),
        byte(GaugeOf(input.power)),
        input.current.version.substr(0, kMaxVersion),
        input.update.version.substr(0, kMaxVersion),
        input.current.model.substr(0, kMaxModel),
        input.update.model.substr(0, kMaxModel),
    };
    ByteVector items;
    uint8_t tag = 0;
    for (const std::string& value : values) {
        items.push_back(++tag);
        Append(items, Clip(AsBytes(value), 0, kItemsSize - items.size() - 1));
        items.push_back(kEndMark);
    }
    return items;
}

// Words that do not fit whole are left out.
ByteVector BuildSwitchList(std::string_view switches)
{
    ByteVector list;
    for (const std::string_view word : SplitTokens(switches, " \t")) {
        if (list.size() + word.size() + 2 > kSwitchesSize)
            break;
        Append(list, AsBytes(word));
        list.push_back(0);
    }
    list.push_back(kEndMark);
    return list;
}

void LogRequest(const AcBatteryStatus& power, ByteView items, ByteView switches)
{
    WriteLog("Input to BIOS:\n AC Present: 0x%02X\n DC Present: 0x%02X\n"
             " Battery Gas Gauge: 0x%02X (%d)\n",
             power.acConnected, power.batteryPresent, GaugeOf(power), GaugeOf(power));
    std::string text;
    for (const uint8_t byte : items)
        text += Format(byte == kEndMark ? "%02X \n" : "%02X ", byte);
    text += "\n Switch:";
    for (const uint8_t byte : switches)
        text += Format(byte == 0 || byte == kEndMark ? "[%02X]" : "%c", byte);
    WriteLog("%s\n", text.c_str());
}

} // namespace

std::optional<FlashByBiosCheckAnswer>
SMI_FlashByBiosCheck(const FlashByBiosCheckInput& input, std::string_view switches, int* statusOut)
{
    LogScope log("SMI_FlashByBiosCheck");
    ByteVector items = BuildItems(input);
    ByteVector list = BuildSwitchList(switches);
    LogRequest(input.power, items, list);
    items.resize(kItemsSize);
    list.resize(kSwitchesSize);

    std::array<uint8_t, Answer::kSize> answer{};
    const int status = CallWithRetry(0x44, [&] { return KovraCall44h(items, list, answer); });
    if (statusOut != nullptr)
        *statusOut = status;
    if (status == KOVRA_FUN_NOT_SUPPORTED) {
        log.Leave(" (byBiosReturn == KOVRA_FUN_NOT_SUPPORTED)");
        return std::nullopt;
    }
    if (!IsSmiSuccess(status)) {
        WriteLog("\nError: KOVRA 44h failed.\n");
        log.Leave(" (byBiosReturn != KOVRA_SUCCESS)");
        return std::nullopt;
    }
    const uint16_t allowed = ReadU16(answer, Answer::kAllowed);
    const uint16_t reason = ReadU16(answer, Answer::kReason);
    const uint16_t afterAction = ReadU16(answer, Answer::kAfterAction);
    WriteLog("Return from BIOS: 0x%04X 0x%04X 0x%04X\n", allowed, reason, afterAction);
    return FlashByBiosCheckAnswer{allowed == 1, reason, afterAction};
}
