// Every key of platform.ini, and how it is read into the settings record.
#include "app/config/settings.h"

#include "app/config/ini_reader.h"
#include "app/config/options.h"
#include "lib/text.h"

#include <algorithm>
#include <variant>

namespace {

constexpr IniSettings& ini = g_IniSettings;

// One key, and the text to look for it in.
struct Lookup {
    const char* section;
    std::string key;
    std::string_view text;
    bool record;
    bool firstPass;

    Lookup WithKey(std::string name) const
    {
        return {section, std::move(name), text, record, firstPass};
    }

    // For a family of keys, whose name is a format.
    Lookup Numbered(size_t number) const
    {
        return WithKey(Format(key.c_str(), static_cast<int>(number)));
    }

    uint32_t Number(uint32_t fallback) const
    {
        return static_cast<uint32_t>(
            GetPrivateProfileInt_KVT(section, key, static_cast<int32_t>(fallback), text, record));
    }
};

// The kinds of key. Each leaves its field as it is when the key is absent.

struct Text {
    std::string* field;
    void operator()(const Lookup& at) const
    {
        *field =
            GetPrivateProfileString_KVT(at.section, at.key, at.text, at.record).value_or(*field);
    }
};

struct Texts {
    std::span<std::string> fields;
    size_t firstNumber;
    void operator()(const Lookup& at) const
    {
        for (size_t i = 0; i < fields.size(); ++i)
            Text{&fields[i]}(at.Numbered(firstNumber + i));
    }
};

struct Decimal {
    uint32_t* field;
    void operator()(const Lookup& at) const { *field = at.Number(*field); }
};

struct Hex {
    uint32_t* field;
    void operator()(const Lookup& at) const
    {
        *field = GetPrivateProfileHex_KVT(at.section, at.key, *field, at.text, at.record);
    }
};

struct Code {
    uint32_t* field;
    void operator()(const Lookup& at) const
    {
        *field = static_cast<uint32_t>(GetPrivateProfileRetCode_KVT(
            at.section, at.key, static_cast<int32_t>(*field), at.text, at.record));
    }
};

struct IsOne {
    bool* field;
    void operator()(const Lookup& at) const { *field = at.Number(*field ? 1 : 0) == 1; }
};

struct NotZero {
    bool* field;
    void operator()(const Lookup& at) const { *field = at.Number(*field ? 1 : 0) != 0; }
};

// Keys that have a rule of their own

// ErrorRetry and ErrorRetryDelay outrank their longer-named twins unless they hold their defaults.
void ReadRetryKeys(const Lookup& at)
{
    const auto read = [&at](const char* key, uint32_t fallback) {
        return at.WithKey(key).Number(fallback);
    };

    uint32_t tries = 0;
    uint32_t delay = 0;
    if (at.firstPass) {
        const uint32_t errorRetry = read("ErrorRetry", 1);
        const uint32_t verifyRetry = read("VerifyErrorRetry", kDefaultVerifyRetry);
        const uint32_t errorDelay = read("ErrorRetryDelay", kDefaultSmiRetryDelay);
        const uint32_t smiDelay = read("SMIErrorRetryDelay", kDefaultSmiRetryDelay);
        tries = errorRetry == 1 ? verifyRetry : errorRetry;
        delay = errorDelay == kDefaultSmiRetryDelay ? smiDelay : errorDelay;
    } else {
        tries = read("VerifyErrorRetry", g_dwVerifyErrorRetry);
        delay = read("SMIErrorRetryDelay", g_dwSMIErrorRetryDelay);
    }

    g_dwVerifyErrorRetry =
        g_ArgOptions.dwVerifyRetry.value_or(AtLeastOneTry(static_cast<int32_t>(tries)));
    g_dwSMIErrorRetryDelay = g_ArgOptions.dwRetryDelay.value_or(delay);
    g_dwSMIErrorRetry =
        AtLeastOneTry(static_cast<int32_t>(read("SMIErrorRetry", g_dwSMIErrorRetry)));
}

void ReadDataTypes(const Lookup& at)
{
    auto& section = ini.UpdateExtraData;
    section.DataType =
        GetPrivateProfileDataTypes_KVT(at.section, at.key, section.DataTypeList, at.text, at.record)
            .value_or(section.DataType);
}

void ReadExtraDataErrors(const Lookup& at)
{
    constexpr unsigned kFirstCode = 0xA0;
    unsigned type = 1;
    for (auto& textsOfType : ini.UpdateExtraData.ErrorText) {
        unsigned code = kFirstCode;
        for (std::string& text : textsOfType)
            Text{&text}(at.WithKey(Format(at.key.c_str(), type, code++)));
        ++type;
    }
}

void ReadLogLevel(const Lookup& at)
{
    constexpr uint32_t kHighestLevel = 4;
    ini.Log_file.Level = std::min(at.Number(ini.Log_file.Level), kHighestLevel);
}

void ReadCmosOffsets(const Lookup& at)
{
    constexpr uint32_t kAbsent = 0x5A5A5A5A;
    const auto [first, second] =
        GetPrivateProfileHexPair_KVT(at.section, at.key, kAbsent, at.text, at.record);
    if (first != kAbsent)
        ini.Log_file.CMOS_OFFSET[0] = first;
    if (second != kAbsent)
        ini.Log_file.CMOS_OFFSET[1] = second;
}

void ReadVersionPair(const Lookup& at, VersionPair& pair)
{
    GetPrivateProfileStrPair_KVT(at.section, at.key, pair.first, pair.second, at.text, at.record);
}

void ReadSingleVersion(const Lookup& at)
{
    ReadVersionPair(at, ini.PermitFlashVersion.SingleVersion);
}

void ReadMultiVersions(const Lookup& at)
{
    size_t number = 1;
    for (VersionPair& pair : ini.PermitFlashVersion.MultiVersion)
        ReadVersionPair(at.Numbered(number++), pair);
}

void NoteCommonFlashSection(const Lookup& at)
{
    ini.CommonFlash.bPresent = IsIniSectionExist(at.section, at.text);
}

// A type that has a name is set by that key alone: its Type#XX key is read, but does not count.
void ReadForceFlashTypes(const Lookup& at)
{
    constexpr std::pair<const char*, uint8_t> kNamedTypes[] = {
        {"BB_PEI", ForceFlashType::kBbPei},
        {"CPU_Microcode", ForceFlashType::kCpuMicrocode},
        {"Variable", ForceFlashType::kVariable},
        {"DXE", ForceFlashType::kDxe},
        {"EC", ForceFlashType::kEc},
        {"Password", ForceFlashType::kPassword},
        {"OEM_NVS", ForceFlashType::kOemNvs},
        {"Logo", ForceFlashType::kLogo},
    };

    auto& types = ini.ForceFlash.Type;
    auto byName = types;
    for (const auto& [name, type] : kNamedTypes)
        Decimal{&byName[type]}(at.WithKey(name));
    for (size_t type = 0; type < types.size(); ++type)
        Decimal{&types[type]}(at.Numbered(type));
    for (const auto& [name, type] : kNamedTypes)
        types[type] = byName[type];
}

// A key that is found goes into the passing data, in the order of these tables.
enum KeyRule { RECORDED, NOT_RECORDED, FIRST_PASS_ONLY };

struct Key {
    const char* section;
    const char* name;
    std::variant<Text, Texts, Decimal, Hex, Code, IsOne, NotZero, void (*)(const Lookup&)> reader;
    KeyRule rule = RECORDED;
};

constexpr Key kSettingKeys[] = {
    {"Version", "Version", Text{&ini.Version.Version}},

    {"BackupROM", "Flag", Decimal{&ini.BackupROM.Flag}},
    {"BackupROM", "FilePath", Text{&ini.BackupROM.FilePath}},
    {"BackupROM", "FileName", Text{&ini.BackupROM.FileName}},

    {"UpdateBlock", "PatchFv", Decimal{&ini.UpdateBlock.PatchFv}},
    {"UpdateBlock", "FileName", Text{&ini.UpdateBlock.FileName}},
    {"UpdateBlock", "FileOffset", Hex{&ini.UpdateBlock.FileOffset}},
    {"UpdateBlock", "FlashSize", Hex{&ini.UpdateBlock.FlashSize}},
    {"UpdateBlock", "PhysicalAddress", Hex{&ini.UpdateBlock.PhysicalAddress}},
    {"UpdateBlock", "FvID", Text{&ini.UpdateBlock.FvID}},
    {"UpdateBlock", "IDErrorAction", Decimal{&ini.UpdateBlock.IDErrorAction}},

    {"Platform_Check", "Flag", Decimal{&ini.Platform_Check.Flag}},
    {"Platform_Check", "PlatformName%d", Texts{ini.Platform_Check.PlatformName, 1}},

    {"PlatformVersion", "Flag", Decimal{&ini.PlatformVersion.Flag}},
    {"PlatformVersion", "Version%d", Texts{ini.PlatformVersion.Version, 1}},

    {"AC_Adapter", "Flag", Decimal{&ini.AC_Adapter.Flag}},
    {"AC_Adapter", "BatteryCheck", Decimal{&ini.AC_Adapter.BatteryCheck}},
    {"AC_Adapter", "BatteryBound", Decimal{&ini.AC_Adapter.BatteryBound}},
    {"AC_Adapter", "BatteryMethod", Decimal{&ini.AC_Adapter.BatteryMethod}},

    {"Bios_Version_Check", "Flag", Decimal{&ini.Bios_Version_Check.Flag}},
    {"Bios_Version_Check", "CheckByBios", IsOne{&ini.Bios_Version_Check.CheckByBios}},
    {"Bios_Version_Check", "CheckByBiosErrorMessage",
     Text{&ini.Bios_Version_Check.CheckByBiosErrorMessage}},

    {"FlashComplete", "Action", Code{&ini.FlashComplete.Action}},
    {"FlashComplete", "Dialog", Decimal{&ini.FlashComplete.Dialog}},
    {"FlashComplete", "Counter", Decimal{&ini.FlashComplete.Counter}},
    {"FlashComplete", "ActionOverride", Decimal{&ini.FlashComplete.ActionOverride}},
    {"FlashComplete", "Pause", IsOne{&ini.FlashComplete.Pause}, NOT_RECORDED},

    {"FlashSecureBiosOverride", "EnableFlashSecureBiosOverride",
     IsOne{&ini.FlashSecureBiosOverride.EnableFlashSecureBiosOverride}, NOT_RECORDED},
    {"FlashSecureBiosOverride", "Action", Decimal{&ini.FlashSecureBiosOverride.Action}},

    {"UI", "Confirm", Decimal{&ini.UI.Confirm}},
    {"UI", "Silent", Decimal{&ini.UI.Silent}},
    {"UI", "SilentWithDialog", Decimal{&ini.UI.SilentWithDialog}},
    {"UI", "DisplayID", Decimal{&ini.UI.DisplayID}},
    {"UI", "VelmoraInfo", Decimal{&ini.UI.VelmoraInfo}},
    {"UI", "VersionInfo", Decimal{&ini.UI.VersionInfo}},
    {"UI", "GroupInfo", Decimal{&ini.UI.GroupInfo}},
    {"UI", "ConfirmInfo", Decimal{&ini.UI.ConfirmInfo}},
    {"UI", "ConfirmInfoRDate", Decimal{&ini.UI.ConfirmInfoRDate}},
    {"UI", "OnFlashingBeep", Decimal{&ini.UI.OnFlashingBeep}},
    {"UI", "OnFlashingBeepDelayTime", Decimal{&ini.UI.OnFlashingBeepDelayTime}},
    {"UI", "DisableMouseAndKeyboardInput", Decimal{&ini.UI.DisableMouseAndKeyboardInput}},
    {"UI", "BeforeRunToolDelayTime", Decimal{&ini.UI.BeforeRunToolDelayTime}},
    {"UI", "ProgramStartToWrongMessageBox", Decimal{&ini.UI.ProgramStartToWrongMessageBox}},
    {"UI", "GetFDFileButton", Decimal{&ini.UI.GetFDFileButton}},
    {"UI", "DelayBeforeFlash", Decimal{&ini.UI.DelayBeforeFlash}},
    {"UI", "DisableAccessRightWarningMessage", Decimal{&ini.UI.DisableAccessRightWarningMessage}},
    {"UI", "ShowCustomizeMessageOnConfirmDialogOnly",
     Decimal{&ini.UI.ShowCustomizeMessageOnConfirmDialogOnly}},

    {"Others", "ClearCMOS", Decimal{&ini.Others.ClearCMOS}},
    {"Others", "FlashDevice", Decimal{&ini.Others.FlashDevice}},
    {"Others", "DisableCompare", Decimal{&ini.Others.DisableCompare}},
    {"Others", "DisableVerify", Decimal{&ini.Others.DisableVerify}},
    {"Others", "ShowBuildDateTime", NotZero{&ini.Others.ShowBuildDateTime}, NOT_RECORDED},
    {"Others", "", ReadRetryKeys},
    {"Others", "AllowVersion", Text{&ini.Others.AllowVersion}},
    {"Others", "ForceKOVRAVersion", Text{&ini.Others.ForceKOVRAVersion}},
    {"Others", "EnablePrivateRegionMovement", IsOne{&ini.Others.EnablePrivateRegionMovement}},
    {"Others", "DisableSecureCapsuleFlash", IsOne{&ini.Others.DisableSecureCapsuleFlash}},
    {"Others", "UpdateVariableDB", Decimal{&ini.Others.UpdateVariableDB}},
    {"Others", "FileNameForUpdateVariableDB", Text{&ini.Others.FileNameForUpdateVariableDB}},

    {"Option", "Flag", Decimal{&ini.Option.Flag}},

    {"ReturnErrorCode", "FileNotFound", Code{&ini.ReturnErrorCode.FileNotFound}},
    {"ReturnErrorCode", "ErrorBeforeFlash", Code{&ini.ReturnErrorCode.ErrorBeforeFlash}},
    {"ReturnErrorCode", "BatteryNotConnect", Code{&ini.ReturnErrorCode.BatteryNotConnect}},
    {"ReturnErrorCode", "BatteryCapacityNotEnough",
     Code{&ini.ReturnErrorCode.BatteryCapacityNotEnough}},
    {"ReturnErrorCode", "WriteROMFail", Code{&ini.ReturnErrorCode.WriteROMFail}},
    {"ReturnErrorCode", "WriteECFail", Code{&ini.ReturnErrorCode.WriteECFail}},
    {"ReturnErrorCode", "WriteExtraDataFail", Code{&ini.ReturnErrorCode.WriteExtraDataFail}},

    {"UpdateExtraData", "Flag", Decimal{&ini.UpdateExtraData.Flag}},
    {"UpdateExtraData", "DataType", ReadDataTypes},
    {"UpdateExtraData", "SkipSizeCheckEnable", Decimal{&ini.UpdateExtraData.SkipSizeCheckEnable}},
    {"UpdateExtraData", "type%Xerrorcode%02X", ReadExtraDataErrors, NOT_RECORDED},

    {"UpdateOEMME", "MEFileName", Text{&ini.UpdateOEMME.MEFileName}},
    {"UpdateOEMME", "CheckVersion", Decimal{&ini.UpdateOEMME.CheckVersion}},
    {"UpdateOEMME", "Command", Text{&ini.UpdateOEMME.Command}},

    {"Log_file", "Flag", Decimal{&ini.Log_file.Flag}},
    {"Log_file", "FileName", Text{&ini.Log_file.FileName}},
    {"Log_file", "Debug", IsOne{&ini.Log_file.Debug}},
    {"Log_file", "Level", ReadLogLevel},
    {"Log_file", "CMOS_Flag", IsOne{&ini.Log_file.CMOS_Flag}},
    {"Log_file", "CMOS_INDEX_PORT", Hex{&ini.Log_file.CMOS_INDEX_PORT}},
    {"Log_file", "CMOS_DATA_PORT", Hex{&ini.Log_file.CMOS_DATA_PORT}},
    {"Log_file", "CMOS_OFFSET", ReadCmosOffsets},

    {"ReturnCodeDefinition", "RETURN_SUCCESSFUL",
     Code{&ini.ReturnCodeDefinition.RETURN_SUCCESSFUL}},
    {"ReturnCodeDefinition", "RETURN_MODEL_CHECK_FAIL",
     Code{&ini.ReturnCodeDefinition.RETURN_MODEL_CHECK_FAIL}},
    {"ReturnCodeDefinition", "RETURN_USER_CONFIRM_CANCEL",
     Code{&ini.ReturnCodeDefinition.RETURN_USER_CONFIRM_CANCEL}},
    {"ReturnCodeDefinition", "RETURN_AC_NOT_CONNECT",
     Code{&ini.ReturnCodeDefinition.RETURN_AC_NOT_CONNECT}},
    {"ReturnCodeDefinition", "RETURN_LOAD_DRIVER_FAIL",
     Code{&ini.ReturnCodeDefinition.RETURN_LOAD_DRIVER_FAIL}},
    {"ReturnCodeDefinition", "RETURN_NEED_REBOOT",
     Code{&ini.ReturnCodeDefinition.RETURN_NEED_REBOOT}},
    {"ReturnCodeDefinition", "RETURN_USER_EXIT", Code{&ini.ReturnCodeDefinition.RETURN_USER_EXIT}},
    {"ReturnCodeDefinition", "RETURN_SAME_VERSION_CHECK",
     Code{&ini.ReturnCodeDefinition.RETURN_SAME_VERSION_CHECK}},

    {"VARIABLE", "Flag", Decimal{&ini.VARIABLE.Flag}},
    {"VARIABLE", "SystemManufacturer", Decimal{&ini.VARIABLE.SystemManufacturer}},
    {"VARIABLE", "BoardManufacturer", Decimal{&ini.VARIABLE.BoardManufacturer}},
    {"VARIABLE", "SystemProductName", Decimal{&ini.VARIABLE.SystemProductName}},
    {"VARIABLE", "SystemSerialNumber", Decimal{&ini.VARIABLE.SystemSerialNumber}},
    {"VARIABLE", "Uuid", Decimal{&ini.VARIABLE.Uuid}},
    {"VARIABLE", "POSTInfo", Decimal{&ini.VARIABLE.POSTInfo}},
    {"VARIABLE", "Version", Decimal{&ini.VARIABLE.Version}},
    {"VARIABLE", "SLP", Decimal{&ini.VARIABLE.SLP}},
    {"VARIABLE", "Setup", Decimal{&ini.VARIABLE.Setup}},
    {"VARIABLE", "BootPriority", Decimal{&ini.VARIABLE.BootPriority}},
    {"VARIABLE", "LastBootRecord", Decimal{&ini.VARIABLE.LastBootRecord}},
    {"VARIABLE", "AcpiGlobalVariable", Decimal{&ini.VARIABLE.AcpiGlobalVariable}},
    {"VARIABLE", "SLP2M", Decimal{&ini.VARIABLE.SLP2M}},
    {"VARIABLE", "SLP2P", Decimal{&ini.VARIABLE.SLP2P}},

    {"MULTI_FD", "Flag", IsOne{&ini.MULTI_FD.Flag}, FIRST_PASS_ONLY},
    {"MULTI_FD", "FD#%02d", Texts{ini.MULTI_FD.FD, 0}, FIRST_PASS_ONLY},

    {"BIOSVersionFormat", "BIOSVFEnable", IsOne{&ini.BIOSVersionFormat.BIOSVFEnable}},
    {"BIOSVersionFormat", "VersionFormat", Text{&ini.BIOSVersionFormat.VersionFormat}},

    {"PermitFlashVersion", "PFVFunctionEnable", IsOne{&ini.PermitFlashVersion.PFVFunctionEnable}},
    {"PermitFlashVersion", "SingleVersion", ReadSingleVersion},
    {"PermitFlashVersion", "MultiVersion%d", ReadMultiVersions},

    {"SecurityFlashFactoryUpdate", "UpdateNvStorage",
     IsOne{&ini.SecurityFlashFactoryUpdate.UpdateNvStorage}, NOT_RECORDED},
    {"SecurityFlashFactoryUpdate", "UpdateFactoryCopy",
     IsOne{&ini.SecurityFlashFactoryUpdate.UpdateFactoryCopy}, NOT_RECORDED},

    {"EngineeringErrorDisable", "SkipSecureBootProtectionCheck",
     IsOne{&ini.EngineeringErrorDisable.SkipSecureBootProtectionCheck}, NOT_RECORDED},

    {"PasswordCheck", "PasswordCheckEnable", IsOne{&ini.PasswordCheck.PasswordCheckEnable}},
    {"PasswordCheck", "MsgCaption", Text{&ini.PasswordCheck.MsgCaption}},
    {"PasswordCheck", "MsgPreface", Text{&ini.PasswordCheck.MsgPreface}},
    {"PasswordCheck", "MsgSuccess", Text{&ini.PasswordCheck.MsgSuccess}},
    {"PasswordCheck", "MsgFailure", Text{&ini.PasswordCheck.MsgFailure}},

    {"CommonFlash", "", NoteCommonFlashSection},
    {"CommonFlash", "SwitchString", Text{&ini.CommonFlash.SwitchString}, NOT_RECORDED},
    {"CommonFlash", "ErrorMsg%02X", Texts{ini.CommonFlash.ErrorMsg, 0}, NOT_RECORDED},

    {"OAReturnCode", "Success", Decimal{&ini.OAReturnCode.Success}, NOT_RECORDED},
    {"OAReturnCode", "InvalidParameter", Decimal{&ini.OAReturnCode.InvalidParameter}, NOT_RECORDED},
    {"OAReturnCode", "WriteError", Decimal{&ini.OAReturnCode.WriteError}, NOT_RECORDED},
    {"OAReturnCode", "BiosInterfaceError", Decimal{&ini.OAReturnCode.BiosInterfaceError},
     NOT_RECORDED},
    {"OAReturnCode", "InputFileNotFound", Decimal{&ini.OAReturnCode.InputFileNotFound},
     NOT_RECORDED},
    {"OAReturnCode", "InputFileSizeError", Decimal{&ini.OAReturnCode.InputFileSizeError},
     NOT_RECORDED},
    {"OAReturnCode", "CompareFileNotSame", Decimal{&ini.OAReturnCode.CompareFileNotSame},
     NOT_RECORDED},
    {"OAReturnCode", "CannotCreateFile", Decimal{&ini.OAReturnCode.CannotCreateFile}, NOT_RECORDED},
    {"OAReturnCode", "DeleteError", Decimal{&ini.OAReturnCode.DeleteError}, NOT_RECORDED},
    {"OAReturnCode", "UnlockError", Decimal{&ini.OAReturnCode.UnlockError}, NOT_RECORDED},
    {"OAReturnCode", "OtherError", Decimal{&ini.OAReturnCode.OtherError}, NOT_RECORDED},

    {"SecureUpdate", "viaESP", IsOne{&ini.SecureUpdate.viaESP}, NOT_RECORDED},
    {"SecureUpdate", "PhysicalMemoryAllocateFailRetryTimes",
     Decimal{&ini.SecureUpdate.PhysicalMemoryAllocateFailRetryTimes}, NOT_RECORDED},
    {"SecureUpdate", "PhysicalMemoryAllocateFailRetryDelay",
     Decimal{&ini.SecureUpdate.PhysicalMemoryAllocateFailRetryDelay}, NOT_RECORDED},

    {"ForceFlash", "UseBvdtRomMap", IsOne{&ini.ForceFlash.UseBvdtRomMap}},

    {"AutoWakeup", "Flag", IsOne{&ini.AutoWakeup.Flag}, NOT_RECORDED},
    {"AutoWakeup", "Interval", Decimal{&ini.AutoWakeup.Interval}, NOT_RECORDED},

    {"HoldGuiBeforeFlash", "Interval", Decimal{&ini.HoldGuiBeforeFlash.Interval}, NOT_RECORDED},
};

constexpr Key kCommandOptionKeys[] = {
    {"FDFile", "FileName", Text{&ini.FDFile.FileName}},

    {"ForceFlash", "ALL", Decimal{&ini.ForceFlash.ALL}},
    {"ForceFlash", "Type#%02X", ReadForceFlashTypes},
    {"ForceFlash", "ALP", IsOne{&ini.ForceFlash.ALP}},

    {"Region", "BIOS", Decimal{&ini.Region.BIOS}},
    {"Region", "GbE", Decimal{&ini.Region.GbE}},
    {"Region", "ME", Decimal{&ini.Region.ME}},
    {"Region", "DESC", Decimal{&ini.Region.DESC}},
    {"Region", "Platform_Data", Decimal{&ini.Region.Platform_Data}},

    {"UpdateEC", "Flag", Decimal{&ini.UpdateEC.Flag}},
    {"UpdateEC", "EC_Dialog", Decimal{&ini.UpdateEC.EC_Dialog}},
    {"UpdateEC", "Progress_Bar", IsOne{&ini.UpdateEC.Progress_Bar}},
    {"UpdateEC", "EC_Only", Decimal{&ini.UpdateEC.EC_Only}},
    {"UpdateEC", "EC_Path", Text{&ini.UpdateEC.EC_Path}},
    {"UpdateEC", "EC_Compare", IsOne{&ini.UpdateEC.EC_Compare}},
    {"UpdateEC", "EC_Verify", IsOne{&ini.UpdateEC.EC_Verify}},
    {"UpdateEC", "EC_VerifyErrorRetry", Decimal{&ini.UpdateEC.EC_VerifyErrorRetry}},
    {"UpdateEC", "BIOS_Only", Decimal{&ini.UpdateEC.BIOS_Only}},
    {"UpdateEC", "Action_20h", Decimal{&ini.UpdateEC.Action_20h}},
    {"UpdateEC", "EC_BlockSize", Decimal{&ini.UpdateEC.EC_BlockSize}},
    {"UpdateEC", "Ignore_21h", Decimal{&ini.UpdateEC.Ignore_21h}},

    {"DirectFlash", "Enable", NotZero{&ini.DirectFlash.Enable}},
    {"SkipModelCheck", "Enable", NotZero{&ini.SkipModelCheck.Enable}},
    {"SkipSecureBootProtectNV", "Enable", NotZero{&ini.SkipSecureBootProtectNV.Enable}},
    {"FlatForceFlash", "Enable", NotZero{&ini.FlatForceFlash.Enable}, NOT_RECORDED},
};

void ReadKeys(std::span<const Key> keys, bool firstPass, std::string_view text)
{
    for (const Key& key : keys) {
        if (key.rule == FIRST_PASS_ONLY && !firstPass)
            continue;
        const Lookup at{key.section, key.name, text, key.rule != NOT_RECORDED, firstPass};
        std::visit([&at](const auto& read) { read(at); }, key.reader);
    }
}

} // namespace

void ReadPlatformIniSettings(bool firstPass, std::string_view text)
{
    ReadKeys(kSettingKeys, firstPass, text);
}

void ReadPlatformIniCommandOptions(std::string_view text)
{
    ReadKeys(kCommandOptionKeys, true, text);
}
