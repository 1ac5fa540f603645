// Version comparisons.
#include "update/check/version_compare.h"

#include "app/report/log.h"
#include "lib/text.h"

#include <algorithm>

namespace {

std::string_view LastCharacters(std::string_view text, size_t count)
{
    return text.substr(text.size() - std::min(count, text.size()));
}

VersionOrder CompareByFormat(std::string_view newVersion, std::string_view currentVersion,
                             std::string_view format)
{
    VersionOrder order = VersionOrder::OlderOrUnclear;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == 'X' || format[i] == '.')
            continue;
        if (format[i] != 'N' && format[i] != 'T')
            return VersionOrder::OlderOrUnclear;
        const std::string_view a = newVersion.substr(i, 1);
        const std::string_view b = currentVersion.substr(i, 1);
        const int difference = format[i] == 'T' ? ToUpper(a).compare(ToUpper(b)) : a.compare(b);
        if (difference != 0)
            return difference > 0 ? VersionOrder::Newer : VersionOrder::OlderOrUnclear;
        order = VersionOrder::Same;
    }
    return order;
}

size_t LongestOf(const std::vector<std::string_view>& parts)
{
    size_t longest = 0;
    for (const std::string_view part : parts)
        longest = std::max(longest, part.size());
    return longest;
}

std::string PadParts(const std::vector<std::string_view>& parts, size_t width)
{
    std::string text;
    for (const std::string_view part : parts)
        text.append(width - part.size(), '0').append(part);
    return text;
}

} // namespace

VersionOrder ValidateBIOSVersion(std::string_view newVersion, std::string_view currentVersion,
                                 std::string_view format)
{
    LogScope log("ValidateBIOSVersion");
    if (format.size() < std::max(newVersion.size(), currentVersion.size())) {
        log.Leave(" (bigger than format) ");
        return VersionOrder::OlderOrUnclear;
    }
    std::string rule = ToUpper(format);
    rule.erase(0, rule.find_first_not_of('D'));
    newVersion = LastCharacters(newVersion, rule.size());
    currentVersion = LastCharacters(currentVersion, rule.size());
    rule.erase(rule.find_last_not_of('D') + 1);

    if (rule.empty()) {
        log.Leave(" (Don't care all field)");
        return VersionOrder::Newer;
    }
    if (std::min(newVersion.size(), currentVersion.size()) < rule.size()) {
        log.Leave(" (length too small) ");
        return VersionOrder::OlderOrUnclear;
    }
    return CompareByFormat(newVersion, currentVersion, rule);
}

int CompareVersionString(std::string_view a, std::string_view b, std::string_view delimiters)
{
    const auto partsOfA = SplitTokens(a, delimiters);
    const auto partsOfB = SplitTokens(b, delimiters);
    const size_t width = std::max(LongestOf(partsOfA), LongestOf(partsOfB));
    return PadParts(partsOfA, width).compare(PadParts(partsOfB, width));
}

int CompareVersionPrefix(std::string_view currentVersion, std::string_view newVersion)
{
    return ToLowerCopy(currentVersion.substr(0, newVersion.size()))
        .compare(ToLowerCopy(newVersion));
}

std::string_view FromFirstDigit(std::string_view version)
{
    const size_t digit = version.find_first_of("0123456789");
    return digit == std::string_view::npos ? version : version.substr(digit);
}
