// The ways of telling which of two version texts is the newer.
#pragma once

#include <string_view>

enum class VersionOrder { OlderOrUnclear = -1, Same = 0, Newer = 1 };

// By a format with one letter for each character: N compares it, T compares it without regard to
// case, X and "." skip it, and D at either end stands for a character that may be absent.
VersionOrder ValidateBIOSVersion(std::string_view newVersion, std::string_view currentVersion,
                                 std::string_view format);
// Part by part, so that 1.9 comes before 1.10. Negative when a comes before b.
int CompareVersionString(std::string_view a, std::string_view b, std::string_view delimiters);
// Without regard to case, and over the length of the new version only. Negative when it is newer.
int CompareVersionPrefix(std::string_view currentVersion, std::string_view newVersion);
// A text without a digit stays whole.
std::string_view FromFirstDigit(std::string_view version);
