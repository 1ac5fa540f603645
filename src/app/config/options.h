// The option record: what the command line asked for, and what the firmware adds to it.
#pragma once

#include "CommFunc/common.h"
#include "lib/guid.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

enum FlashPartKind : uint8_t { FLASH_PART_ANY = 0, FLASH_PART_SPI = 1, FLASH_PART_NON_SPI = 2 };

// One -EDT item.
struct CustomizeData {
    uint8_t typeId;
    CustomizeDataFormat format;
    std::string value;
};

inline constexpr size_t kMaxCustomizeData = 9;
inline constexpr uint32_t kMaxAreaType = 0xFE;

// There is one of these, so its fields stand by subject and not by size.
// NOLINTNEXTLINE(clang-analyzer-optin.performance.Padding)
struct ArgOptions {
    std::string szImageName; // the first argument: an image file or a variable
    bool bAnyOption = false;

    // Help and display
    bool bHelp = false;               // -?, -H
    bool bApHelp = false;             // -Z
    bool bHelpPause = false;          // no option sets it: a pause after the usage
    bool bQuiet = false;              // -Q
    bool bNoAcRemovalMessage = false; // -DAM
    bool bNoIdDisplay = false;        // -DI, or the firmware
    bool bShowBuildDateTime = false;  // -SDT
    bool bPauseOnError = false;       // -EP
    bool bBeep = false;               // -BEEP
    uint32_t dwBeepFrequency = 0;
    bool bLogToFile = false;     // -DB
    bool bLogToErrorOut = false; // -DBP

    // Checks and confirmation
    bool bConfirm = false;                       // -U
    bool bNoConfirm = false;                     // -NOCONFIRM
    bool bCheckAc = false;                       // on by default; -AC clears it
    bool bCheckBattery = false;                  // -AB, -ACB
    bool bSkipModelCheck = false;                // -MC, -X, -FF
    bool bModelNameGiven = false;                // -PMCA:
    bool bModelFileGiven = false;                // -PMCAF:
    std::string szModelName;                     // the model, or the list file
    bool bVerifyFile = false;                    // -V, or the firmware
    bool bVerifyFileIntegrity = false;           // -V
    bool bSkipSecureBootProtectionCheck = false; // -SKIPSBP
    bool bPlatformVersionList = false;
    std::string szPassword; // -PWD:
    std::string szPass;     // -PASS:

    // What to write
    bool bFlashAll = false;
    bool bFlashBios = false;
    bool bFlashGbe = false;
    bool bFlashMe = false;
    bool bFlashPdr = false;
    bool bFlashDesc = false;
    std::array<bool, kMaxAreaType + 1> abForceFlashType{}; // -B, -FM, -FT: and their like
    bool bFlashNvStorage = false;                          // -SPN, -FACTORY
    bool bFlashOemData = false;                            // -SPO
    bool bFlashVariableArea = false;                       // -SPV
    bool bFlashSpecialType = false;                        // -SP:
    std::array<bool, kMaxAreaType + 1> abSpecialType{};
    bool bProtectRegionFlash = false; // -PBI:
    uint32_t dwProtectRegionType = 0;
    bool bFixedUpdate = false; // -E:
    uint32_t dwFixedOffset = 0;
    uint32_t dwFixedSize = 0;
    uint32_t dwFixedAddress = 0;
    bool bAllowAlp = false;                       // -ALP
    bool bUpdateFactoryCopy = false;              // -UFC
    bool bUpdateNvStorage = false;                // -NV, -UNVS, -NOREBOOT
    bool bSkipSecureBootProtectNv = false;        // -SSB, -WIPECLEAN
    bool bFlatForceFlash = false;                 // -FF
    std::vector<CustomizeData> CustomizeDataList; // -EDT

    // What to keep
    bool bPreserveSmbios = false; // -RA, -Rx
    std::array<bool, 256> abSmbiosType{};
    bool bPreserveVariables = false;     // -RVA
    bool bPrivateRegionMovement = false; // -PRM
    bool bRm = false;                    // -RM

    // How to write
    bool bDisableCompare = false;                   // -DC, or the firmware
    bool bDirectFlash = false;                      // -DF
    bool bLoadFromOtherDisk = false;                // -LF
    FlashPartKind byFlashPartKind = FLASH_PART_ANY; // -PS, -PN
    std::optional<uint32_t> dwRetryDelay;           // the pause of -RT:
    std::optional<uint32_t> dwVerifyRetry;          // -VRT:

    // After the flash
    bool bNoReboot = false;       // -N
    bool bReboot = false;         // -R, -REBOOT
    bool bShutdown = false;       // -S
    bool bShutdownAfter = false;  // -S
    bool bClearCmosAfter = false; // -CM

    // Embedded controller
    bool bEcFlash = false;         // -EC
    bool bEcFlashWithText = false; // -EC:
    std::string szEcText;
    bool bEcWithBios = false;        // -E, -ECB
    bool bEcWithBiosPercent = false; // -ECBP
    bool bEcPercent = false;         // -ECP
    bool bEcBiosOnly = false;        // -EOB
    bool bEcCompare = false;         // -ECC
    bool bEcVerify = false;          // -ECV
    bool bEcReadNonShared = false;   // -ECR

    // Special area
    bool bSpecialArea = false;               // -CM:, -CMS:
    bool bSpecialAreaNoVersionCheck = false; // -CMS:
    bool bSpecialAreaOption = false;
    bool bEtOption = false; // -ET:, -ETS:
    std::string szFilePath; // also the file of -RB: and -WB:

    // Variables
    bool bReadVariable = false;         // -RV
    bool bReadBinaryVariable = false;   // -RB:
    bool bWriteVariable = false;        // -WV:
    bool bWriteUnicodeVariable = false; // -WU:
    bool bWriteBinaryVariable = false;  // -WB:
    bool bEraseVariable = false;        // -EV
    bool bEraseVariableByGuid = false;  // -EVG:
    bool bEraseVariableFile = false;    // -FILE:
    std::string szVariableData;         // also the text of -UU:
    std::string szGuidText;             // -GU:, -LG:

    // Other one-shot actions
    bool bSaveCurrentRom = false;     // -G, -O
    bool bClearCmos = false;          // -C, -CM
    bool bReadCmos = false;           // -CR
    bool bWriteCmos = false;          // -CW
    bool bQueryProtectMap = false;    // -PQ
    bool bQueryRegionMap = false;     // -PR
    bool bQueryPrivateMap = false;    // -PRIV, -PPRIV
    bool bDumpWholeRomMap = false;    // -RMP
    bool bDumpBvdtProtectMap = false; // -PI
    bool bCompareUuid = false;        // -UU:
    bool bCompareGuid = false;        // -GU:
    bool bCompareSerial = false;      // -SE:
    std::string szSerialNumber;
    bool bWriteHdcpKey = false;         // -WH
    bool bReadHdcpKey = false;          // -RH
    bool bShowInterfaceVersion = false; // -IV
    bool bShowNewBiosId = false;        // -SB
    bool bShowCurrentBiosId = false;    // -SC
    bool bWriteHdrFile = false;         // -WRITEHDRFILE
    bool bExtractFd = false;            // -EXTRFD

    // OEM rules
    bool bForceIt = false;
    bool bForceType = false;
    bool bNoPause = false;
    bool bFactory = false;
    bool bNoRebootFactory = false; // -NOREBOOT, -FACTORY
    bool bRet2Dos = false;
    bool bRebrand = false;
    bool bWipeClean = false;
    bool bMfg = false;
    bool bOemCustom = false;  // -OEMCUS
    std::string szCustomWord; // the "cus..." word that follows it

    // Learnt from the firmware
    uint32_t dwInterfaceVersion = 0; // major * 256 + minor
    bool bNewerInterface = false;    // newer than 18h.04
    bool bModelCheck = false;
    bool bVersionCheck = false;
    bool bSameVersionAllowed = false;
    bool bHideVersion = false;
    bool bPlatformFeature = false; // the firmware's "Allow ALP"
    bool bBoardDcs = false;
    bool bBoardCommercial = false;
    bool bBoardMfg = false;
    bool bBoardServer = false;
    uint8_t bAntiTheftState = 0;
    bool bPasswordState = false;
    bool bSpecialAreaState = false; // the special area holds this version already
};

extern ArgOptions g_ArgOptions;
extern Guid g_VariableGuid;               // -G:, -EVG:
extern std::string g_szEraseVariableFile; // -FILE:
extern std::string g_szIniFolder;         // -I:; empty, or ends with a backslash

// Forgets every option. SetDefaultIniSettings then gives the defaults.
void InitArgumentOptions();
// -SPN, -SPO, -SPV or -SP:.
bool HasSecureDataOption();

void RecordArgumentCount(int argc);
void SetHasArguments(bool hasArguments);
bool HasArguments();

void SetSinglePackageMode(bool isPackage);
bool IsSinglePackageMode();
