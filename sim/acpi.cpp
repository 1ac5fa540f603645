// Builds RSDP, RSDT, XSDT, MADT, FADT, FACS, DSDT and the "$KOVRA" signature.
#include "sim/acpi.h"

#include "sim/ports.h"

#include <numeric>

namespace sim {
namespace {

constexpr size_t kOemIdLength = 6;

namespace Rsdp {
constexpr size_t kChecksum = 8, kOemId = 9, kRevision = 15, kRsdt = 16, kFirstFormSize = 20;
constexpr size_t kLength = 20, kXsdt = 24, kExtendedChecksum = 32, kSize = 36;
} // namespace Rsdp

namespace Header {
constexpr size_t kLength = 4, kRevision = 8, kChecksum = 9, kOemId = 10, kSize = 36;
}

namespace Fadt {
constexpr size_t kFacs = 36, kDsdt = 40, kSmiCommand = 48, kPm1Event = 56, kPm1Control = 64;
constexpr size_t kEventLength = 88, kControlLength = 89;
constexpr size_t kDayAlarm = 106, kMonthAlarm = 107, kCentury = 108;
constexpr size_t kWideFacs = 132, kWideDsdt = 140, kSize = 244;
} // namespace Fadt

constexpr size_t kMadtSize = 44;
constexpr size_t kFacsSize = 64;

uint8_t Balance(View bytes)
{
    return static_cast<uint8_t>(-std::accumulate(bytes.begin(), bytes.end(), 0));
}

std::string OemId(const Board& board)
{
    std::string id = board.rsdpOemId;
    id.resize(kOemIdLength, ' ');
    return id;
}

// Fills in the header for which `table` has left room.
Bytes Seal(const Board& board, std::string_view signature, Bytes table)
{
    PutText(table, 0, signature);
    Put<uint32_t>(table, Header::kLength, table.size());
    table[Header::kRevision] = 1;
    PutText(table, Header::kOemId, OemId(board));
    table[Header::kChecksum] = Balance(table);
    return table;
}

Bytes BuildRsdp(const Board& board)
{
    Bytes rsdp(Rsdp::kSize);
    PutText(rsdp, 0, "RSD PTR ");
    PutText(rsdp, Rsdp::kOemId, OemId(board));
    rsdp[Rsdp::kRevision] = 2;
    Put<uint32_t>(rsdp, Rsdp::kRsdt, kRsdtAddress);
    Put<uint32_t>(rsdp, Rsdp::kLength, Rsdp::kSize);
    Put<uint64_t>(rsdp, Rsdp::kXsdt, kXsdtAddress);
    rsdp[Rsdp::kChecksum] = Balance(View(rsdp).first(Rsdp::kFirstFormSize));
    rsdp[Rsdp::kExtendedChecksum] = Balance(rsdp);
    return rsdp;
}

// The FADT comes second, so that a walk has to look at signatures.
template <typename Address>
Bytes BuildRoot()
{
    Bytes root(Header::kSize);
    Append<Address>(root, kMadtAddress);
    Append<Address>(root, kFadtAddress);
    return root;
}

Bytes BuildFadt(const Board& board)
{
    Bytes fadt(Fadt::kSize);
    Put<uint32_t>(fadt, Fadt::kFacs, kFacsAddress);
    Put<uint32_t>(fadt, Fadt::kDsdt, kDsdtAddress);
    Put<uint32_t>(fadt, Fadt::kSmiCommand, board.smi.port);
    Put<uint32_t>(fadt, Fadt::kPm1Event, kPm1EventPort);
    Put<uint32_t>(fadt, Fadt::kPm1Control, kPm1ControlPort);
    fadt[Fadt::kEventLength] = kPm1EventLength;
    fadt[Fadt::kControlLength] = kPm1ControlLength;
    fadt[Fadt::kDayAlarm] = kDayAlarmCell;
    fadt[Fadt::kMonthAlarm] = kMonthAlarmCell;
    fadt[Fadt::kCentury] = kCenturyCell;
    Put<uint64_t>(fadt, Fadt::kWideFacs, kFacsAddress);
    Put<uint64_t>(fadt, Fadt::kWideDsdt, kDsdtAddress);
    return fadt;
}

Bytes BuildFacs()
{
    Bytes facs(kFacsSize);
    PutText(facs, 0, "FACS");
    Put<uint32_t>(facs, Header::kLength, kFacsSize);
    return facs;
}

Bytes BuildDsdt(const Board& board)
{
    // Name (_S5, Package (4) { sleep type, Zero, Zero, Zero })
    const uint8_t code[] = {0x08, '_', 'S', '5', '_', 0x12, 7, 4, 0x0A, board.sleepType, 0, 0, 0};
    Bytes dsdt(Header::kSize + sizeof code);
    PutBytes(dsdt, Header::kSize, code);
    return dsdt;
}

Bytes BuildSignature(const Board& board)
{
    const View tag = AsBytes("$KOVRA");
    Bytes signature(tag.begin(), tag.end());
    Append<uint16_t>(signature, board.smi.value);
    return signature;
}

} // namespace

void PlaceFirmwareTables(const Board& board, Memory& memory)
{
    memory.Write(kRsdpAddress, BuildRsdp(board));
    memory.Write(kSignatureAddress, BuildSignature(board));
    memory.Write(kRsdtAddress, Seal(board, "RSDT", BuildRoot<uint32_t>()));
    memory.Write(kXsdtAddress, Seal(board, "XSDT", BuildRoot<uint64_t>()));
    memory.Write(kMadtAddress, Seal(board, "APIC", Bytes(kMadtSize)));
    memory.Write(kFadtAddress, Seal(board, "FACP", BuildFadt(board)));
    memory.Write(kFacsAddress, BuildFacs());
    memory.Write(kDsdtAddress, Seal(board, "DSDT", BuildDsdt(board)));
}

} // namespace sim
