// Every option, and what it does to the option record.
#include "app/config/option_parser.h"

#include "app/config/option_values.h"
#include "app/config/options.h"
#include "app/config/platform_names.h"
#include "app/config/settings.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "app/report/refusal.h"
#include "lib/text.h"

#include <algorithm>

namespace {

// The longest value that each kind of text may have.
constexpr size_t kMaxWord = 63;
constexpr size_t kMaxShortText = 127;
constexpr size_t kMaxPassword = 255;
constexpr size_t kMaxLongText = 1023;
constexpr size_t kMaxVariableData = 8195;

enum Verdict {
    ACCEPTED,
    INVALID, // ParseArg says so
    REFUSED, // the option has said why
};

Verdict Store(std::string& field, std::string_view value, size_t maxLength)
{
    if (value.size() > maxLength)
        return INVALID;
    field = value;
    return ACCEPTED;
}

std::string Unquoted(std::string_view token)
{
    return TrimQuoteStr(GetArgStr(token));
}

// Value parsers. Each is given the whole token.

template <std::string ArgOptions::*field, size_t maxLength>
Verdict ParseText(std::string_view token)
{
    return Store(g_ArgOptions.*field, GetArgStr(token), maxLength);
}

template <std::string ArgOptions::*field>
Verdict ParsePath(std::string_view token)
{
    return Store(g_ArgOptions.*field, ToDosPath(GetArgStr(token)), kMaxShortText);
}

template <uint8_t type>
Verdict ForceType(std::string_view /*token*/)
{
    g_ArgOptions.abForceFlashType[type] = true;
    return ACCEPTED;
}

template <auto field, auto value>
Verdict Set(std::string_view /*token*/)
{
    g_ArgOptions.*field = value;
    return ACCEPTED;
}

template <auto table>
Verdict ParseAreaType(std::string_view token)
{
    const std::optional<uint32_t> type = ParseHexNumber(GetArgStr(token));
    if (!type || *type > kMaxAreaType)
        return INVALID;
    (g_ArgOptions.*table)[*type] = true;
    return ACCEPTED;
}

Verdict ParseProtectRegionType(std::string_view token)
{
    const std::optional<uint32_t> type = ParseHexNumber(GetArgStr(token));
    if (!type)
        return INVALID;
    g_ArgOptions.dwProtectRegionType = *type;
    return ACCEPTED;
}

Verdict ParseFixedRange(std::string_view token)
{
    const std::optional<FixedRange> range = GetArgInCSV(GetArgStr(token));
    if (!range)
        return INVALID;
    g_ArgOptions.dwFixedOffset = range->offset;
    g_ArgOptions.dwFixedSize = range->size;
    g_ArgOptions.dwFixedAddress = range->address;
    return ACCEPTED;
}

Verdict ParseBeepFrequency(std::string_view token)
{
    const std::optional<int32_t> frequency = GetArgNum(token);
    if (!frequency)
        return INVALID;
    g_ArgOptions.dwBeepFrequency = static_cast<uint32_t>(*frequency);
    return ACCEPTED;
}

Verdict ParseRetrySettings(std::string_view token)
{
    std::vector<uint32_t> values = GetArgMultiNumber(GetArgStr(token));
    values.resize(2);
    g_dwSMIErrorRetry = AtLeastOneTry(static_cast<int32_t>(values[0]));
    g_ArgOptions.dwRetryDelay = g_dwSMIErrorRetryDelay = values[1];
    return ACCEPTED;
}

Verdict ParseVerifyRetry(std::string_view token)
{
    const std::optional<int32_t> tries = GetArgNum(token);
    if (!tries)
        return INVALID;
    g_ArgOptions.dwVerifyRetry = g_dwVerifyErrorRetry = AtLeastOneTry(*tries);
    return ACCEPTED;
}

Verdict ParseCustomizeData(std::string_view token)
{
    CustomizeData item{};
    const std::string_view value = GetArgStr(token);
    // An unclosed quote would send an empty value to the flash.
    const bool unclosed = value.starts_with('"') && !value.substr(1).ends_with('"');
    if (unclosed || g_ArgOptions.CustomizeDataList.size() == kMaxCustomizeData ||
        !ParseExtraDataArg(token, item.typeId, item.format) ||
        Store(item.value, TrimQuoteStr(value), kMaxLongText) != ACCEPTED)
        return INVALID;
    g_ArgOptions.CustomizeDataList.push_back(std::move(item));
    return ACCEPTED;
}

Verdict ParseVariableData(std::string_view token)
{
    return Store(g_ArgOptions.szVariableData, Unquoted(token), kMaxVariableData);
}

Verdict ParseVariableFile(std::string_view token)
{
    return Store(g_ArgOptions.szFilePath, ToDosPath(Unquoted(token)), kMaxShortText);
}

bool StoreVariableGuid(std::string_view text)
{
    const std::optional<Guid> guid = GuidStringToStructure(text);
    g_VariableGuid = guid.value_or(Guid{});
    return guid.has_value();
}

Verdict ParseGuid(std::string_view token)
{
    if (StoreVariableGuid(GetArgStr(token)))
        return ACCEPTED;
    Print("GUID format is incorrect!\n");
    return REFUSED;
}

Verdict ParseEraseGuid(std::string_view token)
{
    if (StoreVariableGuid(Unquoted(token)))
        return ACCEPTED;
    ShowMessage(MESSAGE_VARIABLE_GUID);
    return REFUSED;
}

Verdict ParseEraseFile(std::string_view token)
{
    return Store(g_szEraseVariableFile, ToDosPath(GetArgStr(token)), kMaxLongText);
}

Verdict ParseIniFolder(std::string_view token)
{
    std::string folder(GetArgStr(token));
    if (!folder.ends_with('\\'))
        folder += '\\';
    return Store(g_szIniFolder, folder, kMaxLongText);
}

Verdict ParseModelFile(std::string_view token)
{
    const std::string path = ToDosPath(GetArgStr(token));
    if (Store(g_ArgOptions.szModelName, path.empty() ? "Platform.DOS" : path, kMaxShortText) !=
        ACCEPTED)
        return INVALID;
    // Without its list the model check would fall back to a rule that nobody asked for.
    return LoadPlatformNameList(g_ArgOptions.szModelName) ? ACCEPTED : REFUSED;
}

Verdict PreserveAllSmbios(std::string_view /*token*/)
{
    g_ArgOptions.abSmbiosType.fill(true);
    return ACCEPTED;
}

Verdict ParseSmbiosType(std::string_view token)
{
    const std::string_view number = token.substr(2);
    if (number.empty() || number[0] < '0' || number[0] > '9')
        return INVALID;
    const auto type = static_cast<size_t>(DecStrToInt(number));
    if (type >= g_ArgOptions.abSmbiosType.size())
        return INVALID;
    g_ArgOptions.abSmbiosType[type] = true;
    return ACCEPTED;
}

Verdict RequirePackage(std::string_view /*token*/)
{
    if (IsSinglePackageMode())
        return ACCEPTED;
    ShowMessage(MESSAGE_WRITEHDRFILE_ONLY);
    return REFUSED;
}

using Parser = Verdict (*)(std::string_view token);

struct Option {
    std::string_view literal;
    bool isPrefix;
    Parser parse;                            // may be null
    std::array<bool ArgOptions::*, 4> flags; // set once the option is accepted
};

// The token is the literal.
template <typename... Flags>
constexpr Option Flag(std::string_view literal, Flags... flags)
{
    return {literal, false, nullptr, {flags...}};
}

template <typename... Flags>
constexpr Option Action(std::string_view literal, Parser parse, Flags... flags)
{
    return {literal, false, parse, {flags...}};
}

// The token starts with the literal.
template <typename... Flags>
constexpr Option Value(std::string_view literal, Parser parse, Flags... flags)
{
    return {literal, true, parse, {flags...}};
}

constexpr Parser kIgnored = nullptr;

using A = ArgOptions;

// The first row that matches decides.
constexpr Option kOptions[] = {
    Flag("?", &A::bHelp),
    Flag("ab", &A::bCheckBattery),
    Action("ac", Set<&A::bCheckAc, false>),
    Flag("acb", &A::bCheckAc, &A::bCheckBattery),
    Flag("all", &A::bFlashAll),
    Flag("alp", &A::bAllowAlp),
    Action("b", ForceType<ForceFlashType::kBbPei>),
    Flag("base:"),
    Flag("beep", &A::bBeep),
    Value("beep:", ParseBeepFrequency, &A::bBeep),
    Flag("bios", &A::bFlashBios),
    Flag("c", &A::bClearCmos),
    Flag("cm", &A::bClearCmos, &A::bClearCmosAfter),
    Value("cm:", ParsePath<&A::szFilePath>, &A::bSpecialArea),
    Value("cms:", ParsePath<&A::szFilePath>, &A::bSpecialArea, &A::bSpecialAreaNoVersionCheck),
    Flag("cr", &A::bReadCmos),
    Flag("cw", &A::bWriteCmos),
    Flag("dam", &A::bNoAcRemovalMessage),
    Flag("db", &A::bLogToFile),
    Flag("dbp", &A::bLogToErrorOut),
    Flag("dc", &A::bDisableCompare),
    Flag("desc", &A::bFlashDesc),
    Flag("df", &A::bDirectFlash),
    Flag("di", &A::bNoIdDisplay),
    Flag("e", &A::bEcWithBios),
    Value("e:", ParseFixedRange, &A::bFixedUpdate),
    Flag("ec", &A::bEcFlash),
    Value("ec:", ParsePath<&A::szEcText>, &A::bEcFlashWithText),
    Flag("ecb", &A::bEcWithBios),
    Flag("ecbp", &A::bEcWithBiosPercent),
    Flag("ecc", &A::bEcCompare),
    Flag("ecp", &A::bEcPercent),
    Flag("ecr", &A::bEcReadNonShared),
    Flag("ecv", &A::bEcVerify),
    Value("edt", ParseCustomizeData),
    Flag("eob", &A::bEcBiosOnly),
    Flag("ep", &A::bPauseOnError),
    Value("et:", kIgnored, &A::bEtOption),
    Value("ets", kIgnored, &A::bEtOption),
    Action("ev", ParseVariableData, &A::bEraseVariable), // with no value, the data is emptied
    Value("evg:", ParseEraseGuid, &A::bEraseVariableByGuid),
    Flag("factory", &A::bFactory, &A::bNoPause, &A::bNoRebootFactory, &A::bFlashNvStorage),
    Action("fd", ForceType<ForceFlashType::kDxe>),
    Action("fe", ForceType<ForceFlashType::kEc>),
    Flag("ff", &A::bFlatForceFlash, &A::bSkipModelCheck),
    Value("file:", ParseEraseFile, &A::bEraseVariableFile),
    Action("fl", ForceType<ForceFlashType::kLogo>),
    Action("fm", ForceType<ForceFlashType::kCpuMicrocode>),
    Action("fn", ForceType<ForceFlashType::kOemNvs>),
    Flag("forceit", &A::bForceIt),
    Flag("forcetype", &A::bForceType),
    Action("fp", ForceType<ForceFlashType::kPassword>),
    Value("ft:", ParseAreaType<&A::abForceFlashType>),
    Action("fv", ForceType<ForceFlashType::kVariable>),
    Flag("g", &A::bSaveCurrentRom),
    Value("g:", ParseGuid),
    Flag("gbe", &A::bFlashGbe),
    Value("gu:", ParseText<&A::szGuidText, kMaxShortText>, &A::bCompareGuid),
    Flag("h", &A::bHelp),
    Value("i:", ParseIniFolder),
    Flag("iv", &A::bShowInterfaceVersion),
    Flag("lf", &A::bLoadFromOtherDisk),
    Value("lg:", ParseText<&A::szGuidText, kMaxShortText>),
    Flag("mc", &A::bSkipModelCheck),
    Flag("me", &A::bFlashMe),
    Flag("mfg", &A::bMfg),
    Flag("n", &A::bNoReboot),
    Value("noconfirm", kIgnored, &A::bNoConfirm),
    Flag("nopause", &A::bNoPause),
    Flag("noreboot", &A::bNoRebootFactory, &A::bUpdateNvStorage),
    Flag("nv", &A::bUpdateNvStorage),
    Flag("o", &A::bSaveCurrentRom),
    Value("oa:", kIgnored),
    Value("oab:", kIgnored),
    Value("oac:", kIgnored),
    Value("oad:", kIgnored),
    Value("oar:", kIgnored),
    Value("oaw:", kIgnored),
    Flag("oemcus", &A::bOemCustom),
    Action("p", ForceType<ForceFlashType::kDxe>),
    Value("pass:", ParseText<&A::szPass, kMaxWord>),
    Value("pbi:", ParseProtectRegionType, &A::bProtectRegionFlash),
    Flag("pdr", &A::bFlashPdr),
    Flag("pi", &A::bDumpBvdtProtectMap),
    Value("pmca:", ParsePath<&A::szModelName>, &A::bModelNameGiven),
    Value("pmcaf:", ParseModelFile, &A::bModelFileGiven),
    Action("pn", Set<&A::byFlashPartKind, FLASH_PART_NON_SPI>),
    Flag("ppriv", &A::bQueryPrivateMap),
    Flag("pq", &A::bQueryProtectMap),
    Flag("pr", &A::bQueryRegionMap),
    Flag("priv", &A::bQueryPrivateMap),
    Flag("prm", &A::bPrivateRegionMovement),
    Action("ps", Set<&A::byFlashPartKind, FLASH_PART_SPI>),
    Value("pwd:", ParseText<&A::szPassword, kMaxPassword>),
    Flag("q", &A::bQuiet),
    Flag("r", &A::bReboot),
    Action("ra", PreserveAllSmbios, &A::bPreserveSmbios),
    Value("rb:", ParseVariableFile, &A::bReadBinaryVariable),
    Flag("reboot", &A::bReboot),
    Flag("rebrand", &A::bRebrand),
    Flag("ret2dos", &A::bRet2Dos),
    Flag("rh", &A::bReadHdcpKey),
    Flag("rm", &A::bRm),
    Flag("rmp", &A::bDumpWholeRomMap),
    Value("rt:", ParseRetrySettings),
    Flag("rv", &A::bReadVariable),
    Flag("rva", &A::bPreserveVariables),
    Value("r", ParseSmbiosType, &A::bPreserveSmbios), // -Rx: must follow every other R
    Flag("s", &A::bShutdown, &A::bShutdownAfter),
    Flag("sb", &A::bShowNewBiosId),
    Flag("sc", &A::bShowCurrentBiosId),
    Flag("sdt", &A::bShowBuildDateTime),
    Value("se:", ParseText<&A::szSerialNumber, kMaxShortText>, &A::bCompareSerial),
    Value("size:", kIgnored),
    Flag("skipsbp", &A::bSkipSecureBootProtectionCheck),
    Value("sp:", ParseAreaType<&A::abSpecialType>, &A::bFlashSpecialType),
    Flag("spn", &A::bFlashNvStorage),
    Flag("spo", &A::bFlashOemData),
    Flag("spv", &A::bFlashVariableArea),
    Flag("ssb", &A::bSkipSecureBootProtectNv),
    Flag("u", &A::bConfirm),
    Flag("ufc", &A::bUpdateFactoryCopy),
    Flag("unvs", &A::bUpdateNvStorage),
    Value("uu:", ParseVariableData, &A::bCompareUuid),
    Flag("v", &A::bVerifyFileIntegrity, &A::bVerifyFile),
    Value("vrt:", ParseVerifyRetry),
    Value("wb:", ParseVariableFile, &A::bWriteBinaryVariable),
    Flag("wh", &A::bWriteHdcpKey),
    Flag("wipeclean", &A::bWipeClean, &A::bFlashAll, &A::bSkipSecureBootProtectNv),
    Action("writehdrfile", RequirePackage, &A::bWriteHdrFile),
    Value("wu:", ParseVariableData, &A::bWriteUnicodeVariable),
    Value("wv:", ParseVariableData, &A::bWriteVariable),
    Flag("x", &A::bSkipModelCheck),
    Flag("z", &A::bApHelp),
};

Verdict ParseOption(std::string_view token)
{
    const Option* option = std::ranges::find_if(kOptions, [token](const Option& row) {
        return IsStringMatch(token.substr(1), row.literal,
                             row.literal.size() + (row.isPrefix ? 0 : 1));
    });
    if (option == std::end(kOptions))
        return INVALID;

    const Verdict verdict = option->parse != nullptr ? option->parse(token) : ACCEPTED;
    for (bool ArgOptions::*flag : option->flags)
        if (verdict == ACCEPTED && flag != nullptr)
            g_ArgOptions.*flag = true;
    return verdict;
}

} // namespace

bool ParseArg(std::string_view token, int mode)
{
    const LogScope log("ParseArg");
    if (token.empty())
        return true;

    const bool isCustomWord = g_ArgOptions.bOemCustom && StartsWithNoCase(token, "cus");
    if (!HasOptionSign(token) && !isCustomWord)
        return mode == kFirstFileTokenMode || Refuse(MESSAGE_FIRST_ARGUMENT);

    g_ArgOptions.bAnyOption = true;
    const Verdict verdict =
        isCustomWord ? Store(g_ArgOptions.szCustomWord, token, kMaxWord) : ParseOption(token);
    if (verdict == INVALID) {
        ShowToolBanner();
        ShowMessage(MESSAGE_INVALID_COMMAND, " (%s)", MaskPasswordInToken(token).c_str());
    }
    return verdict == ACCEPTED;
}
