// Regular expressions over PCRE.
#include "lib/regex.h"

#include "lib/runtime.h"

#include <algorithm>
#include <array>
#include <pcre.h>

namespace {

constexpr int kCompileOptions = PCRE_CASELESS | PCRE_MULTILINE | PCRE_DOTALL;
// The whole match and 15 groups; the last third is PCRE's work space.
constexpr int kOffsetCount = 48;
constexpr const char* kBannerRule = "#\\*{84}";

// A compiled pattern on its way through one subject.
class Scan {
public:
    Scan(const char* pattern, const char* subject, int length)
        : match_{0, subject, length, offsets_.data(), -1}
    {
        const char* error = nullptr;
        int errorOffset = 0;
        code_ = pcre_compile(pattern, kCompileOptions, &error, &errorOffset, nullptr);
    }
    Scan(const Scan&) = delete;
    Scan& operator=(const Scan&) = delete;
    ~Scan() { pcre_free(code_); }

    bool Compiled() const { return code_ != nullptr; }
    const RegexMatch& Match() const { return match_; }

    bool Next()
    {
        match_.pairCount = pcre_exec(code_, nullptr, match_.subject, match_.subjectLength, start_,
                                     PCRE_PARTIAL_SOFT, offsets_.data(), kOffsetCount);
        if (match_.pairCount < 0)
            return false;
        ++match_.index;
        // An empty match would be found again for ever. PCRE refuses a start behind the end.
        const int end = offsets_[1];
        start_ = std::max(end == offsets_[0] ? end + 1 : end, start_ + 1);
        return true;
    }

    // From the very end of the last match: an empty one is found again.
    bool NextFromEnd()
    {
        start_ = offsets_[1];
        return Next();
    }

private:
    std::array<int, kOffsetCount> offsets_{};
    RegexMatch match_;
    pcre* code_ = nullptr;
    int start_ = 0;
};

bool AreArgumentsGood(const char* pattern, const char* subject, int length)
{
    return pattern != nullptr && subject != nullptr && length > 0;
}

int GroupLength(const RegexMatch& match, int group)
{
    return std::max(match.offsets[2 * group + 1] - match.offsets[2 * group], 0);
}

const char* GroupText(const RegexMatch& match, int group)
{
    return match.subject + match.offsets[2 * group];
}

LibStatus PrintFirstMatch(const char* pattern, RegexCallback print, const char* subject, int length)
{
    return RegexMatchOnce(pattern, print, subject, length, 0) < 0 ? LIB_FAILURE : LIB_SUCCESS;
}

} // namespace

int RegexMatchOnce(const char* pattern, RegexCallback callback, const char* subject, int length,
                   intptr_t user, ...)
{
    if (!AreArgumentsGood(pattern, subject, length))
        return REGEX_BAD_ARGUMENT;
    Scan scan(pattern, subject, length);
    if (!scan.Compiled())
        return REGEX_BAD_PATTERN;
    if (!scan.Next())
        return REGEX_NO_MATCH;
    if (callback == nullptr)
        return scan.Match().pairCount;

    va_list arguments;
    va_start(arguments, user);
    const int result = callback(scan.Match(), user, arguments);
    va_end(arguments);
    return result;
}

int RegexMatchAll(const char* pattern, RegexCallback callback, const char* subject, int length,
                  intptr_t user, ...)
{
    if (!AreArgumentsGood(pattern, subject, length))
        return REGEX_BAD_ARGUMENT;
    Scan scan(pattern, subject, length);
    if (!scan.Compiled())
        return REGEX_BAD_PATTERN;
    if (!scan.Next())
        return REGEX_NO_MATCH_AT_ALL;
    if (callback == nullptr)
        return 0;

    int result = 0;
    do {
        va_list arguments;
        va_start(arguments, user);
        result = callback(scan.Match(), user, arguments);
        va_end(arguments);
    } while (result == 0 && scan.Next());
    return result;
}

int RegexTest(const char* pattern, const char* subject, int length)
{
    const int result = RegexMatchOnce(pattern, RegexCbReturnZero, subject, length, 0);
    if (result == REGEX_NO_MATCH)
        return 0;
    return result == 0 ? 1 : -1;
}

LibStatus RegexUniqueCapture(const char* pattern, const char* subject, int length, char** capture)
{
    if (pattern == nullptr || subject == nullptr || capture == nullptr)
        return LIB_NULL_ARGUMENT;
    Scan scan(pattern, subject, length);
    if (!scan.Compiled() || !scan.Next() || scan.Match().pairCount != 2)
        return LIB_FAILURE;
    const char* group = GroupText(scan.Match(), 1);
    const int groupLength = GroupLength(scan.Match(), 1);
    if (scan.NextFromEnd())
        return LIB_FAILURE;

    *capture = LibMemDupZ(group, static_cast<size_t>(groupLength));
    return *capture != nullptr || groupLength == 0 ? LIB_SUCCESS : LIB_FAILURE;
}

LibStatus SkipPastBannerRule(const char* text, const char** position)
{
    if (text == nullptr || position == nullptr)
        return LIB_NULL_ARGUMENT;
    Scan scan(kBannerRule, text, static_cast<int>(LibStrLen(text)));
    if (!scan.Compiled())
        return LIB_FAILURE;
    *position = text;
    while (scan.Next())
        *position = GroupText(scan.Match(), 0) + GroupLength(scan.Match(), 0);
    return LIB_SUCCESS;
}

LibStatus RegexPrintMatch(const char* pattern, const char* subject, int length)
{
    return PrintFirstMatch(pattern, RegexCbPrintMatch, subject, length);
}

LibStatus RegexReportFormatError(const char* pattern, const char* subject, int length)
{
    return PrintFirstMatch(pattern, RegexCbFormatError, subject, length);
}

int RegexGetSubstring(const RegexMatch& match, int group, const char** text)
{
    return pcre_get_substring(match.subject, match.offsets, match.pairCount, group, text);
}

void RegexFreeSubstring(const char* text)
{
    if (text != nullptr)
        pcre_free_substring(text);
}

int RegexCbReturnZero(const RegexMatch&, intptr_t, va_list)
{
    return 0;
}

int RegexCbCheckCount(const RegexMatch& match, intptr_t user, va_list arguments)
{
    return user != 0 && va_arg(arguments, int) == match.pairCount ? 0 : 1;
}

int RegexCbStoreIndex(const RegexMatch& match, intptr_t user, va_list arguments)
{
    if (user == 0)
        return -1;
    *va_arg(arguments, int*) = match.index + 1;
    return 0;
}

int RegexCbPrintMatch(const RegexMatch& match, intptr_t, va_list)
{
    LibPrintf("%.*s", GroupLength(match, 0), GroupText(match, 0));
    return 0;
}

int RegexCbFormatError(const RegexMatch& match, intptr_t, va_list)
{
    LibPrintf("%.*s Format Error !\n", GroupLength(match, 0), GroupText(match, 0));
    return 0;
}
