// The ACPI walk, and what stands on it: the wake alarm, the clock and soft-off.
#include "platform/acpi.h"
#include "platform/power.h"
#include "platform/rtc.h"
#include "sim/acpi.h"
#include "support/pc_test.h"

#include <numeric>

namespace {

using namespace support;
using Accesses = std::vector<sim::PortAccess>;

// The tables lie 1 MB apart, so that a damaged or moved one cannot overlap its neighbour.
constexpr uint32_t kRoot = 2_MB;
constexpr uint32_t kFadt = 3_MB;
constexpr uint32_t kFacs = 4_MB;
constexpr uint32_t kDsdt = 5_MB;
constexpr uint32_t kApic = 6_MB;
// No test places a table here, so an address that leads here must not be followed to one.
constexpr uint32_t kNowhere = 7_MB;

// The length covers the 36-byte header: signature, length and 28 bytes left at zero. That includes
// the table's checksum, so the walk has to list tables without checking it.
Bytes Table(std::string_view signature, const Bytes& body)
{
    return Concat({TextBytes(signature), Le32(36 + body.size()), Bytes(28), body});
}

// The short form is the first 20 bytes, and the checksum at byte 8 brings their sum to zero.
// Length and XSDT address belong to the long form of 36 bytes.
Bytes RootPointer(uint8_t revision, uint32_t rsdt, uint32_t xsdt)
{
    Bytes rsdp = Concat(
        {TextBytes("RSD PTR "), Bytes(7), {revision}, Le32(rsdt), Le32(36), Le32(xsdt), Bytes(8)});
    rsdp[8] = -std::accumulate(rsdp.begin(), rsdp.begin() + 20, 0);
    return rsdp;
}

class AcpiTest : public PcTest {
protected:
    static void Poke(uint32_t address, const Bytes& data) { pc().memory.Write(address, data); }

    // Tables of the test's own, whose root pointer is found before the board's.
    static void PlaceTables(const std::vector<uint32_t>& entries)
    {
        Bytes addresses;
        for (const uint32_t entry : entries)
            Extend(addresses, Le32(entry));
        // Revision 0 has no XSDT, so the address given for it leads nowhere and would spoil the
        // walk if it were used.
        Poke(0xE0010, RootPointer(0, kRoot, kNowhere));
        Poke(kRoot, Table("RSDT", addresses));
        // The addresses of FACS and DSDT stand right after the header, at 36 and 40.
        Poke(kFadt, Table("FACP", Concat({Le32(kFacs), Le32(kDsdt)})));
        Poke(kFacs, Table("FACS", Bytes(28)));
        Poke(kDsdt, Table("DSDT", {}));
        Poke(kApic, Table("APIC", {}));
    }

    // Turns the list into one line, so a test can compare order, repeats and gaps at once. "none"
    // means that no list was made, which differs from an empty list.
    static std::string Walk()
    {
        const auto list = OpenAcpiTables();
        std::string signatures = list ? "" : "none";
        for (int i = 0; i < GetAcpiTableCount(list.get()); ++i)
            signatures.append(i == 0 ? "" : " ").append(GetAcpiTableSignature(list.get(), i));
        return signatures;
    }

    static Bytes Cells(std::initializer_list<uint8_t> indexes)
    {
        Bytes cells;
        for (const uint8_t index : indexes)
            cells.push_back(pc().cmos.Read(index));
        return cells;
    }

    // Seconds, minutes, hours, day and month of the alarm, in that order.
    static Bytes Alarm() { return Cells({1, 3, 5, sim::kDayAlarmCell, sim::kMonthAlarmCell}); }
};

TEST_F(AcpiTest, EachFadtIsFollowedByItsFacsAndDsdt)
{
    PlaceTables({kApic, kFadt, kApic});
    EXPECT_EQ(Walk(), "APIC FACP FACS DSDT APIC");
    const auto list = OpenAcpiTables();
    EXPECT_EQ(list->rsdp.bytes.size(), 20u);
    EXPECT_EQ(FindAcpiTable(list.get(), "FACS").size(), 64u);
    EXPECT_EQ(GetAcpiTableAddress(list.get(), 3), kDsdt);
    // An index just past the end gives address 0.
    EXPECT_EQ(GetAcpiTableAddress(list.get(), 5), 0u);

    // A DSDT that cannot be read is left out, as is a table whose address is 0. A bad FACS address
    // instead spoils the whole list, as the test of damaged tables shows.
    Poke(kFadt + 40, Le32(kNowhere));
    EXPECT_EQ(Walk(), "APIC FACP FACS APIC");
    Poke(kFadt + 36, Concat({Le32(0), Le32(kDsdt)}));
    EXPECT_EQ(Walk(), "APIC FACP DSDT APIC");
    Poke(kFadt + 4, Le32(36)); // too short to name either
    EXPECT_EQ(Walk(), "APIC FACP APIC");
    // Repeated entries are not merged.
    PlaceTables({kFadt, kFadt, kFadt});
    EXPECT_EQ(Walk(), "FACP FACS DSDT FACP FACS DSDT FACP FACS DSDT");
}

TEST_F(AcpiTest, PrefersTheWideAddressesWhereTheyAreGiven)
{
    PlaceTables({kApic});
    Poke(0xE0000, TextBytes("RSD PTR ")); // with a wrong checksum
    // Revision 2 but no XSDT address: the walk must fall back to the RSDT.
    Poke(0xE0010, RootPointer(2, kRoot, 0));
    EXPECT_EQ(Walk(), "APIC");

    Poke(0xE0010, RootPointer(2, kRoot, 8_MB));
    // XSDT entries take 8 bytes, so each address is followed by a zero upper half.
    Poke(8_MB, Table("XSDT", Concat({Le32(kFadt), Le32(0), Le32(kApic), Le32(0)})));
    // 148 bytes just reach the end of the wide addresses, which start at 132 and 140. The narrow
    // ones lead nowhere, so the walk succeeds only if the wide ones win.
    Bytes fadt = Table("FACP", Bytes(148 - 36));
    Patch(fadt, 36, Concat({Le32(kNowhere), Le32(kNowhere)}));
    Patch(fadt, 132, Concat({Le32(kFacs), Le32(0), Le32(kDsdt)}));
    Poke(kFadt, fadt);
    EXPECT_EQ(Walk(), "FACP FACS DSDT APIC");
}

TEST_F(AcpiTest, DamagedTablesGiveNoList)
{
    // Lengths below the header, beyond memory or close to wrapping, and addresses without a table
    // behind them.
    const std::pair<uint32_t, Bytes> damages[] = {
        {kRoot, TextBytes("JUNK")},    {kRoot + 4, Le32(35)},          {kRoot + 4, Le32(1_MB)},
        {kRoot + 4, Le32(0xFFFFFFFF)}, {kRoot + 36, Le32(0xFFFFFFF0)}, {kApic + 4, Le32(0)},
        {kApic + 4, Le32(0x7FFFFFFF)}, {kFadt + 36, Le32(kNowhere)},
    };
    for (const auto& [address, bytes] : damages) {
        PlaceTables({kApic, kFadt});
        Poke(address, bytes);
        EXPECT_EQ(Walk(), "none") << std::hex << address;
    }
    // Each table alone may be readable, but 1000 of 8 MB add up to about 8 GB.
    PlaceTables(std::vector(1000, kApic));
    Poke(kApic + 4, Le32(8_MB));
    EXPECT_EQ(Walk(), "none");
    // Failed walks must give back whatever they had taken from DPMI.
    EXPECT_EQ(pc().dpmi.Usage(), sim::DpmiUsage());
}

TEST_F(AcpiTest, FindsARootPointerInTheLastParagraphOfTheArea)
{
    PlaceTables({kApic});
    // Both earlier root pointers lose their signatures, or the search would end before it reached
    // the last 16 bytes below 1 MB.
    Poke(0xE0010, Bytes(8));
    Poke(sim::kRsdpAddress, Bytes(8)); // the board's own
    Poke(0xFFFF0, RootPointer(0, kRoot, kNowhere));
    EXPECT_EQ(Walk(), "APIC");

    // The long form reaches 20 bytes further past 1 MB, to the XSDT's address.
    Poke(0xFFFF0, RootPointer(2, kNowhere, 8_MB));
    Poke(8_MB, Table("XSDT", Concat({Le32(kFadt), Le32(0)})));
    EXPECT_EQ(Walk(), "FACP FACS DSDT");
    const auto list = OpenAcpiTables();
    EXPECT_EQ(list->rsdp.address, 0xFFFF0u);
    // All 36 bytes are kept for revision 2, against 20 for revision 0.
    EXPECT_EQ(list->rsdp.bytes, RootPointer(2, kNowhere, 8_MB));
}

TEST(AcpiParsingTest, ReadsASleepTypeOnlyFromAWholeBytePackage)
{
    // After the name come the package code 12, its length, the number of elements, and 0A before a
    // byte value. The cases lack the value, use another element code, or have a first name with no
    // package behind it, which ends the search. Each failure stores 0xFF.
    const std::pair<std::string_view, uint8_t> cases[] = {
        {"._S5_\x12\x06\x04\x0A\x05", 5},
        {"._S5_\x12\x06\x04\x0A", 0xFF},
        {"._S5_\x12\x06\x04\x01\x01", 0xFF},
        {"._S5_._S5_\x12\x06\x04\x0A\x05", 0xFF},
    };
    for (const auto& [table, expected] : cases) {
        uint8_t value = 0;
        EXPECT_EQ(GetAcpiSleepType(AsBytes(table), "_S5", value), expected != 0xFF);
        EXPECT_EQ(value, expected);
    }
}

TEST(AcpiParsingTest, ChecksumsAreOneOrTwoBytesWide)
{
    // Two bytes of 0x80 add up to 0x100, which is zero in one byte but not in two. 512 of them
    // make 0x10000, zero in both.
    EXPECT_TRUE(ChecksumOk(Bytes(2, 0x80), 1));
    EXPECT_FALSE(ChecksumOk(Bytes(2, 0x80), 2));
    EXPECT_TRUE(ChecksumOk(Bytes(512, 0x80), 2));
    EXPECT_FALSE(ChecksumOk(Bytes(512, 0x80), 3));
}

TEST_F(AcpiTest, TheOemIdOfTheFirstRootPointerDecides)
{
    EXPECT_FALSE(CheckRsdpOemId());
    // The dot stands where the checksum does, which puts the ID at its offset, 9. The address is
    // not a multiple of 16, and the search has to find it all the same.
    Poke(0xF0003, TextBytes("RSD PTR .VOLTIX"));
    EXPECT_TRUE(CheckRsdpOemId());
}

TEST_F(AcpiTest, TheWakeAlarmIsWrittenInTheClocksOwnNumberForm)
{
    const std::tm time{.tm_sec = 58, .tm_min = 59, .tm_hour = 23, .tm_mday = 31, .tm_mon = 11};
    // 0x02 in register B selects BCD and 24 hours; 0x06 below selects binary, where 58 is 0x3A.
    // Months are stored from 1, so tm_mon 11 becomes 12.
    pc().cmos.Write(0x0B, 0x02);
    pc().ports.pm1 = {0x01, 0x04, 0x20, 0x00, 0x01, 0x00};
    EXPECT_EQ(SetRtcWakeAlarm(time), 0);
    EXPECT_EQ(Alarm(), (Bytes{0x58, 0x59, 0x23, 0x31, 0x12}));
    EXPECT_EQ(pc().cmos.Read(0x0B), 0x22);
    // The pairs are status, enable and control. Status bits are cleared by writing ones, the
    // clock's enable bit 0x0400 joins the 0x0020 already there, and control stays as it was.
    EXPECT_THAT(pc().ports.pm1, testing::ElementsAre(0, 0, 0x20, 0x04, 0x01, 0));
    // 0x80 in register B holds the clock's updates while the alarm is being written.
    EXPECT_THAT(portAccesses, testing::Contains(sim::PortAccess{true, 0x71, 1, 0x82}));

    pc().cmos.Write(0x0B, 0x06);
    EXPECT_EQ(SetRtcWakeAlarm(time), 0);
    EXPECT_EQ(Alarm(), (Bytes{0x3A, 0x3B, 0x17, 0x1F, 0x0C}));
}

TEST_F(AcpiTest, AnIntervalFollowsTheCalendarAndSparesCellsThatTheFadtLacks)
{
    // Two minutes later is 00:01:30 on 1 March, so seconds, minutes, hours, day and month all have
    // to carry over the leap day.
    pc().clock = sim::Clock(1709251170); // 2024-02-29 23:59:30 UTC
    EXPECT_EQ(SetRtcWakeAfter(120), 0);
    EXPECT_EQ(Alarm(), (Bytes{0x30, 0x01, 0x00, 0x01, 0x03}));

    // Clears the FADT's cell numbers for the alarm's day and month. Zero means there is none;
    // taken as a number it would overwrite cell 0, the clock's seconds. The day and month read
    // below are still those of the first alarm.
    Poke(sim::kFadtAddress + 106, {0, 0});
    pc().cmos.Write(0, 0x45);
    EXPECT_EQ(SetRtcWakeAfter(10), 0);
    EXPECT_EQ(Alarm(), (Bytes{0x40, 0x59, 0x23, 0x01, 0x03}));
    EXPECT_EQ(pc().cmos.Read(0), 0x45);
}

TEST_F(AcpiTest, SetsTheClock)
{
    EXPECT_EQ(SetRtcTime({.tm_sec = 56,
                          .tm_min = 34,
                          .tm_hour = 12,
                          .tm_mday = 15,
                          .tm_mon = 9,
                          .tm_year = 124,
                          .tm_wday = 2}),
              0);
    // The weekday counts from 1, so Tuesday's 2 becomes 3. Year 124 is split into 0x24 and the
    // century 0x20.
    EXPECT_EQ(Cells({0, 2, 4, 6, 7, 8, 9, sim::kCenturyCell, 0x0B}),
              (Bytes{0x56, 0x34, 0x12, 3, 0x15, 0x10, 0x24, 0x20, 0}));
}

TEST_F(AcpiTest, NoPortIsTouchedWithoutAFadtThatNamesOne)
{
    // The first set has no FADT, and in the second it is only 44 bytes long, too short to name a
    // port.
    for (const uint32_t onlyTable : {kApic, kFadt}) {
        PlaceTables({onlyTable});
        EXPECT_EQ(SetRtcWakeAfter(120), -1);
        AcpiSoftOff();
    }
    PlaceTables({kApic});
    EXPECT_EQ(SetRtcTime({}), -1);
    EXPECT_EQ(portAccesses, Accesses());
}

TEST_F(AcpiTest, PowersOffWithTheSleepTypeOfTheDsdtOrElseSeven)
{
    PowerOffOrReset(POWER_MODE_OFF);
    EXPECT_EQ(ending, sim::Ending::PowerOff);
    // The sleep type goes in at bit 10, so 5 adds 0x1400 to the 1 that was read. A second write
    // adds the enable bit 0x2000, so the type is in place before the machine goes off.
    EXPECT_EQ(portAccesses,
              (Accesses{{false, 0x404, 2, 1}, {true, 0x404, 2, 0x1401}, {true, 0x404, 2, 0x3401}}));

    Boot();
    // Cuts the DSDT down to its header, so no sleep type can be found and 7 is used: 7 << 10 is
    // 0x1C00.
    Poke(sim::kDsdtAddress + 4, Le32(36));
    AcpiSoftOff();
    EXPECT_EQ(portAccesses,
              (Accesses{{false, 0x404, 2, 1}, {true, 0x404, 2, 0x1C01}, {true, 0x404, 2, 0x3C01}}));
}

TEST_F(AcpiTest, ResetsThroughTheResetRegister)
{
    PowerOffOrReset(POWER_MODE_RESET);
    EXPECT_EQ(ending, sim::Ending::Restart);
    // One byte written to the reset port is enough, with no read before it.
    EXPECT_EQ(portAccesses, (Accesses{{true, 0xCF9, 1, 6}}));
}

} // namespace
