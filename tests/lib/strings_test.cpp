// 8-bit and wide strings, and URL coding.
#include "lib/owned.h"
#include "lib/strings.h"
#include "lib/url_coding.h"
#include "lib/wide_strings.h"

#include <gtest/gtest.h>

namespace {

// TrimBlanks removes spaces but not tabs. TrimTrailingPunct takes one mark and the blanks before
// it, and leaves blanks alone if no mark follows. In TidyQuestionMarks a mark becomes a blank, but
// a mark next to a blank adds no second one. Bytes above 0x7F stay as they are.
TEST(Strings, RewritesInPlace)
{
    const struct {
        void (*rewrite)(char*);
        const char* before;
        const char* after;
    } cases[] = {
        {TrimBlanks, "  a b\t ", "a b\t"},
        {TrimBlanks, "   ", ""},
        {TrimTrailingPunct, "abc  !", "abc"},
        {TrimTrailingPunct, "abc!!", "abc!"},
        {TrimTrailingPunct, "abc ", "abc "},
        {TrimTrailingPunct, "  ~", ""},
        {TrimTrailingPunct, "a\xE9", "a\xE9"},
        {TrimTrailingPunct, "", ""},
        {TidyQuestionMarks, "  ab?cd ?e", "ab cd e"},
        {TidyQuestionMarks, "a??b? c?", "a  b c"},
        {TidyQuestionMarks, " ?a", "a"},
        {TidyQuestionMarks, "??", " "},
        {TidyQuestionMarks, "  ", ""},
        {StrToLowerUnderscore, "-Extr FD\t\r\xC9", "-extr_fd__\xC9"},
    };
    for (const auto& c : cases) {
        // The functions write into their argument, so each needs a copy on the heap instead of the
        // literal. Owned frees it afterwards.
        char* text = LibStrDup(c.before);
        c.rewrite(text);
        EXPECT_EQ(Owned(text), c.after) << c.before;
        c.rewrite(nullptr);
    }
}

// Characters are compared as signed values: \xE9 is found as -23 and not as 0xE9. The terminator
// is never found, but an empty search text matches at the end. Skipping two strings in
// "one\0\0three" counts the empty one.
TEST(Strings, Searches)
{
    const char* text = "abCabC\xE9";
    EXPECT_EQ(StrRStr(text, "bC"), text + 4);
    EXPECT_EQ(StrRStr(text, ""), text + 7);
    EXPECT_EQ(StrRStr("b", "bc"), nullptr);
    EXPECT_EQ(LibStriStr(text, "Bc"), text + 1);
    EXPECT_EQ(LibStriStr(text, "c\xE9z"), nullptr);
    EXPECT_EQ(LibStriStr(text, nullptr), nullptr);
    EXPECT_EQ(StrIndexOfChar(-23, text), 6);
    EXPECT_EQ(StrIndexOfChar(0xE9, text), -1);
    EXPECT_EQ(StrIndexOfChar(0, text), -1);
    EXPECT_STREQ(MultiStrSkip("one\0\0three", 2), "three");
    EXPECT_TRUE(HasUpperOrSpace("a b"));
    EXPECT_TRUE(HasUpperOrSpace("aB"));
    EXPECT_FALSE(HasUpperOrSpace("a_1"));
    EXPECT_EQ(LibStriCmp("Flash", "fLASH"), 0);
    EXPECT_LT(LibStriCmp("a", "B"), 0);
    EXPECT_EQ(LibStrniCmp("abX", "ABy", 2), 0);
}

// The position is kept between calls, and null means go on from there. The text must be a writable
// array, because the tokenizer ends each token inside it.
TEST(Strings, TokenizerSkipsEmptyFieldsAndThenStaysEnded)
{
    char text[] = ",a,,b";
    EXPECT_STREQ(StrTokChar(text, ','), "a");
    EXPECT_STREQ(StrTokChar(nullptr, ','), "b");
    EXPECT_EQ(StrTokChar(nullptr, ','), nullptr);
    EXPECT_EQ(StrTokChar(nullptr, ','), nullptr);
}

TEST(Strings, Copies)
{
    // Exactly enough for five characters and the terminator, so both the joined and the cut text
    // fill it.
    char buffer[6];
    EXPECT_STREQ(StrConcat3(buffer, "ab", nullptr, "cde"), "abcde");
    // A null second part counts as empty, but a null first part makes the whole call return null.
    EXPECT_EQ(StrConcat3(buffer, nullptr, "a", "b"), nullptr);
    EXPECT_STREQ(StrCopyBounded(buffer, "1234567", sizeof buffer), "12345");
    EXPECT_STREQ(StrCopyBounded(buffer, nullptr, sizeof buffer), "");
    EXPECT_EQ(Owned(StrReplaceChar("/a/b", '/', "<>")), "<>a<>b");
    EXPECT_EQ(Owned(StrReplaceChar("/a/", '/', "")), "a");
    EXPECT_EQ(Owned(LibStrUprDup("a1z")), "A1Z");
    EXPECT_EQ(Owned(LibStrLwr(LibMemDupZ("ABC", 2))), "ab");
    EXPECT_EQ(LibMemDupZ("abc", 0), nullptr);
}

TEST(WideStrings, WideningKeepsOrDropsTheSign)
{
    // Filled with ones so that the terminator has to be written to be seen.
    char16_t wide[4] = {1, 1, 1, 1};
    // Counted copies run through the zero in the middle, and the returned 4 includes the
    // terminator. \xE9 is negative as a signed char and widens to 0xFFE9; only AsciiToWideDup
    // gives 0x00E9.
    EXPECT_EQ(AsciiToWideN("A\0\xE9", 3, wide), 4U);
    EXPECT_EQ(std::u16string(wide, 4), (std::u16string{'A', 0, 0xFFE9, 0}));
    EXPECT_EQ(AsciiToWideCopy("\xE9", wide), wide + 1);
    EXPECT_EQ(std::u16string(wide), u"\xFFE9");
    EXPECT_EQ(Owned(AsciiToWideDupSigned("a\xE9")), u"a\xFFE9");
    EXPECT_EQ(Owned(AsciiToWideDup("a\xE9")), u"a\x00E9");
    EXPECT_EQ(AsciiToWideDup(nullptr), nullptr);
}

// Units above 0x7F become a question mark or the given character. The truncating forms keep the
// low byte instead, so 0x141 turns into 0x41, 'A'. A null source still leaves an empty string in
// the buffer.
TEST(WideStrings, NarrowingSubstitutesOrTruncates)
{
    char text[4];
    EXPECT_EQ(WideToAsciiN(u"\x7F\0\x80", 3, text), 4U);
    EXPECT_EQ(std::string(text, 4), (std::string{0x7F, 0, '?', 0}));
    WideToAsciiNSubst(u"\x141z", 2, text, '*');
    EXPECT_STREQ(text, "*z");
    EXPECT_EQ(WideToAsciiN(nullptr, 3, text), 0U);
    EXPECT_STREQ(text, "");
    EXPECT_STREQ(WideToAsciiTrunc(u"\x141z", text), "Az");
    size_t size = 0;
    EXPECT_EQ(Owned(WideToAsciiDupLen(u"\x141z", size)), "Az");
    EXPECT_EQ(size, 3U);
    EXPECT_EQ(WideToAsciiDupLen(nullptr, size), nullptr);
    EXPECT_EQ(size, 0U);
}

// The result is the difference of the first unequal units taken as unsigned, so 0xFFFF against the
// terminator is positive. Null sorts before the empty string. 0x120 is no blank, although its low
// byte is 0x20.
TEST(WideStrings, ComparesUnsignedUnits)
{
    EXPECT_EQ(WideStrCmp(u"a\xFFFF", u"a"), 0xFFFF);
    EXPECT_EQ(WideStrCmp(u"a", u"c"), -2);
    EXPECT_EQ(WideStrCmp(nullptr, u""), -1);
    EXPECT_EQ(WideStrCmp(u"", nullptr), 1);
    EXPECT_EQ(WideStrCmp(nullptr, nullptr), 0);
    EXPECT_TRUE(IsWideStrSingleBlank(u" "));
    EXPECT_FALSE(IsWideStrSingleBlank(u"\x120"));
    EXPECT_EQ(Owned(WideStrDup(WideMultiStrSkip(u"x\0yz", 1))), u"yz");
}

// A bad or cut-off escape loses its percent sign and is not counted. Decoded text is not decoded
// again: %25 followed by 41 stays "%41".
TEST(UrlCoding, CountsWhatItChanges)
{
    const struct {
        int (*code)(char*);
        const char* before;
        const char* after;
        int count;
    } cases[] = {
        {UrlDecodeInPlace, "a%41+b%zz", "aA bzz", 2},
        {UrlDecodeInPlace, "100%", "100", 0},
        {UrlDecodeInPlace, "%2541%4", "%414", 1},
        {UrlEncodeInPlace, "a b/c", "a+b%2fc", 2},
        {UrlEncodeInPlace, "Z9-_.~\xE9+", "Z9-_.~%e9%2b", 2},
    };
    for (const auto& c : cases) {
        // Encoding turns one character into up to three in place, so the buffer must be longer
        // than the text.
        char text[32];
        EXPECT_EQ(c.code(LibStrCpy(text, c.before)), c.count) << c.before;
        EXPECT_STREQ(text, c.after);
    }
}

} // namespace
