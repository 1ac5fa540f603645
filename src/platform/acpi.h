// The ACPI tables: the root pointer, copies of the tables it leads to, and lookups in them.
#pragma once

#include "lib/heap_block.h"

#include <memory>

namespace Rsdp {
inline constexpr std::string_view kTag = "RSD PTR ";
inline constexpr uint32_t kOemId = 9;
inline constexpr uint32_t kRevision = 15;
inline constexpr uint32_t kRsdtAddress = 16;
inline constexpr uint32_t kXsdtAddress = 24;
inline constexpr uint32_t kShortSize = 20;
inline constexpr uint32_t kLongSize = 36;
inline constexpr uint32_t kAlignment = 16;
} // namespace Rsdp

namespace AcpiHeader {
inline constexpr uint32_t kSignatureSize = 4;
inline constexpr uint32_t kLength = 4;
inline constexpr uint32_t kSize = 36;
} // namespace AcpiHeader

namespace Fadt {
inline constexpr std::string_view kTag = "FACP";
inline constexpr uint32_t kFirmwareControl = 36;
inline constexpr uint32_t kDsdt = 40;
inline constexpr uint32_t kSmiCommand = 48;
inline constexpr uint32_t kPm1aEventBlock = 56;
inline constexpr uint32_t kPm1aControlBlock = 64;
inline constexpr uint32_t kPm1EventLength = 88;
inline constexpr uint32_t kDayAlarm = 106;
inline constexpr uint32_t kMonthAlarm = 107;
inline constexpr uint32_t kCentury = 108;
inline constexpr uint32_t kExtendedFirmwareControl = 132;
inline constexpr uint32_t kExtendedDsdt = 140;
} // namespace Fadt

// The last 64 KB below 1 MB.
inline constexpr uint32_t kBiosSegment = 0xF0000;
inline constexpr uint32_t kBiosSegmentSize = 64 * kKilobyte;

// Far more than any board has: a root table that claims more is damaged.
inline constexpr uint32_t kMaxRootEntries = 1024;

struct AcpiRootPointer {
    uint32_t address;
    ByteVector bytes; // Rsdp::kShortSize of them for revision 0, else Rsdp::kLongSize
};

struct AcpiTableEntry {
    uint32_t address;
    std::string signature;
    HeapBlock table;
};

struct AcpiTableList {
    AcpiRootPointer rsdp;
    HeapBlock root; // the XSDT or the RSDT
    // In the root table's order; each FADT is followed by its FACS and its DSDT.
    std::vector<AcpiTableEntry> entries;
};

// Null without a root pointer, or when a table other than the DSDT cannot be read.
std::unique_ptr<AcpiTableList> OpenAcpiTables();
// Releases the list before its owner goes out of scope.
void CloseAcpiTables(std::unique_ptr<AcpiTableList>& list);

// The lookups accept a null list. What they give belongs to the list, and is empty when absent.
ByteView FindAcpiTable(const AcpiTableList* list, std::string_view signature);
// -1 for a null list.
int GetAcpiTableCount(const AcpiTableList* list);
std::string_view GetAcpiTableSignature(const AcpiTableList* list, int index);
uint32_t GetAcpiTableAddress(const AcpiTableList* list, int index);

// The first element of the package with that name, such as "_S5". False leaves FFh.
bool GetAcpiSleepType(ByteView table, std::string_view name, uint8_t& value);
// Whether the bytes add up to 0 in a sum that is `kind` (1 or 2) bytes wide.
bool ChecksumOk(ByteView data, int kind);

// A root pointer that the firmware hands over by itself. Under DOS there is none.
std::optional<AcpiRootPointer> GetRsdpFromFirmware();
std::optional<AcpiRootPointer> FindRsdp();
// Nothing when the table cannot be read or its length is not credible.
std::optional<HeapBlock> ReadAcpiTable(uint32_t address);
// Fills a list whose root pointer is set. 0, or -1 on failure.
int LoadAcpiTableList(AcpiTableList& list);

// Whether the root pointer's OEM ID is the one that marks a board of OEM Arvo.
bool CheckRsdpOemId();
