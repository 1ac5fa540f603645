// Questions about the image file whose answers need the firmware.
#include "update/check/image_info.h"

#include "app/config/settings.h"
#include "app/report/log.h"
#include "app/report/messages.h"
#include "smi_KVT/ec.h"
#include "smi_KVT/platform_info.h"
#include "smi_KVT/presence.h"
#include "smi_KVT/region_maps.h"
#include "update/image/companion_images.h"
#include "update/image/image_file.h"
#include "update/image/image_flags.h"
#include "update/image/secure_image.h"

namespace {

uint64_t ClaimedBiosSize(ByteView image)
{
    if (const auto section = FindSecureSection(image, kBiosSectionTag))
        return section->size;
    return GetPfatDataSize(image).value_or(image.size());
}

bool TakeEcSection(ByteView image)
{
    const auto section = FindSecureSection(image, kEcSectionTag);
    if (!section || section->size == 0)
        return true;
    if (!CheckEcSize(section->size))
        return false;
    SetEcImageInSecureImage(true);
    return LoadEcSection(image);
}

} // namespace

std::optional<ImageIdentity> GetBiosFileInfoByBuffer(ByteView image)
{
    LogScope log("GetBiosFileInfoByBuffer");
    const auto table = GetBvdtInfoFromBuffer(image);
    if (!table) {
        log.Leave(" (Get BVDT failed)");
        return std::nullopt;
    }
    const auto platform = table->prodEx.empty() ? BiosIdentity{} : SMI_QueryPlatformInfo();
    if (!platform) {
        log.Leave(" (Get platform information failed)");
        return std::nullopt;
    }
    return ImageIdentity{IdentityForModel(*table, platform->model), *table};
}

std::optional<ImageIdentity> GetBiosFileInfo(const std::string& path)
{
    LogScope log("GetBiosFileInfo");
    const auto image = ReadImageFile(path);
    auto info = image ? GetBiosFileInfoByBuffer(*image) : std::nullopt;
    if (!info)
        log.Leave(image ? " (get failed)" : " (File open fail)");
    return info;
}

bool CheckBiosOnlyImage(ByteView image)
{
    const LogScope log("CheckBiosOnlyImage");
    const auto map = SMI_GetExternalRomMap();
    const uint32_t regionSize = map ? map->platform.totals[REGION_BIOS].size : 0;
    g_ImageFlags.biosOnly = regionSize != 0 && regionSize == ClaimedBiosSize(image);
    return IsBiosOnlyImage();
}

std::optional<FlashByBiosCheckAnswer>
PrepareFlashByBiosCheck(const std::string& path, const BiosIdentity& current, int* status)
{
    const auto image = GetBiosFileInfo(path);
    const auto power = image ? SMI_GetAcBatteryStatus() : std::nullopt;
    if (!image || !power)
        return std::nullopt;
    return SMI_FlashByBiosCheck({*power, current, image->identity},
                                g_IniSettings.CommonFlash.SwitchString, status);
}

std::optional<ByteVector> GetBiosImageFromSecureImage(ByteView image)
{
    LogScope log("GetBiosImageFromSecureImage");
    const auto section = FindSecureSection(image, kBiosSectionTag);
    if (!section || !section->data) {
        ShowMessage(MESSAGE_SIG_NOT_FOUND, " (%s)", std::string(kBiosSectionTag).c_str());
        log.Leave(" (Secure BIOS signature not found)");
        return std::nullopt;
    }
    if (!TakeEcSection(image)) {
        log.Leave(" (EC size check failed)");
        return std::nullopt;
    }
    return ByteVector(section->data->begin(), section->data->end());
}
