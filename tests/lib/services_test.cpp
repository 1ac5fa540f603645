// The console services and the calendar.
#include "lib/clock.h"
#include "lib/console_io.h"

#include <gtest/gtest.h>
#include <numeric>

namespace {

TEST(ConsoleIo, DumpsSixteenBytesToALine)
{
    // One byte more than a line holds, to show the second offset and a last line that ends without
    // a newline. The size is printed in hexadecimal, 17 as 11.
    ByteVector data(17);
    std::iota(data.begin(), data.end(), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(DumpVariable(u"Setup", Guid{0xAB, 1, 2, {3}}, 0x2F, data), 17U);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nVariable Name: Setup\n"
              "      GUID = 000000AB-0001-0002-0300-000000000000\n"
              "      Attributes: 0x2f\n"
              "      Variable Data Size = 11\n"
              "      Data:\n"
              "            00000000: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \n"
              "            00000010: 10 ");
}

TEST(Clock, CalendarAndText)
{
    // Text is compared for UTC only, since local text would depend on the machine's time zone. The
    // local calendar is checked by going there and back, which holds in any zone.
    EXPECT_EQ(TimeToText(ToUtcCalendar(1'000'000'000).value()), "Sun Sep  9 01:46:40 2001\n");
    EXPECT_EQ(MakeTime(ToLocalCalendar(1'000'000'000).value()), 1'000'000'000);
}

} // namespace
