// From the image file to the new image.
#include "update/check/load_file.h"

#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/config/vendor.h"
#include "app/report/log.h"
#include "app/report/refusal.h"
#include "platform/delay.h"
#include "smi_KVT/completion.h"
#include "smi_KVT/ec.h"
#include "smi_KVT/frame.h"
#include "smi_KVT/hooks.h"
#include "smi_KVT/region_maps.h"
#include "smi_KVT/special_area.h"
#include "update/check/carry_over.h"
#include "update/check/load_range.h"
#include "update/check/model_check.h"
#include "update/flash/block_table.h"
#include "update/flash/image_buffers.h"
#include "update/flash/write_plan.h"
#include "update/image/companion_images.h"
#include "update/image/image_file.h"
#include "update/image/image_flags.h"

#include <algorithm>

namespace {

constexpr uint32_t kSettingsSettleMs = 500;

namespace Descriptor {
constexpr uint32_t kSignature = 0x0FF0A55A;
constexpr uint32_t kLateSignatureOffset = 0x10; // behind erased bytes
constexpr uint8_t kErased = 0xFF;
} // namespace Descriptor

bool IsSelected(uint8_t type)
{
    const auto& region = g_IniSettings.Region;
    const std::array<uint32_t, kDescriptorRegionCount> settings = {
        region.DESC, region.BIOS, region.ME, region.GbE, region.Platform_Data};
    return type < settings.size() && settings[type] == 1;
}

std::optional<uint8_t> FirstSelectedRegion()
{
    for (uint8_t type = 0; type < kDescriptorRegionCount; ++type) {
        if (IsSelected(type))
            return type;
    }
    return std::nullopt;
}

FlashRange RangeOf(const RegionMapEntry& region)
{
    return RangeAt(uint64_t{g_dwRomBase} + region.address, region.size);
}

// What stands in front of an image of the part's size is the EC's.
bool SplitOffEcImage(ByteView& bios, LogScope& log)
{
    if (bios.size() <= g_dwFlashPartSize)
        return true;
    if (g_IniSettings.UpdateEC.Flag == 0)
        return log.Fail("Image size too big");
    const ByteView ecImage = bios.first(bios.size() - g_dwFlashPartSize);
    bios = bios.last(g_dwFlashPartSize);
    return SetEcImage(ecImage) || FailWith(ERROR_BEFORE_FLASH);
}

bool RegionsMatch(const ExternalRomMap& map)
{
    for (const RegionMapEntry& region : map.platform.regions) {
        const auto twin = std::ranges::find_if(map.image.regions, [&](const RegionMapEntry& other) {
            return other.type == region.type && RangeOf(other) == RangeOf(region);
        });
        if (twin == map.image.regions.end())
            return false;
        if (twin->attribute != region.attribute &&
            g_IniSettings.UI.DisableAccessRightWarningMessage == 0)
            ShowMessage(MESSAGE_NEW_REGION_ACCESS_DISABLE, " (%s)", RegionName(region.type));
    }
    return true;
}

// An image that brings a flash descriptor must divide the part as the platform does.
bool CheckRegionLayout(ByteView bios, RomMapSummary& platform, LogScope& log)
{
    const auto map = SMI_GetExternalRomMap(bios);
    if (!map && !IsAnyRegionSelected())
        return true;
    if (!map) {
        ShowMessage(MESSAGE_GET_REGION_MAP_FAILED);
        return log.Fail("Get external rom map failed.");
    }
    if (!IsRomMapInPart(*map, g_dwFlashPartSize))
        return RefuseAnswerBeforeFlash(MESSAGE_GET_REGION_MAP_FAILED, 0x17);
    platform = map->platform;
    const bool hasDescriptor =
        bios.size() == g_dwFlashPartSize ||
        (IsSelected(REGION_DESCRIPTOR) && bios.size() == platform.totals[REGION_DESCRIPTOR].size);
    return !hasDescriptor || RegionsMatch(*map) ||
           log.Fail("Platform region and image region not match.");
}

bool SelectRegion(const RegionMapEntry& region)
{
    if (region.attribute == 0)
        return Refuse(MESSAGE_CURRENT_REGION_ACCESS_DISABLE);
    if (!Contains(WholePart(), RangeOf(region)))
        return Refuse(MESSAGE_REGION_MAP_NOT_MATCH);
    AddRange(g_LoadedImage.selected, RangeOf(region));
    return true;
}

// A file smaller than the part holds the regions of one type, back to back.
bool PlaceRegionImage(ByteView bios, const RomMapSummary& platform)
{
    const auto type = FirstSelectedRegion();
    if (!type)
        return Refuse(MESSAGE_BIOS_IMAGE_SIZE_TOO_SMALL);
    if (bios.empty() || platform.totals[*type].size != bios.size())
        return Refuse(MESSAGE_REGION_MAP_NOT_MATCH);

    for (const RegionMapEntry& region : platform.regions) {
        if (region.type != *type)
            continue;
        if (!SelectRegion(region))
            return false;
        if (region.size > bios.size())
            return Refuse(MESSAGE_REGION_MAP_NOT_MATCH);
        WriteBytes(NewImageAt(RangeOf(region)), 0, bios.first(region.size));
        bios = bios.subspan(region.size);
    }
    g_LoadedImage.provided = g_LoadedImage.selected;
    return true;
}

// A plain image becomes the new image as it is, which halves the memory that an update needs.
// Where a later step may want the file itself, it is copied: the new image is amended with kept
// and carried bytes, and the PFAT blocks, among others, must go out as the file holds them.
void FillNewImage(ByteView bios)
{
    const bool fileWanted = IsSecureUpdateReady() || IsOemSecurePlatform() ||
                            IsEcImageInSecureImage() || g_NewBiosData.pfat.has_value();
    if (bios.size() == g_pbyImageFile.Size() && !fileWanted)
        g_pbyNewImage = TakeImageFile();
    else
        WriteBytes(NewImageAt(WholePart()), 0, bios);
}

bool PlaceWholeImage(ByteView bios, const RomMapSummary& platform)
{
    FillNewImage(bios);
    g_LoadedImage.provided = SetOf(WholePart());
    if (!IsAnyRegionSelected()) {
        g_LoadedImage.selected = g_LoadedImage.provided;
        return true;
    }
    for (const RegionMapEntry& region : platform.regions) {
        if (IsSelected(region.type) && !SelectRegion(region))
            return false;
    }
    return !g_LoadedImage.selected.empty() || RefuseBeforeFlash(MESSAGE_CURRENT_REGION);
}

// When the firmware's filter has taken back every region that was asked for, neither the whole
// part nor a region that the file's size suggests was asked for.
bool CheckRegionsPermitted()
{
    if (!g_IniSettings.bRegionAsked || IsAnyRegionSelected())
        return true;
    ShowMessage(MESSAGE_NOT_SUPPORTED_ARGUMENT, " ([Region])");
    return false;
}

bool CheckModelAndVersion(ByteView file, const FlashSetup& setup)
{
    const ImageVerdict verdict = CheckNewRomFVPlatformInfo(file, setup);
    if (verdict == ImageVerdict::Accepted)
        return true;
    if (verdict != ImageVerdict::Cancelled &&
        !(IsVendorId(kVendorKesh) && g_ArgOptions.bBoardServer))
        ShowMessage(MESSAGE_IMAGE_NOT_SUPPORT_UTILITY);
    return FailWith(ERROR_BEFORE_FLASH);
}

bool LoadImage(const FlashSetup& setup, LogScope& log)
{
    const auto file = ReadImageFile(g_IniSettings.FDFile.FileName);
    if (!file)
        return log.Fail("open file failed");
    const auto data = LocateBiosData(*file);
    if (!data)
        return FailWith(ERROR_BEFORE_FLASH);
    g_NewBiosData = *data;

    if (!CheckRegionsPermitted())
        return FailWith(ERROR_BEFORE_FLASH);
    ByteView& bios = g_NewBiosData.bytes;
    RomMapSummary platform{};
    if (!SplitOffEcImage(bios, log) || !CheckRegionLayout(bios, platform, log))
        return false;
    const bool whole = bios.size() == g_dwFlashPartSize;
    if (!(whole ? PlaceWholeImage(bios, platform) : PlaceRegionImage(bios, platform)) ||
        !PrepareCompanionImages())
        return false;

    // Only the BIOS region has a model and a version.
    if (!whole && !IsSelected(REGION_BIOS))
        return true;
    return CheckModelAndVersion(*file, setup) &&
           (setup.areas.moves.empty() || RegionMove(setup.areas.moves));
}

bool PrepareEcImage(bool precheck)
{
    const auto& settings = g_IniSettings.UpdateEC;
    if (IsEcUpdateDue() && !settings.EC_Path.empty())
        return LoadEcFile(settings.EC_Path);
    if (IsEcUpdateDue() && g_EcImage.empty() && !LoadEcSection(g_pbyImageFile.Bytes()))
        return false;
    return !precheck || settings.Flag == 0 || !settings.EC_Path.empty() ||
           SMI_EcIsSupport(SizeOf(g_EcImage));
}

bool PrepareSpecialImage(bool precheck)
{
    if (!g_ArgOptions.bSpecialArea)
        return true;
    if (!LoadSpecialAreaFile())
        return false;
    // An older interface would take the block with the end index for the last one.
    if (g_ArgOptions.dwInterfaceVersion <= kInterfaceWithoutLastBlockAction &&
        CountBlocks(g_SpecialImage.Size()) > kSpecialAreaEndIndex)
        return Refuse(MESSAGE_SPECIAL_FILE_IS_LARGER);
    return !precheck || SMI_GetSpecialAreaInfo();
}

} // namespace

bool LoadFile(const FlashSetup& setup)
{
    LogScope log("LoadFile");
    PassPlatformIniSettings();
    DelayMs(kSettingsSettleMs);
    g_LoadedImage = {};

    if (g_ArgOptions.bProtectRegionFlash) {
        return (LoadOnlyProtectAreaFromFile(g_IniSettings.FDFile.FileName, setup.areas.chosen) ||
                FailWith(ERROR_BEFORE_FLASH)) &&
               PrepareCompanionImages();
    }
    if (g_IniSettings.UpdateBlock.PatchFv != 1)
        return LoadImage(setup, log);
    if (UpdateBlockCheckNewFile(g_IniSettings.UpdateBlock.FileName))
        return PrepareCompanionImages();
    FlashComplete_KVT(RunEnd::Failed);
    return false;
}

bool PrepareCompanionImages()
{
    const bool precheck = g_ArgOptions.dwInterfaceVersion > kInterfaceWithoutPrechecks;
    return (PrepareEcImage(precheck) && PrepareSpecialImage(precheck)) ||
           FailWith(ERROR_BEFORE_FLASH);
}

bool IsAnyRegionSelected()
{
    return FirstSelectedRegion().has_value();
}

bool IsDescriptorModeInNewRom()
{
    const ByteView image = g_pbyNewImage.Bytes();
    const uint32_t offset =
        ReadU8(image, 0) == Descriptor::kErased ? Descriptor::kLateSignatureOffset : 0;
    return ReadU32(image, offset) == Descriptor::kSignature;
}
