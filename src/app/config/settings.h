// The settings record: every key of platform.ini under its section, with its default.
#pragma once

#include "app/config/return_code.h"
#include "lib/bytes.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// [FlashComplete] Action
enum AfterAction : uint32_t {
    AFTER_ACTION_NONE = 0,
    AFTER_ACTION_SHUTDOWN = 1,
    AFTER_ACTION_REBOOT = 2,
};

// [FlashSecureBiosOverride] Action
enum SecureAfterAction : uint32_t {
    SECURE_AFTER_ACTION_REBOOT = 1,
    SECURE_AFTER_ACTION_SHUTDOWN = 2,
    SECURE_AFTER_ACTION_NONE = 3,
};

// [Platform_Check] Flag
enum PlatformCheckRule : uint32_t {
    PLATFORM_CHECK_OFF = 0,
    PLATFORM_CHECK_BY_IMAGE = 1,
    PLATFORM_CHECK_BY_LIST = 2,
    PLATFORM_CHECK_AS_FIRMWARE_SAYS = 3,
};

// [Bios_Version_Check] Flag
enum VersionCheckRule : uint32_t {
    VERSION_CHECK_OFF = 0,
    VERSION_CHECK_ON = 1,
    VERSION_CHECK_AS_FIRMWARE_SAYS = 2,
};

// The places in ForceFlash.Type that have a key or an option of their own.
namespace ForceFlashType {
constexpr uint8_t kBbPei = 0x00;
constexpr uint8_t kCpuMicrocode = 0x01;
constexpr uint8_t kVariable = 0x02;
constexpr uint8_t kDxe = 0x03;
constexpr uint8_t kEc = 0x04;
constexpr uint8_t kLogo = 0x05;
constexpr uint8_t kNvStorage = 0x06;
constexpr uint8_t kPassword = 0x0F;
constexpr uint8_t kOemNvs = 0x10;
constexpr size_t kCount = 254;
} // namespace ForceFlashType

struct ConditionalDataEntry {
    uint8_t type;
    uint8_t format; // 0 or 1 text, 2 word, 3 double word
    ByteVector data;
};

struct VersionPair {
    std::string first;
    std::string second;
};

// Where keys are numbered from 1, element 0 of their array holds key 1.
struct IniSettings {
    // No key fills this.
    struct {
        bool enable = false;
        std::vector<ConditionalDataEntry> entries;
    } ConditionalData;

    struct {
        std::string Version;
    } Version;

    struct {
        std::string FileName;
    } FDFile;

    struct {
        uint32_t Flag = 0;
        std::string FilePath;
        std::string FileName;
    } BackupROM;

    struct {
        uint32_t PatchFv = 0;
        std::string FileName;
        uint32_t FileOffset = 0;
        uint32_t FlashSize = 0;
        uint32_t PhysicalAddress = 0;
        std::string FvID;
        uint32_t IDErrorAction = 0;
    } UpdateBlock;

    struct {
        uint32_t Flag = PLATFORM_CHECK_AS_FIRMWARE_SAYS;
        std::array<std::string, 20> PlatformName;
    } Platform_Check;

    struct {
        uint32_t Flag = 0;
        std::array<std::string, 20> Version;
    } PlatformVersion;

    struct {
        uint32_t Flag = 1;
        uint32_t BatteryCheck = 0;
        uint32_t BatteryBound = 20;
        uint32_t BatteryMethod = 0;
    } AC_Adapter;

    struct {
        uint32_t Flag = VERSION_CHECK_AS_FIRMWARE_SAYS;
        bool CheckByBios = false;
        std::string CheckByBiosErrorMessage;
    } Bios_Version_Check;

    struct {
        uint32_t ALL = 0;
        std::array<uint32_t, ForceFlashType::kCount> Type{};
        bool ALP = false;
        bool UseBvdtRomMap = false;
        bool bByOptions = false; // -SPN, -SPO, -SPV or -SP: set a type
    } ForceFlash;

    struct {
        uint32_t Action = AFTER_ACTION_REBOOT;
        uint32_t Dialog = 0;
        uint32_t Counter = 0;
        uint32_t ActionOverride = 0;
        bool Pause = false;
    } FlashComplete;

    struct {
        bool EnableFlashSecureBiosOverride = false;
        uint32_t Action = 0;
    } FlashSecureBiosOverride;

    struct {
        uint32_t Confirm = 0;
        uint32_t Silent = 0;
        uint32_t SilentWithDialog = 0;
        uint32_t DisplayID = 0;
        uint32_t VelmoraInfo = 0;
        uint32_t VersionInfo = 0;
        uint32_t GroupInfo = 0;
        uint32_t ConfirmInfo = 0;
        uint32_t ConfirmInfoRDate = 0;
        uint32_t OnFlashingBeep = 0;
        uint32_t OnFlashingBeepDelayTime = 0;
        uint32_t DisableMouseAndKeyboardInput = 0;
        uint32_t BeforeRunToolDelayTime = 0;
        uint32_t ProgramStartToWrongMessageBox = 0;
        uint32_t GetFDFileButton = 0;
        uint32_t DelayBeforeFlash = 0;
        uint32_t DisableAccessRightWarningMessage = 0;
        uint32_t ShowCustomizeMessageOnConfirmDialogOnly = 0;
        bool bNoAcRemovalMessage = false; // -DAM
    } UI;

    struct {
        uint32_t ClearCMOS = 0;
        uint32_t FlashDevice = 0;
        uint32_t DisableCompare = 0;
        uint32_t DisableVerify = 0;
        std::string AllowVersion;
        std::string ForceKOVRAVersion;
        bool EnablePrivateRegionMovement = false;
        bool DisableSecureCapsuleFlash = false;
        bool ShowBuildDateTime = false;
        uint32_t UpdateVariableDB = 0;
        std::string FileNameForUpdateVariableDB;
    } Others;

    struct {
        uint32_t Flag = 0;
    } Option;

    // A failure whose key is not configured exits with its internal error number.
    struct {
        uint32_t FileNotFound = ERROR_FILE_NOT_FOUND;
        uint32_t ErrorBeforeFlash = ERROR_BEFORE_FLASH;
        uint32_t BatteryNotConnect = ERROR_BATTERY_NOT_CONNECT;
        uint32_t BatteryCapacityNotEnough = ERROR_BATTERY_CAPACITY;
        uint32_t WriteROMFail = ERROR_WRITE_ROM;
        uint32_t WriteECFail = ERROR_WRITE_EC;
        uint32_t WriteExtraDataFail = ERROR_WRITE_EXTRA_DATA;
    } ReturnErrorCode;

    struct {
        uint32_t RETURN_SUCCESSFUL = 0;
        uint32_t RETURN_MODEL_CHECK_FAIL = ERROR_MODEL_CHECK;
        uint32_t RETURN_USER_CONFIRM_CANCEL = ERROR_USER_CONFIRM_CANCEL;
        uint32_t RETURN_AC_NOT_CONNECT = ERROR_AC_NOT_CONNECT;
        uint32_t RETURN_LOAD_DRIVER_FAIL = ERROR_LOAD_DRIVER;
        uint32_t RETURN_NEED_REBOOT = 0;
        uint32_t RETURN_USER_EXIT = ERROR_USER_EXIT;
        uint32_t RETURN_SAME_VERSION_CHECK = ERROR_SAME_VERSION;
    } ReturnCodeDefinition;

    struct {
        uint32_t Flag = 0;
        uint32_t EC_Dialog = 0;
        bool Progress_Bar = false;
        uint32_t EC_Only = 0;
        std::string EC_Path;
        bool EC_Compare = false;
        bool EC_Verify = false;
        uint32_t EC_VerifyErrorRetry = 3;
        uint32_t BIOS_Only = 0;
        uint32_t Action_20h = 0;
        uint32_t EC_BlockSize = 0;
        uint32_t Ignore_21h = 0;
    } UpdateEC;

    struct {
        uint32_t Flag = 0;
        std::string DataType;
        std::vector<uint32_t> DataTypeList;
        uint32_t SkipSizeCheckEnable = 0;
        // type1errorcodeA0 to typeBerrorcodeAF, as [type - 1][code - A0h]
        std::array<std::array<std::string, 16>, 11> ErrorText;
    } UpdateExtraData;

    struct {
        std::string MEFileName;
        uint32_t CheckVersion = 0;
        std::string Command;
    } UpdateOEMME;

    struct {
        uint32_t BIOS = 0;
        uint32_t GbE = 0;
        uint32_t ME = 0;
        uint32_t DESC = 0;
        uint32_t Platform_Data = 0;
    } Region;
    bool bRegionAsked = false; // a region was selected, even if the firmware's filter took it back

    struct {
        uint32_t Flag = 0;
        std::string FileName;
        uint32_t Level = 0;
        bool Debug = false;
        bool CMOS_Flag = false;
        uint32_t CMOS_INDEX_PORT = 0;
        uint32_t CMOS_DATA_PORT = 0;
        std::array<uint32_t, 2> CMOS_OFFSET{};
    } Log_file;

    struct {
        uint32_t Flag = 0;
        uint32_t SystemManufacturer = 0;
        uint32_t BoardManufacturer = 0;
        uint32_t SystemProductName = 0;
        uint32_t SystemSerialNumber = 0;
        uint32_t Uuid = 0;
        uint32_t POSTInfo = 0;
        uint32_t Version = 0;
        uint32_t SLP = 0;
        uint32_t Setup = 0;
        uint32_t BootPriority = 0;
        uint32_t LastBootRecord = 0;
        uint32_t AcpiGlobalVariable = 0;
        uint32_t SLP2M = 0;
        uint32_t SLP2P = 0;
    } VARIABLE;

    struct {
        bool Flag = false;
        std::array<std::string, 100> FD; // FD#00 to FD#99
    } MULTI_FD;

    struct {
        bool BIOSVFEnable = false;
        std::string VersionFormat;
    } BIOSVersionFormat;

    struct {
        bool Flag = false;
        uint32_t Interval = 120;
    } AutoWakeup;

    struct {
        bool PFVFunctionEnable = false;
        VersionPair SingleVersion;
        std::array<VersionPair, 20> MultiVersion;
    } PermitFlashVersion;

    struct {
        bool PasswordCheckEnable = false;
        std::string MsgCaption;
        std::string MsgPreface;
        std::string MsgSuccess;
        std::string MsgFailure;
    } PasswordCheck;

    struct {
        bool UpdateNvStorage = false;
        bool UpdateFactoryCopy = false;
    } SecurityFlashFactoryUpdate;

    struct {
        bool viaESP = false;
        uint32_t PhysicalMemoryAllocateFailRetryTimes = 3;
        uint32_t PhysicalMemoryAllocateFailRetryDelay = 500;
    } SecureUpdate;

    struct {
        bool SkipSecureBootProtectionCheck = false;
    } EngineeringErrorDisable;

    struct {
        bool bPresent = false;
        std::string SwitchString;
        std::array<std::string, 20> ErrorMsg; // ErrorMsg00 to ErrorMsg13
    } CommonFlash;

    struct {
        uint32_t Success = 0;
        uint32_t InvalidParameter = 0;
        uint32_t WriteError = 0;
        uint32_t BiosInterfaceError = 0;
        uint32_t InputFileNotFound = 0;
        uint32_t InputFileSizeError = 0;
        uint32_t CompareFileNotSame = 0;
        uint32_t CannotCreateFile = 0;
        uint32_t DeleteError = 0;
        uint32_t UnlockError = 0;
        uint32_t OtherError = 0;
    } OAReturnCode;

    struct {
        bool Enable = false;
    } DirectFlash, SkipModelCheck, SkipSecureBootProtectNV, FlatForceFlash;

    struct {
        uint32_t Interval = 0;
    } HoldGuiBeforeFlash;
};

extern IniSettings g_IniSettings;

inline constexpr uint32_t kDefaultSmiRetry = 5;
inline constexpr uint32_t kDefaultSmiRetryDelay = 100;
inline constexpr uint32_t kDefaultVerifyRetry = 3;

extern uint32_t g_dwSMIErrorRetry;      // tries of one interface call
extern uint32_t g_dwSMIErrorRetryDelay; // milliseconds between them
extern uint32_t g_dwVerifyErrorRetry;   // tries of one block write or verify

// A count of 0 or less would leave the work undone.
inline uint32_t AtLeastOneTry(int32_t tries)
{
    return tries < 1 ? 1 : static_cast<uint32_t>(tries);
}

// The layers, in the order in which they are laid on.

// Resets the whole record, the retry settings and the passing-data lists, and gives the option
// record its defaults.
void SetDefaultIniSettings();
// A key that is absent leaves its setting as it is. Only the first pass reads [MULTI_FD].
void ReadPlatformIniSettings(bool firstPass, std::string_view text);
// The sections that stand in for options when the tool has no arguments.
void ReadPlatformIniCommandOptions(std::string_view text);
// May be called again whenever the options or the settings have changed.
void ApplyArgsToIniSettings();
void UpdateIniSettingBaseOnParameterAndBoardType();

inline bool IsQuiet()
{
    return g_IniSettings.UI.Silent == 1;
}
