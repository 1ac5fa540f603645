// Functions 00h and 01h: firmware variables.
#include "smi_KVT/variables.h"

#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "app/report/messages.h"
#include "firmware/wide_name.h"
#include "platform/delay.h"
#include "smi_KVT/frame.h"

#include <algorithm>

namespace {

constexpr Guid kPostGuid = {
    0x2E419023, 0x259B, 0x4440, {0xBC, 0x3D, 0xBD, 0x9E, 0xA1, 0xE1, 0xBF, 0xDA}};
constexpr Guid kBootPriorityGuid = {
    0x66AC5F98, 0x1253, 0x4464, {0xA2, 0x0D, 0x55, 0x22, 0x88, 0xDA, 0x02, 0xF5}};
constexpr Guid kAcpiGlobalGuid = {
    0xAF9FFD67, 0xEC10, 0x488A, {0x9D, 0xFC, 0x6C, 0xBF, 0x5E, 0xE2, 0x2C, 0x2E}};
constexpr Guid kSlp2Guid = {
    0xE342CAA6, 0xAFFA, 0x4E5C, {0x99, 0x6A, 0x28, 0xEC, 0x3B, 0xA5, 0xD7, 0x5D}};

struct KnownVariable {
    std::string_view name;
    Guid guid;
    uint32_t maxSize = 255;
};

constexpr KnownVariable VariableNameTable[] = {
    {"SystemManufacturer", kDefaultVariableGuid},
    {"BoardManufacturer", kDefaultVariableGuid},
    {"SystemProductName", kDefaultVariableGuid},
    {"SystemSerialNumber", kDefaultVariableGuid},
    {kUuidVariable, kDefaultVariableGuid},
    {"POSTInfo", kPostGuid},
    {"Version", kPostGuid, 64},
    {"SLP", kPostGuid},
    {"Setup", kSetupGuid, 512},
    {"BootPriority", kBootPriorityGuid, 512},
    {"LastBootRecord", kGlobalVariableGuid, 512},
    {"AcpiGlobalVariable", kAcpiGlobalGuid},
    {"SLP2M", kSlp2Guid},
    {"SLP2P", kSlp2Guid},
    {"SecureFlashInfo", kSecureFlashGuid},
    {"KeshCommandData", kSecureFlashGuid},
    {"SetupMode", kGlobalVariableGuid},
    {"EfiP17ResellerSysName", kResellerGuid},
};
// For a name that the table does not hold; only its GUID and size are read.
constexpr KnownVariable kUnknownVariable = {"", kDefaultVariableGuid};

// One try. When the firmware names another length, the call that then fetches the data is part
// of it. The data's size is the length to ask for, and stays the best guess for the next try.
int TryVariableRead(const VariableRequest& request, ByteVector& data)
{
    const std::u16string name = WidenVariableName(request.name);
    for (bool fetching = false;; fetching = true) {
        uint32_t length = SizeOf(data);
        const int status = KovraCall00hVarRead(name, request.guid, length, data);
        if ((!IsSmiSuccess(status) && status != KOVRA_BUFFER_TOO_SMALL) || length == data.size())
            return status;
        data.resize(std::min(length, request.capacity));
        if (fetching || length > request.capacity)
            return KOVRA_BUFFER_TOO_SMALL;
        if (!IsSmiSuccess(status))
            DelayMs(g_dwSMIErrorRetryDelay);
    }
}

bool SendVariable(std::string_view name, const Guid& guid, ByteView data)
{
    if (data.size() > kMaxVariableData) {
        ShowMessageWithValues(MESSAGE_VAR_DATA_LENGTH, {kMaxVariableData});
        return false;
    }
    return CallAndReport(
        0x01, [&] { return KovraCall01hVarWrite(WidenVariableName(name), guid, 0, data); });
}

// Empty when the variable is to be erased; nothing when the value is refused.
std::optional<ByteVector> ValueFromOptions(std::string_view name)
{
    const ArgOptions& options = g_ArgOptions;
    if (options.bWriteUnicodeVariable) {
        if (name == kUuidVariable) {
            ShowMessage(MESSAGE_UUID_WV);
            return std::nullopt;
        }
        // Even an empty text has its terminator: no data at all would erase the variable.
        return options.szVariableData.empty() ? ByteVector(sizeof(char16_t))
                                              : AsciiToUnicodeName(options.szVariableData);
    }
    if (!options.bWriteVariable && !options.bWriteBinaryVariable)
        return ByteVector{};
    if (name == kUuidVariable)
        return ParseUuidText(options.szVariableData);

    ByteVector value(options.szVariableData.begin(), options.szVariableData.end());
    if (options.bWriteBinaryVariable) {
        LogToFile("size: %X\n", SizeOf(value));
        LogToFile("%2X %2X %2X %2X %2X\n", ReadU8(value, 0), ReadU8(value, 1), ReadU8(value, 8),
                  ReadU8(value, 192), ReadU8(value, 193));
    } else {
        value.push_back(0);
    }
    return value;
}

} // namespace

int SMI_VariableRead(const VariableRequest& request, ByteVector& data)
{
    LogEnterFunction("SMI_VariableRead");
    data.assign(request.firstLength, 0);
    const int status = CallWithRetry(0x00, [&] { return TryVariableRead(request, data); });
    if (!IsSmiSuccess(status)) {
        data.clear();
        if (request.report)
            ReportKovraFailure(0x00, status);
    }
    return status;
}

bool SMI_VariableWrite(std::string_view name, const Guid& guid, ByteView data)
{
    LogScope log("SMI_VariableWrite");
    return SendVariable(name, guid, data) || log.Fail(" (BIOS return not success)");
}

bool SMI_VariableWriteNoGUID(std::string_view name, ByteView data)
{
    const auto guid = GetVariableGuidByName(name, 0);
    return guid && SMI_VariableWrite(name, *guid, data);
}

bool SMI_VariableWriteNG(std::string_view name)
{
    LogEnterFunction("SMI_VariableWriteNG");
    const std::string text = ReadText(AsBytes(g_ArgOptions.szVariableData), 0);
    const auto guid = GetUserVariableGuid(name, SizeOf(AsBytes(text)) + 1);
    if (!guid)
        return false;
    const auto value = ValueFromOptions(name);
    return value && SendVariable(name, *guid, *value);
}

std::optional<Guid> GetUserVariableGuid(std::string_view name, uint32_t requiredSize)
{
    if (!g_ArgOptions.szGuidText.empty())
        return GuidTextToGuid(g_ArgOptions.szGuidText);
    return GetVariableGuidByName(name, requiredSize);
}

std::optional<Guid> GetVariableGuidByName(std::string_view name, uint32_t requiredSize)
{
    if (g_ArgOptions.bEraseVariableByGuid)
        return g_VariableGuid;

    const KnownVariable* row = std::ranges::find(VariableNameTable, name, &KnownVariable::name);
    if (row == std::end(VariableNameTable)) {
        Print("Warning: %s GUID not found. Use default E656EF12-1AE1-41B6-8402-839BA59C58E1\n",
              std::string(name).c_str());
        row = &kUnknownVariable;
    }
    if (requiredSize <= row->maxSize)
        return row->guid;
    ShowMessageWithValues(MESSAGE_VAR_DATA_LENGTH, {row->maxSize});
    return std::nullopt;
}

std::optional<Guid> GuidTextToGuid(std::string_view text)
{
    return GuidStringToStructure(text);
}

ByteVector AsciiToUnicodeName(std::string_view text)
{
    ByteVector wide(text.empty() ? 0 : 2 * (text.size() + 1));
    for (size_t i = 0; i < text.size(); ++i)
        wide[2 * i] = static_cast<uint8_t>(text[i]);
    return wide;
}

std::optional<ByteVector> ParseHexBytes(std::string_view text, size_t count)
{
    if (text.size() != 2 * count ||
        text.find_first_not_of("0123456789ABCDEFabcdef") != std::string_view::npos)
        return std::nullopt;
    ByteVector bytes;
    for (; !text.empty(); text.remove_prefix(2))
        bytes.push_back(static_cast<uint8_t>(HexStrToUint(text.substr(0, 2))));
    return bytes;
}

std::optional<ByteVector> ParseUuidText(std::string_view text)
{
    auto uuid = ParseHexBytes(text, kGuidSize);
    if (!uuid)
        ShowMessage(MESSAGE_UUID_DATA_LENGTH_32);
    return uuid;
}

bool CheckDcsFlashType()
{
    ByteVector data;
    return IsSmiSuccess(SMI_VariableRead({"DcsFlashType", kSetupGuid, kKilobyte}, data));
}
