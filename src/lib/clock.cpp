// The processor clock and the calendar.
#include "lib/clock.h"

#include "machine/machine.h"

namespace {

// Five times the 18.2 Hz of the PC's timer, as the DOS runtime counts.
constexpr uint32_t kClocksPerSecond = 91;

std::optional<std::tm> CopyOf(const std::tm* calendar)
{
    if (calendar == nullptr)
        return std::nullopt;
    return *calendar;
}

} // namespace

uint32_t GetClockTicks()
{
    return static_cast<uint32_t>(static_cast<uint64_t>(std::clock()) * kClocksPerSecond /
                                 CLOCKS_PER_SEC);
}

uint32_t GetClocksPerSecond()
{
    return kClocksPerSecond;
}

std::time_t GetTime(std::time_t* time)
{
    const std::time_t now = MachineTime();
    if (time != nullptr)
        *time = now;
    return now;
}

std::time_t MakeTime(std::tm calendar)
{
    return std::mktime(&calendar);
}

double DiffTime(std::time_t later, std::time_t earlier)
{
    return std::difftime(later, earlier);
}

std::optional<std::tm> ToUtcCalendar(std::time_t time)
{
    return CopyOf(std::gmtime(&time));
}

std::optional<std::tm> ToLocalCalendar(std::time_t time)
{
    return CopyOf(std::localtime(&time));
}

std::string TimeToText(const std::tm& calendar)
{
    char text[64];
    return {text, std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y\n", &calendar)};
}

std::string TimeValueToText(std::time_t time)
{
    const std::optional<std::tm> calendar = ToLocalCalendar(time);
    return calendar ? TimeToText(*calendar) : "";
}
