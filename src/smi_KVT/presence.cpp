// Function 10h: presence check, version gate, option filter and vendor.opt.
#include "smi_KVT/presence.h"

#include "CommFunc/files.h"
#include "app/config/option_parser.h"
#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/config/vendor.h"
#include "app/report/log.h"
#include "app/report/messages.h"
#include "lib/text.h"
#include "platform/acpi.h"
#include "smi_KVT/completion.h"
#include "smi_KVT/frame.h"
#include "update/image/tags.h"

namespace {

namespace Answer {
constexpr uint32_t kAcConnected = 0;
constexpr uint32_t kBatteryPercent = 1;
constexpr uint32_t kBatteryBound = 2;
constexpr uint32_t kFlags1 = 3;
constexpr uint32_t kFlags2 = 7;
constexpr uint32_t kVendorId = 11;
constexpr uint32_t kSize = 512;
constexpr uint32_t kPowerOnlySize = 4;
} // namespace Answer

namespace FilterRecord {
constexpr std::string_view kTag = "$CMDFILT";
constexpr uint32_t kLength = 8;
constexpr uint32_t kBytes = 12;
} // namespace FilterRecord

constexpr uint32_t kFlagIgnoreVendorOptions = 1U << 30;
constexpr uint32_t kMaxVendorOptions = 1023;
constexpr uint8_t kFullBattery = 100;
// A version is too old when both of its parts are at most these.
constexpr uint8_t kTooOldMajor = 0x15;
constexpr uint8_t kTooOldMinor = 3;

struct PresenceAnswer {
    int status;
    uint8_t supported;
    uint8_t majorVersion;
    uint8_t minorVersion;
    std::array<uint8_t, Answer::kSize> bytes;
};

void LogFramedDump(const char* frame, ByteView data, const char* after)
{
    WriteLog("%s", frame);
    DumpHex(data);
    WriteLog("%s%s", frame, after);
}

AcBatteryStatus PowerOf(ByteView answer)
{
    const uint8_t percent = ReadU8(answer, Answer::kBatteryPercent);
    return {ReadU8(answer, Answer::kAcConnected) == 1, percent <= kFullBattery, percent};
}

void StoreVendorId(uint16_t id)
{
    // Boards of OEM Arvo report the default ID, and give themselves away in their ACPI tables.
    if (id == kVendorDefault && CheckRsdpOemId()) {
        WriteLog("Revise vendor ID 0x%04X to 0x%04X.\r\n", id, kVendorArvo);
        id = kVendorArvo;
    }
    SetVendorId(id);
}

PresenceAnswer AskPresence()
{
    PresenceAnswer answer{};
    BuildToolVersionRecord(answer.bytes);
    LogFramedDump("===== KOVRA 10h Input =====\n", answer.bytes, "\n");
    answer.status =
        KovraCall10h(answer.bytes, answer.supported, answer.majorVersion, answer.minorVersion);
    StoreVendorId(ReadU16(answer.bytes, Answer::kVendorId));

    LogFramedDump("===== KOVRA 10h Output =====\n", answer.bytes, "\n");
    WriteLog("Output Structure :\n\tKOVRA 10h return: 0x%02X\n\tSupport: %d\n\tVersion: %X %X\n",
             answer.status, answer.supported, answer.majorVersion, answer.minorVersion);
    WriteLog(
        "\tAC power: %d\n\tBattery Life: %d%%\n\tBattery Life Bound: %d%%\n\tVendor ID: %04X\n",
        answer.bytes[Answer::kAcConnected], answer.bytes[Answer::kBatteryPercent],
        answer.bytes[Answer::kBatteryBound], GetVendorId());
    return answer;
}

// A damaged filter must not pass for none, which would permit everything.
bool TakeOptionFilter(ByteView answer, ByteVector& filter)
{
    const TagSearch tag = SearchDataForward(answer, AsBytes(FilterRecord::kTag));
    if (!tag)
        return true;
    const auto record =
        Slice(answer, tag->offset, ReadU32(answer, tag->offset + FilterRecord::kLength));
    if (!record || record->size() < FilterRecord::kBytes) {
        ShowMessage(MESSAGE_INVALID_KOVRA_OUTPUT, " (10h)");
        return false;
    }
    Append(filter, record->subspan(FilterRecord::kBytes));
    LogFramedDump("===== Filter Table ===== \n", filter, "");
    return true;
}

void StoreInterfaceVersion(const PresenceAnswer& answer)
{
    const uint32_t version = uint32_t{answer.majorVersion} << 8 | answer.minorVersion;
    g_ArgOptions.dwInterfaceVersion = version;
    g_ArgOptions.bNewerInterface = version > kInterfaceWithoutAntiTheft;
    WriteLog("KOVRA version: %04X, Vendor ID: %04X\n", version, GetVendorId());
}

bool TakeVendorOptions()
{
    std::string file;
    if (!ReadSettingsFile("vendor.opt", READ_SILENTLY, file))
        return false;
    const std::string text = ReadText(AsBytes(file), 0, kMaxVendorOptions);
    int number = 0;
    for (const std::string_view token : SplitTokens(text, " ")) {
        if (!ParseArg(token, ++number))
            return false;
    }
    ApplyArgsToIniSettings();
    return true;
}

} // namespace

KovraSupport SMI_IsSupportKovra(PlatformSupportRecord& support)
{
    LogEnterFunction("SMI_IsSupportKovra");
    const PresenceAnswer answer = AskPresence();
    const bool strict = g_IniSettings.UI.VersionInfo == 0;
    if (strict && !IsSmiSuccess(answer.status)) {
        ReportKovraFailure(0x10, answer.status);
        return KovraSupport::CallFailed;
    }
    // The firmware has answered: its sequence is open until the completion call.
    BeginFlashSequence();
    if (strict && answer.supported != 1) {
        ShowMessage(MESSAGE_CANNOT_SUPPORT_THIS_VERSION);
        return KovraSupport::NotSupported;
    }
    if (!TakeOptionFilter(answer.bytes, support.filter))
        return KovraSupport::NotSupported;

    StoreInterfaceVersion(answer);
    if (!CheckAcAdapter(PowerOf(answer.bytes)))
        return KovraSupport::PowerRefused;
    if (strict && answer.majorVersion <= kTooOldMajor && answer.minorVersion <= kTooOldMinor) {
        ShowMessage(MESSAGE_UPDRIX_VERSION);
        SetReturnCodeByError(ERROR_BEFORE_FLASH);
        return KovraSupport::NotSupported;
    }

    support.flags1 = ReadU32(answer.bytes, Answer::kFlags1);
    support.flags2 = ReadU32(answer.bytes, Answer::kFlags2);
    const bool wantsVendorOptions =
        (support.flags1 & kFlagIgnoreVendorOptions) == 0 && !g_ArgOptions.bAnyOption;
    return !wantsVendorOptions || TakeVendorOptions() ? KovraSupport::GoOn
                                                      : KovraSupport::OptionRefused;
}

std::optional<AcBatteryStatus> SMI_GetAcBatteryStatus()
{
    PresenceAnswer answer{};
    BuildToolVersionRecord(answer.bytes);
    answer.status = KovraCall10h(ByteSpan(answer.bytes).first(Answer::kPowerOnlySize),
                                 answer.supported, answer.majorVersion, answer.minorVersion);
    if (IsSmiSuccess(answer.status) && answer.supported == 1)
        return PowerOf(answer.bytes);
    ShowMessage(IsSmiSuccess(answer.status) ? MESSAGE_KOVRA_NOT_SUPPORTED : MESSAGE_KOVRA,
                " (10h)");
    return std::nullopt;
}
