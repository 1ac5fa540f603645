// The version rules.
#include "update/check/version_rules.h"

#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/config/vendor.h"
#include "app/report/refusal.h"
#include "update/check/version_compare.h"

namespace {

bool AcceptSameVersion()
{
    if (!g_ArgOptions.bSameVersionAllowed)
        SetReturnCodeByError(ERROR_SAME_VERSION);
    return g_ArgOptions.bSameVersionAllowed;
}

bool CheckByFormat(std::string_view currentVersion, std::string_view newVersion)
{
    const VersionOrder order = ValidateBIOSVersion(newVersion, currentVersion,
                                                   g_IniSettings.BIOSVersionFormat.VersionFormat);
    if (order == VersionOrder::OlderOrUnclear)
        ShowMessage(MESSAGE_VERSION_FORMAT);
    if (order != VersionOrder::Same)
        return order == VersionOrder::Newer;

    const bool accepted = AcceptSameVersion();
    if (!accepted || !IsVendorId(kVendorArvo))
        ShowMessage(MESSAGE_LATEST_VERSION);
    return accepted;
}

std::string_view BeforeParenthesis(std::string_view version)
{
    return version.substr(0, version.find('('));
}

} // namespace

bool CheckVersionRule(std::string_view currentVersion, std::string_view newVersion)
{
    if (g_IniSettings.BIOSVersionFormat.BIOSVFEnable)
        return CheckByFormat(currentVersion, newVersion);

    currentVersion = FromFirstDigit(currentVersion);
    newVersion = FromFirstDigit(newVersion);
    const int order =
        IsVendorId(kVendorLunet)
            ? CompareVersionPrefix(BeforeParenthesis(currentVersion), BeforeParenthesis(newVersion))
            : CompareVersionString(currentVersion, newVersion, ".");
    return order < 0 || (order == 0 && AcceptSameVersion()) || Refuse(MESSAGE_LATEST_VERSION);
}
