// Finds the SMI command port and the command value.
#include "firmware/discovery.h"

#include "app/report/log.h"
#include "app/report/messages.h"
#include "lib/status.h"
#include "platform/acpi.h"
#include "platform/physical_memory.h"

#include <algorithm>

namespace {

constexpr uint16_t kDefaultSmiPort = 0xB2;
constexpr uint16_t kDefaultSmiValue = 0xEF;

// The command value stands right behind it.
constexpr std::string_view kInterfaceTag = "$KOVRA";

uint16_t g_SmiCmdPort = kDefaultSmiPort;
uint16_t g_SmiCmdValue = kDefaultSmiValue;

// The offset of the first paragraph of the BIOS segment, from `start` on, that begins with the tag.
std::optional<uint32_t> FindParagraph(ByteView segment, uint32_t start, std::string_view tag)
{
    for (uint32_t offset = start; offset < segment.size(); offset += Rsdp::kAlignment) {
        if (HasTag(segment, offset, tag))
            return offset;
    }
    return std::nullopt;
}

// Not from the segment's copy: for the last paragraph the field lies beyond it.
uint32_t RsdtAddress(uint32_t rsdpOffset)
{
    return TryReadPhysDword(kBiosSegment + rsdpOffset + Rsdp::kRsdtAddress).value_or(0);
}

uint32_t CountRsdtEntries(uint64_t rsdt)
{
    const uint32_t length = TryReadPhysDword(rsdt + AcpiHeader::kLength).value_or(0);
    if (length < AcpiHeader::kSize)
        return 0;
    return std::min<uint32_t>((length - AcpiHeader::kSize) / sizeof(uint32_t), kMaxRootEntries);
}

// Nothing when there is no FADT; 0 when it names no port.
std::optional<uint16_t> FindSmiPort(uint64_t rsdt)
{
    const uint32_t fadtTag = ReadU32(AsBytes(Fadt::kTag), 0);
    const uint32_t count = CountRsdtEntries(rsdt);
    for (uint32_t i = 0; i < count; ++i) {
        const std::optional<uint64_t> table =
            TryReadPhysDword(rsdt + AcpiHeader::kSize + i * sizeof(uint32_t));
        if (table && TryReadPhysDword(*table) == fadtTag)
            return static_cast<uint16_t>(TryReadPhysDword(*table + Fadt::kSmiCommand).value_or(0));
    }
    return std::nullopt;
}

} // namespace

int K4RSearchSMI()
{
    return SearchSmiPortByAcpi();
}

int SearchSmiPortByAcpi()
{
    HeapBlock segment;
    if (ReadPhysicalBlock(kBiosSegment, segment, kBiosSegmentSize) != LIB_SUCCESS)
        return -1;
    const std::optional<uint32_t> rsdp = FindParagraph(segment.Bytes(), 0, Rsdp::kTag);
    if (!rsdp)
        return -1;
    const uint32_t rsdt = RsdtAddress(*rsdp);
    const uint16_t port = rsdt != 0 ? FindSmiPort(rsdt).value_or(0) : 0;
    if (port == 0)
        return -1;

    const std::optional<uint32_t> tag = FindParagraph(segment.Bytes(), *rsdp, kInterfaceTag);
    const uint16_t value = tag ? ReadU16(segment.Bytes(), *tag + kInterfaceTag.size()) : 0;
    SetSmiPort(port);
    SetSmiValue(value != 0 ? value : kDefaultSmiValue);
    return 0;
}

bool FindSMICommadPort(uint8_t& value, uint16_t& port)
{
    HeapBlock segment;
    if (!segment.Allocate(kBiosSegmentSize) ||
        !AccessPhysicalMemory(true, kBiosSegment, segment.Bytes()))
        return false;
    if (const std::optional<uint32_t> tag = FindParagraph(segment.Bytes(), 0, kInterfaceTag)) {
        value = ReadU8(segment.Bytes(), *tag + kInterfaceTag.size());
        WriteLog("SMI main function %X found in %X\n", unsigned{value},
                 unsigned{kBiosSegment + *tag});
    }
    if (value == 0)
        value = kDefaultSmiValue;

    const std::optional<uint32_t> rsdp = FindParagraph(segment.Bytes(), 0, Rsdp::kTag);
    const uint32_t rsdt = rsdp ? RsdtAddress(*rsdp) : 0;
    if (rsdt == 0) {
        ShowMessage(MESSAGE_RSD_PTR);
        return false;
    }
    const std::optional<uint16_t> found = FindSmiPort(rsdt);
    if (!found || *found == 0) {
        ShowMessage(found ? MESSAGE_SMI_CMD : MESSAGE_FACP);
        return false;
    }
    port = *found;
    WriteLog(" RSD PTR Addr - %X\n Size -  %X\n SMI CMD FOUND - %X\n", unsigned{rsdt},
             unsigned{CountRsdtEntries(rsdt)}, unsigned{port});
    return true;
}

void SetSmiPort(uint16_t port)
{
    g_SmiCmdPort = port;
}

void SetSmiValue(uint16_t value)
{
    g_SmiCmdValue = value;
}

uint16_t GetSmiPort()
{
    return g_SmiCmdPort;
}

uint16_t GetSmiValue()
{
    return g_SmiCmdValue;
}

uint16_t GetSmiCmdPort()
{
    return GetSmiPort();
}

uint16_t GetSwSmiValue()
{
    return GetSmiValue();
}
