// Regular expressions over PCRE. Every pattern is caseless and multi-line, and '.' matches all.
#pragma once

#include "lib/status.h"

#include <cstdarg>
#include <cstdint>

enum RegexError : int {
    REGEX_BAD_ARGUMENT = -1, // a null pattern or subject, or an empty subject
    REGEX_BAD_PATTERN = -2,
    REGEX_NO_MATCH = -3,
    REGEX_NO_MATCH_AT_ALL = -4,
};

struct RegexMatch {
    int pairCount; // 1 + the highest group that matched; 0 when there are more than 15
    const char* subject;
    int subjectLength;
    int* offsets; // start and end of the whole match, then of each group
    int index;    // counts the matches from 0
};

// Every call finds the caller's further arguments from the first on.
using RegexCallback = int (*)(const RegexMatch& match, intptr_t user, va_list arguments);

// Gives a RegexError, or the callback's result, or without a callback the match's pair count.
int RegexMatchOnce(const char* pattern, RegexCallback callback, const char* subject, int length,
                   intptr_t user, ...);
// Visits the matches until the callback gives other than 0. Gives a RegexError, or that result.
int RegexMatchAll(const char* pattern, RegexCallback callback, const char* subject, int length,
                  intptr_t user, ...);
// 1 for a match, 0 for none, -1 for a bad argument or pattern.
int RegexTest(const char* pattern, const char* subject, int length);
// The one group of the one match, to release with LibFree; null when the group is empty. The search
// for a second match starts at the end of the first, so an empty match is found twice.
LibStatus RegexUniqueCapture(const char* pattern, const char* subject, int length, char** capture);
// The position behind the last '#' with 84 '*', or else the start of the text.
LibStatus SkipPastBannerRule(const char* text, const char** position);

// These two print the first match.
LibStatus RegexPrintMatch(const char* pattern, const char* subject, int length);
LibStatus RegexReportFormatError(const char* pattern, const char* subject, int length);

// Gives the length of the group, or PCRE's error. Release the text with RegexFreeSubstring.
int RegexGetSubstring(const RegexMatch& match, int group, const char** text);
void RegexFreeSubstring(const char* text);

int RegexCbReturnZero(const RegexMatch& match, intptr_t user, va_list arguments);
// Takes an int: 0 when that is the pair count, else 1. A user value of 0 means no argument: 1.
int RegexCbCheckCount(const RegexMatch& match, intptr_t user, va_list arguments);
// Takes an int* and stores the index + 1 there. A user value of 0 means no argument: -1.
int RegexCbStoreIndex(const RegexMatch& match, intptr_t user, va_list arguments);
int RegexCbPrintMatch(const RegexMatch& match, intptr_t user, va_list arguments);
int RegexCbFormatError(const RegexMatch& match, intptr_t user, va_list arguments);
