// The buffered calls of functions 00h and 01h, and their records.
#include "firmware/calls.h"

#include "firmware/slots.h"
#include "firmware/trigger.h"
#include "firmware/wide_name.h"
#include "machine/firmware_ids.h"

#include <numeric>

namespace {

// The header of the table record. The data follows it.
namespace VariableTable {
constexpr std::string_view kTag = "$Var$Tbl";
constexpr uint32_t kTagOffset = 4;
constexpr uint32_t kLength = 16;
constexpr uint32_t kAttributes = 20;
constexpr uint32_t kRevision = 29;
constexpr uint32_t kChecksum = 30;
constexpr uint32_t kSize = 32;
constexpr uint8_t kCurrentRevision = 0x10;
} // namespace VariableTable

using TableHeader = std::array<uint8_t, VariableTable::kSize>;

TableHeader BuildTableHeader(uint32_t length, uint32_t attributes, uint16_t checksum)
{
    using namespace VariableTable;
    TableHeader header{};
    WriteTag(header, 0, kInterfaceSignatureText);
    WriteTag(header, kTagOffset, kTag);
    WriteU32(header, kLength, length);
    WriteU32(header, kAttributes, attributes);
    WriteU8(header, kRevision, kCurrentRevision);
    WriteU16(header, kChecksum, checksum);
    return header;
}

struct VariableRecords {
    PhysBufferSlot name;
    PhysBufferSlot table;
};

// Places the name record and the table's header; the data area is the caller's to fill.
std::optional<VariableRecords> PlaceRecords(CallSlots& slots, std::u16string_view name,
                                            const Guid& guid, const TableHeader& header)
{
    const ByteVector nameBytes = WideNameBytes(name);
    const PhysBufferSlot* nameSlot = slots.AllocPhysBuffer1(kGuidSize + nameBytes.size());
    if (nameSlot == nullptr)
        return std::nullopt;
    const uint64_t length = ReadU32(header, VariableTable::kLength);
    const PhysBufferSlot* tableSlot = slots.AllocPhysBuffer2(VariableTable::kSize + length);
    if (tableSlot == nullptr)
        return std::nullopt;
    WriteSlot(*nameSlot, 0, GuidBytes(guid));
    WriteSlot(*nameSlot, kGuidSize, nameBytes);
    WriteSlot(*tableSlot, 0, header);
    return VariableRecords{*nameSlot, *tableSlot};
}

} // namespace

int KovraCall00hVarRead(std::u16string_view name, const Guid& guid, uint32_t& length, ByteSpan data)
{
    const uint32_t requested = length;
    if (!data.empty() && data.size() < requested)
        return LIB_BAD_ARGUMENT;
    TableHeader header = BuildTableHeader(requested, 0, 0);
    CallSlots slots;
    const std::optional<VariableRecords> records = PlaceRecords(slots, name, guid, header);
    if (!records)
        return LIB_OUT_OF_MEMORY;
    ClearSlot(records->table, VariableTable::kSize);

    const int status = SmiFn00(records->name.address, records->table.address);
    if (status == KOVRA_SUCCESS || status == KOVRA_BUFFER_TOO_SMALL) {
        ReadSlot(records->table, 0, header);
        length = ReadU32(header, VariableTable::kLength);
        if (length == requested)
            ReadSlot(records->table, VariableTable::kSize, data);
    }
    return status;
}

int KovraCall01hVarWrite(std::u16string_view name, const Guid& guid, uint32_t attributes,
                         ByteView data)
{
    const TableHeader header =
        BuildTableHeader(SizeOf(data), attributes, CalcVariableChecksum(data));
    CallSlots slots;
    const std::optional<VariableRecords> records = PlaceRecords(slots, name, guid, header);
    if (!records)
        return LIB_OUT_OF_MEMORY;
    WriteSlot(records->table, VariableTable::kSize, data);
    return SmiFn01(records->name.address, records->table.address);
}

uint16_t CalcVariableChecksum(ByteView data)
{
    return static_cast<uint16_t>(0 - std::accumulate(data.begin(), data.end(), uint32_t{0}));
}
