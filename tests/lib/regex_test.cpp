// The regular-expression routines.
#include "lib/owned.h"
#include "lib/regex.h"

#include <gtest/gtest.h>

namespace {

// The number after the text is its length, so "abc" fails on the first two characters of the same
// text. Empty text gives -1 even for a pattern that matches nothing at all. Without a callback the
// result counts the whole match and its groups, 3 for two groups. RegexTest ignores case, lets ^
// and $ match at line ends, and lets the dot match a newline.
TEST(Regex, TellsItsFailuresApart)
{
    EXPECT_EQ(RegexMatchOnce("x*", nullptr, "", 0, 0), -1);
    EXPECT_EQ(RegexMatchOnce("(", nullptr, "a", 1, 0), -2);
    EXPECT_EQ(RegexMatchOnce("abc", nullptr, "abc", 2, 0), -3);
    EXPECT_EQ(RegexMatchAll("b", nullptr, "a", 1, 0), -4);
    EXPECT_EQ(RegexMatchOnce("(a)(b)", nullptr, "ab", 2, 0), 3);
    EXPECT_EQ(RegexTest("^b.c$", "a\nB\nC\nd", 7), 1);
    EXPECT_EQ(RegexTest("x", "a", 1), 0);
    EXPECT_EQ(RegexTest("(", "a", 1), -1);
}

// Seven letters hold three separate pairs. "x*" matches emptily before each letter and at the end,
// four times, so the scan has to move on after an empty match.
TEST(Regex, EveryCallbackGetsTheFurtherArguments)
{
    int count = 0;
    EXPECT_EQ(RegexMatchAll("aa", RegexCbStoreIndex, "aaaaaaa", 7, 1, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(RegexMatchAll("x*", RegexCbStoreIndex, "abc", 3, 1, &count), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(RegexMatchAll("a", RegexCbStoreIndex, "a", 1, 0), -1);
    EXPECT_EQ(RegexMatchOnce("a", RegexCbCheckCount, "a", 1, 1, 1), 0);
    EXPECT_EQ(RegexMatchOnce("(a)", RegexCbCheckCount, "a", 1, 1, 1), 1);
}

TEST(Regex, ACallbackCanReadGroupsAndStopTheScan)
{
    // Takes one argument from the list at every call, so the scan must hand each call a list that
    // starts afresh. The group is copied before it is freed.
    const auto collect = [](const RegexMatch& match, intptr_t stopAt, va_list arguments) {
        const char* group = nullptr;
        EXPECT_EQ(RegexGetSubstring(match, 1, &group), 1);
        *va_arg(arguments, std::string*) += group;
        RegexFreeSubstring(group);
        return match.index == stopAt ? 5 : 0;
    };
    std::string digits;
    // Indexes count from 0, so stopping at 1 ends the scan after the second match, and the
    // callback's 5 becomes the result.
    EXPECT_EQ(RegexMatchAll("=(\\d)", collect, "a=1 b=2 c=3", 11, 1, &digits), 5);
    EXPECT_EQ(digits, "12");
}

// An empty capture is a success with a null pointer. A second match or a pattern without a group
// is a failure.
TEST(Regex, ACaptureMustBeTheOnlyOne)
{
    char* capture = nullptr;
    ASSERT_EQ(RegexUniqueCapture("id=(\\d+)", "id=12", 5, &capture), LIB_SUCCESS);
    EXPECT_EQ(Owned(capture), "12");
    ASSERT_EQ(RegexUniqueCapture("id=(\\d*)", "id=", 3, &capture), LIB_SUCCESS);
    EXPECT_EQ(capture, nullptr);
    EXPECT_EQ(RegexUniqueCapture("id=(\\d+)", "id=12 id=13", 11, &capture), LIB_FAILURE);
    EXPECT_EQ(RegexUniqueCapture("id", "id", 2, &capture), LIB_FAILURE);
    // The second search starts where an empty match ended, and finds it again.
    EXPECT_EQ(RegexUniqueCapture("^(a*)", "zz", 2, &capture), LIB_FAILURE);
    EXPECT_EQ(RegexUniqueCapture("(id)", "id", 2, nullptr), LIB_NULL_ARGUMENT);
}

// A rule is # and 84 stars. The short "#**" at the end does not count, and without a rule the
// position is the start of the text.
TEST(Regex, SkipsTheLastWholeBannerRule)
{
    const std::string rule = "#" + std::string(84, '*');
    const std::string text = rule + "\ntitle\n" + rule + "\nbody #**";
    const char* position = nullptr;
    EXPECT_EQ(SkipPastBannerRule(text.c_str(), &position), LIB_SUCCESS);
    EXPECT_STREQ(position, "\nbody #**");
    EXPECT_EQ(SkipPastBannerRule("plain", &position), LIB_SUCCESS);
    EXPECT_STREQ(position, "plain");
}

TEST(Regex, PrintsTheFirstMatch)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(RegexPrintMatch("\\d+", "a12b3", 5), LIB_SUCCESS);
    EXPECT_EQ(RegexReportFormatError("%.", "a%sb", 4), LIB_SUCCESS);
    EXPECT_EQ(RegexPrintMatch("x", "a", 1), LIB_FAILURE);
    // The matched "%s" must come out as it is, so it may not be used as a format. The failed print
    // adds nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "12%s Format Error !\n");
}

} // namespace
