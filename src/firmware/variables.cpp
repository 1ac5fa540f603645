// The library's routines for firmware variables, and for records of the variable store.
#include "firmware/variables.h"

#include "firmware/item_calls.h"
#include "firmware/wide_name.h"

namespace {

constexpr Guid kSecureBootEnforceGuid = {
    0x59D1C24F, 0x50F1, 0x401A, {0xB1, 0x01, 0xF3, 0x3E, 0x0D, 0xAE, 0xD4, 0x43}};

// A variable travels in conventional memory, so no real one is longer.
constexpr uint32_t kMaxVariableSize = 640 * kKilobyte;
// One call for the length, one for the data, and one more should the length have changed.
constexpr int kMaxReadCalls = 3;

constexpr std::string_view kSetupName = "Setup";
constexpr uint8_t kLastItemListMode = 2;

// The buffer of function 52h. The name is followed by the variable's data.
namespace OptionVariable {
constexpr uint32_t kGuid = 0;
constexpr uint32_t kNameLength = 16;
constexpr uint32_t kDataSize = 20;
constexpr uint32_t kName = 24;
} // namespace OptionVariable

// The two forms of a store record's header differ in their state byte and from offset 8 on.
struct NvVariableHeader {
    static constexpr uint16_t kStartMarker = 0x55AA;
    static constexpr uint32_t kState = 2;
    static constexpr uint32_t kAttributes = 4;

    uint8_t state;
    uint32_t nameSize;
    uint32_t dataSize;
    uint32_t guid;
    uint32_t size;
};

constexpr NvVariableHeader kPlainHeader = {0x7F, 8, 12, 16, 32};
constexpr NvVariableHeader kAuthenticatedHeader = {0x3F, 36, 40, 44, 60};

const NvVariableHeader& HeaderForm(bool authenticated)
{
    return authenticated ? kAuthenticatedHeader : kPlainHeader;
}

} // namespace

int ReadVariableRaw(std::u16string_view name, const Guid& guid, uint32_t& length, ByteSpan data)
{
    return KovraCall00hVarRead(name, guid, length, data);
}

// Some firmware announces the length with success instead of KOVRA_BUFFER_TOO_SMALL. Only a call
// that asked for the right length has brought the data.
int ReadVariableAlloc(std::u16string_view name, const Guid& guid, ByteVector& data)
{
    data.clear();
    uint32_t length = 0;
    for (int call = 0; call < kMaxReadCalls && length <= kMaxVariableSize; ++call) {
        ByteVector buffer(length);
        const int status = KovraCall00hVarRead(name, guid, length, buffer);
        if (length != buffer.size())
            continue;
        if (status == KOVRA_SUCCESS)
            data = std::move(buffer);
        return status;
    }
    return KOVRA_BUFFER_TOO_SMALL;
}

int ReadVariableByName(std::string_view name, const Guid& guid, ByteVector& data)
{
    return ReadVariableAlloc(WidenVariableName(name), guid, data);
}

int WriteVariableEx(std::u16string_view name, const Guid& guid, uint32_t attributes, ByteView data)
{
    return KovraCall01hVarWrite(name, guid, attributes, data);
}

int WriteVariableByName(std::string_view name, const Guid& guid, ByteView data)
{
    return WriteVariableEx(WidenVariableName(name), guid, kDefaultVariableAttributes, data);
}

bool IsSecureBootEnforced(uint32_t first, uint32_t second)
{
    ByteVector data;
    return (first != 0 && second != 0) ||
           ReadVariableByName("SecureBootEnforce", kSecureBootEnforceGuid, data) == KOVRA_SUCCESS;
}

int SendOptionListWithVariable(ByteView list, std::string_view name, const Guid& guid,
                               ByteSpan data)
{
    ByteVector record(OptionVariable::kName);
    WriteBytes(record, OptionVariable::kGuid, GuidBytes(guid));
    WriteU32(record, OptionVariable::kNameLength, SizeOf(AsBytes(name)));
    WriteU32(record, OptionVariable::kDataSize, SizeOf(data));
    Append(record, WideNameBytes(WidenVariableName(name)));
    const uint32_t dataOffset = SizeOf(record);
    Append(record, data);

    const int summary = KovraCall52hList(list, record);
    WriteBytes(data, 0, Clip(record, dataOffset));
    return summary;
}

int ChangeSetupOption(uint16_t value, std::string_view name, uint8_t command, uint8_t mode)
{
    ByteVector list;
    ByteVector setup;
    if (const int status = AppendOptionItem(list, value, name))
        return status;
    if (const int status = ReadVariableByName(kSetupName, kSetupGuid, setup))
        return status;
    const int status = mode > kLastItemListMode
                           ? SendOptionListWithVariable(list, kSetupName, kSetupGuid, setup)
                           : KovraItemListCall(list, setup, command);
    return status == ITEMS_DONE_WITH_WARNING ? ITEMS_DONE : status;
}

void BuildNvVariableHeader(bool authenticated, std::u16string_view name, const Guid& guid,
                           uint32_t dataSize, ByteSpan record)
{
    const NvVariableHeader& form = HeaderForm(authenticated);
    const ByteVector nameBytes = WideNameBytes(name);
    WriteBytes(record, 0, ByteVector(form.size));
    WriteU16(record, 0, NvVariableHeader::kStartMarker);
    WriteU8(record, NvVariableHeader::kState, form.state);
    WriteU32(record, NvVariableHeader::kAttributes, kDefaultVariableAttributes);
    WriteU32(record, form.nameSize, SizeOf(nameBytes));
    WriteU32(record, form.dataSize, dataSize);
    WriteBytes(record, form.guid, GuidBytes(guid));
    WriteBytes(record, form.size, nameBytes);
}

int GetNvVariableData(ByteView record, ByteView& data)
{
    if (record.data() == nullptr)
        return LIB_NULL_ARGUMENT;
    if (ReadU16(record, 0) != NvVariableHeader::kStartMarker)
        return LIB_FAILURE;
    const NvVariableHeader& form =
        HeaderForm(ReadU8(record, NvVariableHeader::kState) != kPlainHeader.state);
    const std::optional<ByteView> found =
        Slice(record, uint64_t{form.size} + ReadU32(record, form.nameSize),
              ReadU32(record, form.dataSize));
    if (!found)
        return LIB_BAD_EXTENT;
    data = *found;
    return LIB_SUCCESS;
}

int CreateNvVariableRecord(bool authenticated, std::string_view name, const Guid& guid,
                           uint32_t dataSize, ByteView data, ByteVector& record)
{
    const uint64_t dataOffset =
        HeaderForm(authenticated).size + (uint64_t{name.size()} + 1) * sizeof(char16_t);
    if (dataOffset + dataSize > UINT16_MAX)
        return LIB_BAD_ARGUMENT;
    record.assign(static_cast<size_t>(dataOffset + dataSize), 0);
    BuildNvVariableHeader(authenticated, WidenVariableName(name), guid, dataSize, record);
    WriteBytes(record, dataOffset, Clip(data, 0, dataSize));
    return LIB_SUCCESS;
}
