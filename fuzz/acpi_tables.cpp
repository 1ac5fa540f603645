// Damages the ACPI tables, and runs all that reads them.
//
// The input is edits: a table, an offset in it, and the bytes to put there. The first byte says
// whether the checksums are then made right again.
#include "input.h"

#include "firmware/discovery.h"
#include "platform/acpi.h"
#include "platform/power.h"
#include "platform/rtc.h"
#include "sim/acpi.h"
#include "sim/process.h"

#include <numeric>

using namespace fuzz;

namespace {

constexpr uint32_t kPlaces[] = {
    sim::kRsdpAddress, sim::kSignatureAddress, sim::kRsdtAddress, sim::kXsdtAddress,
    sim::kMadtAddress, sim::kFadtAddress,      sim::kFacsAddress, sim::kDsdtAddress,
};
constexpr uint32_t kSummedTables[] = {sim::kRsdtAddress, sim::kXsdtAddress, sim::kMadtAddress,
                                      sim::kFadtAddress, sim::kDsdtAddress};
constexpr uint32_t kTableChecksum = 9;
constexpr uint32_t kRsdpChecksum = 8;
constexpr uint32_t kRsdpExtendedChecksum = 32;
constexpr uint32_t kLongestSummed = 4_KB;

void Balance(sim::Memory& memory, uint32_t address, uint32_t size, uint32_t checksum)
{
    Bytes bytes(std::max(size, checksum + 1));
    memory.Read(address, bytes);
    bytes[checksum] -= std::accumulate(bytes.begin(), bytes.end(), 0);
    memory.Write(address, bytes);
}

void MendChecksums(sim::Memory& memory)
{
    Balance(memory, sim::kRsdpAddress, Rsdp::kShortSize, kRsdpChecksum);
    Balance(memory, sim::kRsdpAddress, Rsdp::kLongSize, kRsdpExtendedChecksum);
    for (const uint32_t address : kSummedTables) {
        Bytes length(sizeof(uint32_t));
        memory.Read(address + AcpiHeader::kLength, length);
        Balance(memory, address, std::min(ReadU32(length, 0), kLongestSummed), kTableChecksum);
    }
}

sim::Pc& Boot()
{
    std::string error;
    sim::InstallPc(sim::Pc::Create({.typed = "", .screen = [](std::string_view) {}}, error));
    sim::Pc& pc = sim::CurrentPc();
    pc.memory.onBiosAreaRead = nullptr;
    pc.onEnd = [](sim::Ending) {};
    sim::PlaceFirmwareTables(pc.board, pc.memory);
    return pc;
}

void ReadTables()
{
    K4RSearchSMI();
    uint8_t value = 0;
    uint16_t port = 0;
    FindSMICommadPort(value, port);
    CheckRsdpOemId();

    const auto tables = OpenAcpiTables();
    for (int index = 0; index < GetAcpiTableCount(tables.get()); ++index) {
        const std::string_view signature = GetAcpiTableSignature(tables.get(), index);
        GetAcpiSleepType(FindAcpiTable(tables.get(), signature), "_S5", value);
    }
    SetRtcWakeAfter(120);
    SetRtcTime({.tm_mday = 1, .tm_year = 124});
    AcpiSoftOff();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    Input input(bytes, size);
    sim::Pc& pc = Boot();
    const bool mend = input.Byte() % 2 == 0;
    while (!input.Ended()) {
        const uint32_t table = input.OneOf(kPlaces);
        const uint8_t offset = input.Byte();
        pc.memory.Write(table + offset, input.Counted());
    }
    if (mend)
        MendChecksums(pc.memory);

    ReadTables();
    if (pc.dpmi.Usage() != sim::DpmiUsage())
        std::abort();
    sim::InstallPc(nullptr);
    return 0;
}
