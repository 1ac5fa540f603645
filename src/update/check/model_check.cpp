// The model check, and the display of what is about to replace what.
#include "update/check/model_check.h"

#include "app/config/ini_reader.h"
#include "app/config/ini_text.h"
#include "app/config/options.h"
#include "app/config/platform_names.h"
#include "app/config/settings.h"
#include "app/config/vendor.h"
#include "app/report/boxes.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "app/report/refusal.h"
#include "firmware/oem_notify.h"
#include "lib/runtime.h"
#include "lib/text.h"
#include "smi_KVT/frame.h"
#include "smi_KVT/platform_info.h"
#include "smi_KVT/variables.h"
#include "update/check/image_info.h"
#include "update/check/kesh_dialog.h"
#include "update/check/version_compare.h"
#include "update/check/version_rules.h"
#include "update/flash/block_table.h"
#include "update/flash/image_buffers.h"
#include "update/image/tags.h"

#include <algorithm>

namespace {

constexpr std::string_view kNoVersion = "<N/A>";
constexpr int kPlatformNameKeys = 20;
constexpr size_t kLoggedNameHalf = 7;

namespace CustomizeFlash {
constexpr Guid kGuid = {
    0x9E48DD59, 0xD005, 0x4DC1, {0x8A, 0xAE, 0x87, 0xFF, 0x21, 0x89, 0x71, 0x47}};
constexpr uint32_t kEnable = 0;
constexpr uint32_t kBoardGuid = 1;
constexpr uint32_t kSize = 17;
} // namespace CustomizeFlash

struct NewImage {
    bool hasTable;
    BiosIdentity identity; // its model is the one to compare: -PMCA: may have named it
    std::string product;
    std::string label;
};

bool IsKesh()
{
    return IsVendorId(kVendorKesh);
}

bool IsKeshRebrand()
{
    return IsKesh() && g_ArgOptions.bBoardServer && g_ArgOptions.bRebrand;
}

bool IsKeshForceType()
{
    return IsKesh() && g_ArgOptions.bForceType;
}

void SwitchModelCheck()
{
    const uint32_t rule = g_IniSettings.Platform_Check.Flag;
    if (rule == PLATFORM_CHECK_BY_IMAGE || rule == PLATFORM_CHECK_BY_LIST)
        g_ArgOptions.bModelCheck = true;
    if (IsKeshForceType() || IsKeshRebrand())
        g_ArgOptions.bModelCheck = false;
}

void SwitchVersionCheck()
{
    const uint32_t rule = g_IniSettings.Bios_Version_Check.Flag;
    if (rule == VERSION_CHECK_OFF || rule == VERSION_CHECK_ON)
        g_ArgOptions.bVersionCheck = rule == VERSION_CHECK_ON;
}

bool CheckAntiTheftTag()
{
    if (g_ArgOptions.dwInterfaceVersion <= kInterfaceWithoutPrechecks ||
        g_ArgOptions.bAntiTheftState == 0 || FindPtaSig(NewImageAt(WholePart())))
        return true;
    ShowMessage(MESSAGE_SIG_NOT_FOUND, " ($ATP)");
    return false;
}

// OEM Morrow forces both checks on; the skip option, where it is permitted, switches both off.
bool ApplyCheckOverrides()
{
    if (IsVendorId(kVendorMorrow)) {
        NotifyOemSmi74();
        g_ArgOptions.bModelCheck = g_ArgOptions.bVersionCheck = true;
    }
    if (!g_IniSettings.SkipModelCheck.Enable)
        return true;
    if (!CheckCustomizeFlashGuid()) {
        g_IniSettings.SkipModelCheck.Enable = false;
        return false;
    }
    g_ArgOptions.bModelCheck = g_ArgOptions.bVersionCheck = false;
    return true;
}

NewImage IdentifyNewImage(ByteView file)
{
    NewImage image{false, {"", std::string(kNoVersion), std::string(kNotAvailable)}, "", ""};
    if (const auto info = GetBiosFileInfoByBuffer(file)) {
        image = {true, info->identity, info->identity.model,
                 IsKesh() ? Format("[%s]", info->table.opLabel.c_str()) : ""};
        WriteLog("New binary BVDT Signature found ID: %s\n", image.product.c_str());
    }
    if (g_ArgOptions.bModelNameGiven && !g_ArgOptions.szModelName.empty())
        image.identity.model = g_ArgOptions.szModelName;
    return image;
}

bool LacksModelInformation(const NewImage& image)
{
    if (image.hasTable || !g_ArgOptions.bModelCheck)
        return false;
    ShowMessage(MESSAGE_MODEL_INFO);
    return true;
}

bool IsKnownVersion(std::string_view version)
{
    return !version.empty() && version != kNotAvailable && version != kNoVersion;
}

void LogName(const char* subject, std::string name)
{
    name.resize(2 * kLoggedNameHalf, ' ');
    WriteLog("%s  %s\n", subject, name.substr(0, kLoggedNameHalf).c_str());
    WriteLog("%s2 %s\n", subject, name.substr(kLoggedNameHalf).c_str());
}

bool IsListedInSettings(const std::string& model)
{
    for (int n = 1; n <= kPlatformNameKeys; ++n) {
        const auto name = GetPrivateProfileString_KVT("Platform_Check", Format("PlatformName%d", n),
                                                      g_pbyIniText);
        if (name && TrimSpaceAndQuote(*name) == model)
            return true;
    }
    return false;
}

bool IsListedInNameFile(const std::string& model)
{
    LogName("1 Model Name", model);
    return std::ranges::any_of(PlatformNameList(), [&](const std::string& name) {
        LogName("1 New Model Name", name);
        return name == model;
    });
}

// True also when there is no call to compare.
bool ModelMatches(const std::string& currentModel, const std::string& newModel)
{
    if (IsKeshForceType())
        return true;
    if (g_IniSettings.Platform_Check.Flag == PLATFORM_CHECK_BY_LIST)
        return IsListedInSettings(currentModel);
    if (!g_ArgOptions.bModelCheck)
        return true;
    if (g_ArgOptions.bModelFileGiven && !PlatformNameList().empty())
        return IsListedInNameFile(currentModel);
    LogName("2 Model Name", currentModel);
    LogName("2 New Model Name", newModel);
    return newModel == currentModel;
}

void ShowModelRefusal(const std::string& currentModel, const std::string& newModel)
{
    if (IsKesh())
        ShowModelMismatchBox(newModel, currentModel);
    else
        ShowMessage(MESSAGE_FILE_DISMATCH_PLATFORM);
}

// A list may vouch for another name, but not for a name of another length.
bool CheckModelLength(const std::string& currentModel, const std::string& newModel)
{
    return !g_ArgOptions.bModelCheck || currentModel.size() == newModel.size() ||
           Refuse(MESSAGE_FILE_DISMATCH_PLATFORM);
}

void ShowModels(const std::string& currentModel, const NewImage& image,
                const std::optional<std::string>& resellerName)
{
    if (g_ArgOptions.bNoIdDisplay)
        return;
    const std::string newModel =
        IsKeshRebrand() ? image.product : resellerName.value_or(image.identity.model);
    Print("               Current BIOS Model name: %s\n",
          OrNotAvailable(resellerName.value_or(currentModel)).c_str());
    Print("               New     BIOS Model name: %s\n", OrNotAvailable(newModel).c_str());
}

void ShowVersions(const FlashSetup& setup, const NewImage& image)
{
    if (g_ArgOptions.bHideVersion)
        return;
    Print("\n               Current BIOS version: %s%s\n",
          OrNotAvailable(setup.platform.version).c_str(), setup.oemText.c_str());
    Print("               New     BIOS version: %s%s\n", image.identity.version.c_str(),
          image.label.c_str());
    if (!g_IniSettings.Others.ShowBuildDateTime)
        return;
    if (OrNotAvailable(setup.platform.build) != kNotAvailable)
        Print("\n               Current BIOS Build  : %s\n", setup.platform.build.c_str());
    if (image.identity.build != kNotAvailable)
        Print("               New     BIOS Build  : %s\n", image.identity.build.c_str());
}

ImageVerdict DecideOnKesh(const VersionTexts& versions,
                          const std::optional<std::string>& resellerName, bool hasDcsFlashType)
{
    VersionTexts shortTexts = versions;
    if (g_ArgOptions.bVersionCheck)
        shortTexts = {std::string(FromFirstDigit(versions.current)),
                      std::string(FromFirstDigit(versions.update))};
    return RunKeshDialog(resellerName ? VersionTexts{*resellerName, *resellerName} : versions,
                         shortTexts, hasDcsFlashType);
}

ImageVerdict JudgeImage(const NewImage& image, const FlashSetup& setup, bool hasDcsFlashType)
{
    const BiosIdentity& current = setup.platform;
    const BiosIdentity& update = image.identity;
    const bool modelMatches = ModelMatches(current.model, update.model);
    const auto resellerName = IsKesh() ? GetResellerSystemName() : std::nullopt;
    ShowModels(current.model, image, resellerName);
    if (g_ArgOptions.bModelCheck && !modelMatches) {
        ShowModelRefusal(current.model, update.model);
        return ImageVerdict::Refused;
    }
    ShowVersions(setup, image);
    if (!CheckModelLength(current.model, update.model))
        return ImageVerdict::Refused;

    if (IsKesh())
        return DecideOnKesh({OrNotAvailable(current.version), update.version}, resellerName,
                            hasDcsFlashType);
    const bool accepted = modelMatches && (!g_ArgOptions.bVersionCheck ||
                                           CheckVersionRule(current.version, update.version));
    return accepted ? ImageVerdict::Accepted : ImageVerdict::Refused;
}

} // namespace

ImageVerdict CheckNewRomFVPlatformInfo(ByteView file, const FlashSetup& setup)
{
    const LogScope log("CheckNewRomFVPlatformInfo");
    SwitchModelCheck();
    const bool hasDcsFlashType = IsKesh() && CheckDcsFlashType();
    SwitchVersionCheck();
    if (!CheckAntiTheftTag() || !ApplyCheckOverrides())
        return ImageVerdict::NotCheckable;

    const NewImage image = IdentifyNewImage(file);
    if (LacksModelInformation(image))
        return ImageVerdict::NoModelInformation;
    if (g_ArgOptions.bVersionCheck &&
        !(IsKnownVersion(image.identity.version) && IsKnownVersion(setup.platform.version))) {
        ShowMessage(MESSAGE_CANT_CHECK_BIOS_VERSION);
        return ImageVerdict::NotCheckable;
    }
    return JudgeImage(image, setup, hasDcsFlashType);
}

ImageVerdict CheckNewRomFVPlatformInfoWithoutDisplayInfo(ByteView file,
                                                         const BiosIdentity& platform)
{
    const LogScope log("CheckNewRomFVPlatformInfoWithoutDisplayInfo");
    if (g_IniSettings.SkipModelCheck.Enable)
        return ImageVerdict::Accepted;
    SwitchModelCheck();
    const NewImage image = IdentifyNewImage(file);
    if (LacksModelInformation(image))
        return ImageVerdict::NoModelInformation;

    if (ModelMatches(platform.model, image.identity.model)) {
        if (CheckModelLength(platform.model, image.identity.model))
            return ImageVerdict::Accepted;
    } else if (g_ArgOptions.bModelCheck) {
        ShowModelRefusal(platform.model, image.identity.model);
    } else {
        ShowMessage(MESSAGE_SAME_ID);
    }
    SetReturnCodeByError(ERROR_MODEL_CHECK);
    return ImageVerdict::Refused;
}

bool CheckCustomizeFlashGuid()
{
    if (!IsVendorId(kVendorMorrow))
        return true;
    ByteVector data;
    SMI_VariableRead({"CustomizeFlash", CustomizeFlash::kGuid, CustomizeFlash::kSize, true}, data);
    if (ReadU8(data, CustomizeFlash::kEnable) == 0)
        return false;
    if (ReadGuid(data, CustomizeFlash::kBoardGuid) == g_VariableGuid)
        return true;
    LibPrintf("GUID compare fail!\n");
    return false;
}
