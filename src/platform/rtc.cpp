// The real-time clock, and its alarm as an ACPI wake event.
#include "platform/rtc.h"

#include "lib/clock.h"
#include "platform/acpi.h"
#include "platform/ports.h"

namespace {

constexpr uint16_t kCmosIndexPort = 0x70;
constexpr uint16_t kCmosDataPort = 0x71;

enum RtcRegister : uint8_t {
    RTC_SECONDS,
    RTC_SECONDS_ALARM,
    RTC_MINUTES,
    RTC_MINUTES_ALARM,
    RTC_HOURS,
    RTC_HOURS_ALARM,
    RTC_WEEKDAY,
    RTC_DAY,
    RTC_MONTH,
    RTC_YEAR,
    RTC_STATUS_B = 0x0B,
    RTC_STATUS_C = 0x0C,
};

// Status register B
constexpr uint8_t kHaltUpdates = 0x80;
constexpr uint8_t kAlarmInterrupt = 0x20;
constexpr uint8_t kBinaryMode = 0x04;

// The same bit in the PM1 status and enable registers.
constexpr uint16_t kPm1RtcEvent = 0x0400;

constexpr int kCalendarBaseYear = 1900;
constexpr int kYearsPerCentury = 100;

// Two decimal digits, one in each nibble.
uint8_t ToBcd(int value)
{
    return static_cast<uint8_t>(value / 10 * 16 + value % 10);
}

// Writes numbers in the form that the clock is set to. The clock stands until Resume.
class HaltedClock {
public:
    HaltedClock() : status_(ReadCmos(RTC_STATUS_B) | kHaltUpdates)
    {
        WriteCmos(RTC_STATUS_B, status_);
    }

    void Write(uint8_t index, int value) const
    {
        const bool binary = (status_ & kBinaryMode) != 0;
        WriteCmos(index, binary ? static_cast<uint8_t>(value) : ToBcd(value));
    }

    // For a register whose index the FADT gives, where 0 means that the board has none.
    void WriteIfPresent(uint8_t index, int value) const
    {
        if (index != 0)
            Write(index, value);
    }

    static void Resume(uint8_t alsoSet = 0)
    {
        WriteCmos(RTC_STATUS_B, (ReadCmos(RTC_STATUS_B) | alsoSet) & ~kHaltUpdates);
    }

private:
    uint8_t status_;
};

void SetRtcEventBit(uint16_t port)
{
    OutPort16(InPort16(port) | kPm1RtcEvent, port);
}

} // namespace

uint8_t ReadCmos(uint8_t index)
{
    OutPort8(index, kCmosIndexPort);
    return InPort8(kCmosDataPort);
}

void WriteCmos(uint8_t index, uint8_t value)
{
    OutPort8(index, kCmosIndexPort);
    OutPort8(value, kCmosDataPort);
}

int SetRtcTime(const std::tm& time)
{
    const auto tables = OpenAcpiTables();
    const ByteView fadt = FindAcpiTable(tables.get(), Fadt::kTag);
    if (fadt.empty())
        return -1;

    const int year = kCalendarBaseYear + time.tm_year;
    const HaltedClock clock;
    clock.Write(RTC_SECONDS, time.tm_sec);
    clock.Write(RTC_MINUTES, time.tm_min);
    clock.Write(RTC_HOURS, time.tm_hour);
    clock.Write(RTC_WEEKDAY, time.tm_wday + 1);
    clock.Write(RTC_DAY, time.tm_mday);
    clock.Write(RTC_MONTH, time.tm_mon + 1);
    clock.Write(RTC_YEAR, year % kYearsPerCentury);
    clock.WriteIfPresent(ReadU8(fadt, Fadt::kCentury), year / kYearsPerCentury);
    HaltedClock::Resume();
    return 0;
}

int SetRtcWakeAlarm(const std::tm& time)
{
    const auto tables = OpenAcpiTables();
    const ByteView fadt = FindAcpiTable(tables.get(), Fadt::kTag);
    // Port 0 is the DMA controller: an FADT that names no event block is of no use.
    const uint16_t statusPort = ReadU16(fadt, Fadt::kPm1aEventBlock);
    if (statusPort == 0)
        return -1;
    const uint16_t enablePort = statusPort + ReadU8(fadt, Fadt::kPm1EventLength) / 2;

    // An earlier alarm must not be pending: reading clears the clock's flags, and writing a 1
    // clears the chipset's.
    ReadCmos(RTC_STATUS_C);
    SetRtcEventBit(statusPort);

    const HaltedClock clock;
    clock.Write(RTC_SECONDS_ALARM, time.tm_sec);
    clock.Write(RTC_MINUTES_ALARM, time.tm_min);
    clock.Write(RTC_HOURS_ALARM, time.tm_hour);
    clock.WriteIfPresent(ReadU8(fadt, Fadt::kDayAlarm), time.tm_mday);
    clock.WriteIfPresent(ReadU8(fadt, Fadt::kMonthAlarm), time.tm_mon + 1);
    SetRtcEventBit(enablePort);
    HaltedClock::Resume(kAlarmInterrupt);
    return 0;
}

int SetRtcWakeAlarmAt(std::time_t time)
{
    const std::optional<std::tm> calendar = ToUtcCalendar(time);
    return calendar ? SetRtcWakeAlarm(*calendar) : -1;
}

int SetRtcWakeAfter(uint32_t seconds)
{
    return SetRtcWakeAlarmAt(static_cast<std::time_t>(int64_t{GetTime()} + seconds));
}
