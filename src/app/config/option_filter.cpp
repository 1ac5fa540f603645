// The firmware's option filter.
#include "app/config/option_filter.h"

#include "app/config/option_parser.h"
#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "app/report/messages.h"
#include "lib/text.h"

#include <algorithm>
#include <variant>

namespace {

struct FilterBit {
    uint32_t byte;
    int bit;
};

// No filter is long enough to hold this one.
constexpr FilterBit kNeverSet = {UINT32_MAX, 0};

struct FilteredOption {
    std::string_view name;
    FilterBit permit;
};

// clang-format off
constexpr FilteredOption kFilteredOptions[] = {
    {"-all", {0, 0}},      {"-b", {0, 1}},        {"-fm", {0, 2}},       {"-fv", {0, 3}},
    {"-fd", {0, 4}},       {"-fe", {0, 5}},       {"-fl", {0, 6}},       {"-fp", {0, 7}},
    {"-fn", {1, 0}},       {"-ft:", {1, 1}},      {"-pbi:", {1, 2}},     {"-e:", {1, 3}},
    {"-edt##:", {1, 4}},   {"-unvs", {1, 5}},     {"-ufc", {1, 6}},      {"-alp", {1, 7}},
    {"-bios", {2, 0}},     {"-gbe", {2, 1}},      {"-me", {2, 2}},       {"-desc", {2, 3}},
    {"-pdr", {2, 4}},      {"-ecr", {2, 7}},
    {"-ec:", {3, 0}},      {"-ec", {3, 1}},       {"-ecp", {3, 2}},      {"-ecb", {3, 3}},
    {"-ecbp", {3, 4}},     {"-eob", {3, 5}},      {"-ecc", {3, 6}},      {"-ecv", {3, 7}},
    {"-ab", {4, 0}},       {"-ac", {4, 1}},       {"-acb", {4, 2}},      {"-mc", {4, 3}},
    {"-mfg", {4, 6}},      {"-skipsbp", {4, 7}},
    {"-h", {6, 0}},        {"-?", {6, 0}},        {"-z", {6, 1}},        {"-g", {6, 2}},
    {"-u", {6, 3}},        {"-iv", {6, 4}},       {"-pq", {6, 5}},       {"-pr", {6, 6}},
    {"-dc", {6, 7}},
    {"-n", {7, 0}},        {"-r", {7, 1}},        {"-s", {7, 2}},
};
// clang-format on

// A filter refuses every option that is in neither table.
constexpr std::string_view kAlwaysPermitted[] = {
    "-forceit", "-forcetype", "-nopause", "-ret2dos", "-rebrand", "-wipeclean", "-writehdrfile",
};

struct FilteredSetting {
    FilterBit permit;
    std::variant<uint32_t*, bool*> setting;
    uint32_t forcedValue = 0;
};

constexpr IniSettings& ini = g_IniSettings;

constexpr FilteredSetting kFilteredSettings[] = {
    {{0, 0}, &ini.ForceFlash.ALL},
    {{0, 1}, &ini.ForceFlash.Type[ForceFlashType::kBbPei]},
    {{0, 2}, &ini.ForceFlash.Type[ForceFlashType::kCpuMicrocode]},
    {{0, 3}, &ini.ForceFlash.Type[ForceFlashType::kVariable]},
    {{0, 4}, &ini.ForceFlash.Type[ForceFlashType::kDxe]},
    {{0, 5}, &ini.ForceFlash.Type[ForceFlashType::kEc]},
    {{0, 6}, &ini.ForceFlash.Type[ForceFlashType::kLogo]},
    {{0, 7}, &ini.ForceFlash.Type[ForceFlashType::kPassword]},
    {{1, 0}, &ini.ForceFlash.Type[ForceFlashType::kOemNvs]},
    {{1, 7}, &ini.ForceFlash.ALP},
    {{2, 0}, &ini.Region.BIOS},
    {{2, 1}, &ini.Region.GbE},
    {{2, 2}, &ini.Region.ME},
    {{2, 3}, &ini.Region.DESC},
    {{2, 4}, &ini.Region.Platform_Data},
    {{3, 6}, &ini.UpdateEC.EC_Compare},
    {{3, 7}, &ini.UpdateEC.EC_Verify},
    {{5, 0}, &ini.AC_Adapter.BatteryCheck},
    {{5, 1}, &ini.AC_Adapter.Flag, 1},
    {{5, 2}, &g_ArgOptions.bPlatformVersionList},
    {{5, 3}, &ini.Bios_Version_Check.Flag, VERSION_CHECK_AS_FIRMWARE_SAYS},
    {{5, 3}, &ini.BIOSVersionFormat.BIOSVFEnable},
    {{5, 4}, &ini.PermitFlashVersion.PFVFunctionEnable},
    {{7, 3}, &ini.FlashComplete.Action, AFTER_ACTION_REBOOT},
    {{7, 4}, &ini.FlashSecureBiosOverride.EnableFlashSecureBiosOverride},
    // Any filter clears these, even one that lets their options pass.
    {kNeverSet, &ini.SecurityFlashFactoryUpdate.UpdateNvStorage},
    {kNeverSet, &ini.SecurityFlashFactoryUpdate.UpdateFactoryCopy},
    {kNeverSet, &ini.EngineeringErrorDisable.SkipSecureBootProtectionCheck},
};

bool IsSet(ByteView filter, FilterBit place)
{
    return (ReadU8(filter, place.byte) >> place.bit & 1) != 0;
}

// The token as the tables have it: with a hyphen, and without its value.
std::string OptionName(std::string_view token)
{
    const size_t colon = token.find(':');
    std::string name(token.substr(0, colon == std::string_view::npos ? colon : colon + 1));
    if (const size_t slash = name.find('/'); slash != std::string::npos)
        name[slash] = '-';
    return StartsWithNoCase(name, "-edt") ? "-edt##:" : name;
}

bool IsPermitted(ByteView filter, std::string_view name)
{
    for (const FilteredOption& option : kFilteredOptions)
        if (EqualNoCase(option.name, name))
            return IsSet(filter, option.permit);
    return std::ranges::any_of(
        kAlwaysPermitted, [name](std::string_view option) { return EqualNoCase(option, name); });
}

// The option that asks for what [UpdateEC] does; empty when there is none.
std::string_view EquivalentEcOption()
{
    const auto& ec = ini.UpdateEC;
    if (ec.EC_Only == 1)
        return ec.Progress_Bar ? "-ecp" : "-ec";
    // The filter has a bit for this option, which would mean nothing if it needed that of -ECB too.
    if (ec.EC_Only == 0 && !ec.Progress_Bar && g_ArgOptions.bEcFlashWithText)
        return "-ec:";
    if (ec.EC_Only == 0)
        return ec.Progress_Bar ? "-ecbp" : "-ecb";
    return "";
}

} // namespace

bool ChkFilterTbl(ByteView filter, std::span<const std::string> tokens)
{
    std::string rejected;
    if (!ChkFilterTblArgv(filter, tokens, rejected)) {
        ShowToolBanner();
        ShowMessage(MESSAGE_NOT_SUPPORTED_ARGUMENT, " (%s)", MaskPasswordInToken(rejected).c_str());
        return false;
    }
    ChkFilterTblIni(filter);
    return true;
}

bool ChkFilterTblArgv(ByteView filter, std::span<const std::string> tokens, std::string& rejected)
{
    const LogScope log("ChkFilterTblArgv");
    if (filter.empty())
        return true;

    for (const std::string& token : tokens) {
        const std::string name = OptionName(token);
        WriteLog("pcToken - %s, pcTokenBuf - %s\n", MaskPasswordInToken(token).c_str(),
                 name.c_str());
        if (!IsPermitted(filter, name)) {
            rejected = token;
            return false;
        }
    }
    return true;
}

void ChkFilterTblIni(ByteView filter)
{
    const LogScope log("ChkFilterTblIni");
    if (filter.empty())
        return;

    const auto& region = ini.Region;
    ini.bRegionAsked = ini.bRegionAsked || region.BIOS == 1 || region.GbE == 1 || region.ME == 1 ||
                       region.DESC == 1 || region.Platform_Data == 1;
    for (const FilteredSetting& row : kFilteredSettings)
        if (!IsSet(filter, row.permit))
            std::visit([&row](auto* setting) { *setting = row.forcedValue; }, row.setting);

    if (ini.UpdateEC.Flag != 1 || !IsPermitted(filter, EquivalentEcOption()))
        ini.UpdateEC.Flag = 0;
}
