// The bounded formatter and the text form of a GUID.
#include "lib/formatter.h"
#include "lib/guid_text.h"
#include "lib/owned.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// In a buffer of every size, the text must be cut and nothing else.
template <typename... Arguments>
void ExpectText(const std::string& expected, const char* format, Arguments... arguments)
{
    for (size_t size = 1; size <= expected.size() + 2; ++size) {
        std::vector<char> buffer(size, '#');
        const int count = Format(buffer, format, arguments...);
        const std::string fitting = expected.substr(0, size - 1);
        ASSERT_EQ(buffer.data(), fitting) << format;
        ASSERT_EQ(count, std::ssize(fitting)) << format;
    }
}

TEST(Formatter, StringsAndCharacters)
{
    ExpectText("   ab|ab   |a||", "%5s|%-5s|%.1s|%.s|", "ab", "ab", "abc", "abc");
    ExpectText("(null)", "%s", static_cast<const char*>(nullptr));
    ExpectText("a  ||", "%*s|%.*s|", -3, "a", -1, "b");
    ExpectText("  x|x  |", "%3c|%-3c|", 'x', 'x');
    ExpectText("% %q %", "%% %5q %-3.l");
}

TEST(Formatter, Integers)
{
    ExpectText("-0042 +5  5 0 5", "%05d %+d % i %.0d %+u", -42, 5, 5, 0, 5);
    ExpectText("0xff 0XFF 010 0x0 0x00ff", "%#x %#X %#o %#x %#06x", 255, 255, 8, 0, 255);
    ExpectText("  -007|7    |00007", "%6.3d|%-05d|%05.2d", -7, 7, 7);
    ExpectText("-1 4294967295 -1 5", "%ld %lu %hd %hu", -1L, -1L, 0xFFFF, 0x10005);
    ExpectText("-9223372036854775808 ffffffffffffffff", "%lld %llx", LLONG_MIN, ULLONG_MAX);
    const auto* address = reinterpret_cast<void*>(0x1234);
    ExpectText("00001234|      1234", "%p|%10p", address, address);
}

TEST(Formatter, FixedPoint)
{
    ExpectText("3.14 2.500000 1.50", "%.2f %f %8.2f", 3.14159, 2.5, 1.5);
    ExpectText("0.5000000000000000", "%.20f", 0.5);
    ExpectText("-0.003 +100 inf", "%.3f %+.0f %+f", -0.003, 100.0, -HUGE_VAL);
}

TEST(Formatter, CountsAndExtremes)
{
    char buffer[8];
    int count = 0;
    EXPECT_EQ(LibSnprintf(buffer, sizeof buffer, "abc%n%*d", &count, INT_MAX, 1), 7);
    EXPECT_STREQ(buffer, "abc    ");
    EXPECT_EQ(count, 3);
    EXPECT_EQ(LibSnprintf(buffer, sizeof buffer, "%*d", INT_MIN, 1), 1);
    EXPECT_EQ(LibSnprintf(nullptr, 0, "abc"), 0);

    size_t room = 5;
    EXPECT_EQ(FormatNumber(buffer, 1, 37, -1, -1, 0, room), nullptr);
    char* end = FormatNumber(buffer, 71, 36, 3, -1, NUMBER_UPPER_CASE, room);
    EXPECT_EQ(std::string(buffer, end), " 1Z");
    EXPECT_EQ(room, 2U);
}

TEST(GuidText, ParsesStrictlyAndPrintsUpperCase)
{
    const Guid expected{
        0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    for (const char* text :
         {"01234567-89ab-CDEF-0123-456789ABCDEF", "0123456789abCDEF0123456789ABCDEF?!-."}) {
        Guid guid{};
        EXPECT_EQ(ParseGuidString(text, guid), LIB_SUCCESS);
        EXPECT_EQ(guid, expected);
    }
    for (const char* text :
         {"012345678-9ab-CDEF-0123-456789ABCDEF", "01234567-89ab-CDEF-0123-456789ABCDE",
          "01234567-89ab-CDEF-0123-456789ABCDEF0", "01234567-89ab-CDEF-0123-456789ABCDEG"}) {
        Guid guid{};
        EXPECT_EQ(ParseGuidString(text, guid), LIB_FAILURE) << text;
        EXPECT_EQ(guid, Guid{});
    }
    EXPECT_EQ(Owned(GuidToString(&expected)), "01234567-89AB-CDEF-0123-456789ABCDEF");
}

} // namespace
