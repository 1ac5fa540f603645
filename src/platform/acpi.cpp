// The ACPI tables.
#include "platform/acpi.h"

#include "lib/status.h"
#include "platform/physical_memory.h"
#include "platform/signature.h"

#include <numeric>

namespace {

constexpr uint32_t kBiosArea = 0xE0000;
constexpr uint32_t kBiosAreaSize = 128 * kKilobyte;

// Bounds on what damaged lengths can make us allocate. The DSDT of a large server is about 1 MB.
constexpr uint32_t kMaxTableSize = 8 * kMegabyte;
constexpr uint32_t kMaxListSize = 32 * kMegabyte;

constexpr std::string_view kArvoOemId = "VOLTIX";

// The two root tables, with 64-bit and with 32-bit entries.
constexpr std::string_view kXsdtTag = "XSDT";
constexpr std::string_view kRsdtTag = "RSDT";

// From the start of the package's name in AML.
namespace SleepPackage {
constexpr uint32_t kOpcode = 4;
constexpr uint32_t kFirstPrefix = 7;
constexpr uint32_t kFirstValue = 8;
constexpr uint8_t kPackageOp = 0x12;
constexpr uint8_t kBytePrefix = 0x0A;
} // namespace SleepPackage

constexpr uint8_t kNoSleepType = 0xFF;

// A structure too short for its 64-bit field reads 0 there, and so falls back as well.
uint32_t PreferExtended(ByteView structure, uint32_t extendedField, uint32_t field)
{
    const uint64_t extended = ReadU64(structure, extendedField);
    return extended != 0 ? static_cast<uint32_t>(extended) : ReadU32(structure, field);
}

// 0 for a table that is no root table.
uint32_t RootEntrySize(ByteView root)
{
    if (HasTag(root, 0, kXsdtTag))
        return sizeof(uint64_t);
    return HasTag(root, 0, kRsdtTag) ? sizeof(uint32_t) : 0;
}

uint64_t ListSize(const AcpiTableList& list)
{
    uint64_t size = 0;
    for (const AcpiTableEntry& entry : list.entries)
        size += entry.table.Size();
    return size;
}

bool AddTable(AcpiTableList& list, uint32_t address)
{
    std::optional<HeapBlock> table = ReadAcpiTable(address);
    if (!table || ListSize(list) + table->Size() > kMaxListSize)
        return false;
    std::string signature = ReadText(table->Bytes(), 0, AcpiHeader::kSignatureSize);
    list.entries.push_back({address, std::move(signature), std::move(*table)});
    return true;
}

bool AddTableAndItsChildren(AcpiTableList& list, uint32_t address)
{
    if (!AddTable(list, address))
        return false;
    const ByteView table = list.entries.back().table.Bytes();
    if (!HasTag(table, 0, Fadt::kTag))
        return true;
    const uint32_t facs =
        PreferExtended(table, Fadt::kExtendedFirmwareControl, Fadt::kFirmwareControl);
    const uint32_t dsdt = PreferExtended(table, Fadt::kExtendedDsdt, Fadt::kDsdt);
    // A board that cannot sleep may have no FACS.
    if (facs != 0 && !AddTable(list, facs))
        return false;
    // The list is of use without a DSDT.
    AddTable(list, dsdt);
    return true;
}

// A root pointer in the last paragraph of the area reaches past the copy, and is read on from
// memory.
std::optional<ByteVector> RootPointerBytes(ByteView area, uint32_t offset, uint32_t size)
{
    HeapBlock beyond;
    const bool inCopy = Holds(area, offset, size);
    if (!inCopy && ReadPhysicalBlock(kBiosArea + offset, beyond, size) != LIB_SUCCESS)
        return std::nullopt;
    const ByteView bytes = inCopy ? Clip(area, offset, size) : beyond.Bytes();
    return ByteVector(bytes.begin(), bytes.end());
}

const AcpiTableEntry* EntryAt(const AcpiTableList* list, int index)
{
    if (list == nullptr || index < 0 || index >= GetAcpiTableCount(list))
        return nullptr;
    return &list->entries[static_cast<size_t>(index)];
}

} // namespace

std::unique_ptr<AcpiTableList> OpenAcpiTables()
{
    std::optional<AcpiRootPointer> rsdp = GetRsdpFromFirmware();
    if (!rsdp)
        rsdp = FindRsdp();
    if (!rsdp)
        return nullptr;
    auto list = std::make_unique<AcpiTableList>();
    list->rsdp = std::move(*rsdp);
    if (LoadAcpiTableList(*list) != 0)
        CloseAcpiTables(list);
    return list;
}

void CloseAcpiTables(std::unique_ptr<AcpiTableList>& list)
{
    list.reset();
}

ByteView FindAcpiTable(const AcpiTableList* list, std::string_view signature)
{
    if (list == nullptr)
        return {};
    for (const AcpiTableEntry& entry : list->entries) {
        if (entry.signature == signature.substr(0, AcpiHeader::kSignatureSize))
            return entry.table.Bytes();
    }
    return {};
}

int GetAcpiTableCount(const AcpiTableList* list)
{
    return list != nullptr ? static_cast<int>(list->entries.size()) : -1;
}

std::string_view GetAcpiTableSignature(const AcpiTableList* list, int index)
{
    const AcpiTableEntry* entry = EntryAt(list, index);
    return entry != nullptr ? entry->signature : std::string_view();
}

uint32_t GetAcpiTableAddress(const AcpiTableList* list, int index)
{
    const AcpiTableEntry* entry = EntryAt(list, index);
    return entry != nullptr ? entry->address : 0;
}

bool GetAcpiSleepType(ByteView table, std::string_view name, uint8_t& value)
{
    value = kNoSleepType;
    const ByteView searched = Clip(table, 1);
    const std::optional<uint32_t> match = FindSignature(searched, AsBytes(name));
    if (!match)
        return false;
    const ByteView package = Clip(searched, *match);
    if (!Holds(package, SleepPackage::kFirstValue, 1) ||
        package[SleepPackage::kOpcode] != SleepPackage::kPackageOp ||
        package[SleepPackage::kFirstPrefix] != SleepPackage::kBytePrefix)
        return false;
    value = package[SleepPackage::kFirstValue];
    return true;
}

bool ChecksumOk(ByteView data, int kind)
{
    const uint32_t sum = std::accumulate(data.begin(), data.end(), uint32_t{0});
    return (kind == 1 && static_cast<uint8_t>(sum) == 0) ||
           (kind == 2 && static_cast<uint16_t>(sum) == 0);
}

std::optional<AcpiRootPointer> GetRsdpFromFirmware()
{
    return std::nullopt;
}

std::optional<AcpiRootPointer> FindRsdp()
{
    HeapBlock block;
    if (ReadPhysicalBlock(kBiosArea, block, kBiosAreaSize) != LIB_SUCCESS)
        return std::nullopt;
    const ByteView area = block.Bytes();
    for (uint32_t offset = 0; Holds(area, offset, Rsdp::kAlignment); offset += Rsdp::kAlignment) {
        if (!HasTag(area, offset, Rsdp::kTag))
            continue;
        const auto bytes = RootPointerBytes(area, offset, Rsdp::kShortSize);
        if (!bytes || !ChecksumOk(*bytes, 1))
            continue;
        if (ReadU8(*bytes, Rsdp::kRevision) == 0)
            return AcpiRootPointer{kBiosArea + offset, *bytes};
        if (auto whole = RootPointerBytes(area, offset, Rsdp::kLongSize))
            return AcpiRootPointer{kBiosArea + offset, std::move(*whole)};
    }
    return std::nullopt;
}

std::optional<HeapBlock> ReadAcpiTable(uint32_t address)
{
    HeapBlock table;
    if (address == 0 || ReadPhysicalBlock(address, table, AcpiHeader::kSize) != LIB_SUCCESS)
        return std::nullopt;
    const uint32_t length = ReadU32(table.Bytes(), AcpiHeader::kLength);
    if (length < AcpiHeader::kSize || length > kMaxTableSize ||
        ReadPhysicalBlock(address, table, length) != LIB_SUCCESS)
        return std::nullopt;
    return table;
}

int LoadAcpiTableList(AcpiTableList& list)
{
    std::optional<HeapBlock> copy =
        ReadAcpiTable(PreferExtended(list.rsdp.bytes, Rsdp::kXsdtAddress, Rsdp::kRsdtAddress));
    if (!copy)
        return -1;
    list.root = std::move(*copy);
    const uint32_t entrySize = RootEntrySize(list.root.Bytes());
    const ByteView addresses = Clip(list.root.Bytes(), AcpiHeader::kSize);
    if (entrySize == 0 || addresses.size() / entrySize > kMaxRootEntries)
        return -1;
    for (uint32_t offset = 0; Holds(addresses, offset, entrySize); offset += entrySize) {
        if (!AddTableAndItsChildren(list, ReadU32(addresses, offset)))
            return -1;
    }
    return 0;
}

bool CheckRsdpOemId()
{
    HeapBlock segment;
    if (ReadPhysicalBlock(kBiosSegment, segment, kBiosSegmentSize) != LIB_SUCCESS)
        return false;
    const std::optional<uint32_t> rsdp = FindSignature(segment.Bytes(), AsBytes(Rsdp::kTag));
    return rsdp && HasTag(segment.Bytes(), *rsdp + Rsdp::kOemId, kArvoOemId);
}
