// The protected-area load and the update-block load.
#include "update/check/load_range.h"

#include "CommFunc/files.h"
#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/config/vendor.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "app/report/refusal.h"
#include "smi_KVT/password.h"
#include "smi_KVT/protect_map.h"
#include "update/flash/area_types.h"
#include "update/flash/block_table.h"
#include "update/flash/image_buffers.h"
#include "update/flash/write_plan.h"
#include "update/image/image_file.h"
#include "update/image/tags.h"

namespace {

constexpr Guid kFirmwareFileSystemGuid = {
    0x7A9354D9, 0x0468, 0x444A, {0x81, 0xCE, 0x0B, 0xF6, 0x17, 0xD8, 0x90, 0xDF}};

namespace VolumeHeader {
constexpr uint32_t kLength = 0x30;
constexpr uint32_t kChecksum = 0x32;
} // namespace VolumeHeader

constexpr uint32_t kSectorSize = 4096;

void SetLoadedRange(LoadMode mode, FlashRange range)
{
    g_LoadedImage = {mode, SetOf(range), SetOf(range), {}};
}

// On boards of OEM Arvo the OEM-binary area holds a profile, which is a firmware volume.
bool CheckProfile(ByteView profile)
{
    const auto present = SMI_GetPlatformProtectMap2();
    if (!present || !(*present)[AREA_OEM_BINARY])
        return Refuse(MESSAGE_NONSUPPORT_ABCT);
    if (!SearchDataForward(profile, GuidBytes(kFirmwareFileSystemGuid)))
        return Refuse(MESSAGE_NONSUPPORT_VELMORAK4R);

    const uint16_t stored = ReadU16(profile, VolumeHeader::kChecksum);
    const uint16_t computed = CalculateFvChecksum(profile);
    WriteLog("Old checksum: 0x%X, New checksum: 0x%X\n", stored, computed);
    if (stored != computed || !Holds(profile, VolumeHeader::kChecksum, sizeof stored) ||
        !Holds(profile, 0, ReadU16(profile, VolumeHeader::kLength)))
        return Refuse(MESSAGE_CHECKSUM_ERROR);
    return CheckPassword();
}

bool CheckUpdateBlockAddress(uint32_t address)
{
    if (address == 0)
        return Refuse(MESSAGE_UPDATE_ADDRESS_ZERO);
    return address >= g_dwRomBase || Refuse(MESSAGE_UPDATE_ADDRESS_MUST_HIGHER);
}

// With -LF the file may be on another disk. The option stays set only while that disk is in.
bool FindUpdateBlockFile(const std::string& path)
{
    if (IsFileReadable(path))
        g_ArgOptions.bLoadFromOtherDisk = false;
    if (g_ArgOptions.bLoadFromOtherDisk)
        WaitAnyKey("Insert disk and press a key.");
    if (IsFileReadable(path))
        return true;
    ShowPathMessage(MESSAGE_OPEN_FILE_FAILED, path);
    return FailWith(ERROR_FILE_NOT_FOUND);
}

bool CheckUpdateBlockPiece(ByteView image)
{
    const auto& block = g_IniSettings.UpdateBlock;
    if (block.FileOffset > image.size())
        return Refuse(MESSAGE_FILE_OFFSET_IS_BIGGER);
    if (block.FlashSize == 0)
        return Refuse(MESSAGE_ZERO_FLASH_SIZE);
    if (!Holds(image, block.FileOffset, block.FlashSize))
        return Refuse(MESSAGE_FILE_OFFSET_SIZE_IS_BIGGER);
    if (image.size() % kSectorSize != 0)
        return Refuse(MESSAGE_SECTOR_SIZE_ALIGNMENT_FILE);
    return Contains(WholePart(), RangeAt(block.PhysicalAddress, block.FlashSize)) ||
           Refuse(MESSAGE_AREA_CANNOT_UPDATE);
}

void CopyWithProgress(ByteView piece, ByteSpan place)
{
    Print("\r                        File loading    0 %% ");
    for (uint64_t done = 0; done < piece.size();) {
        const ByteView step = Clip(piece, done, kMegabyte);
        WriteBytes(place, done, step);
        done += step.size();
        Print("\r                        File loading    %2d %%  ",
              static_cast<int>(done * 100 / piece.size()));
    }
    Print("\r                        File loading    100 %%\n\n");
}

bool LoadUpdateBlock(const std::string& path)
{
    const auto& block = g_IniSettings.UpdateBlock;
    if (!CheckUpdateBlockAddress(block.PhysicalAddress) || !FindUpdateBlockFile(path))
        return false;
    const auto file = ReadImageFile(path);
    const auto image = file ? GetBiosImageSize(*file) : std::nullopt;
    if (!file || !image)
        return false;
    if (!g_ArgOptions.bLoadFromOtherDisk)
        LogToFile("READ File Size: %X\n", SizeOf(*image));
    if (!CheckUpdateBlockPiece(*image))
        return false;

    // An offset counts from the start of the file; only offset 0 skips an HDR header.
    const ByteView piece =
        Clip(block.FileOffset != 0 ? *file : *image, block.FileOffset, block.FlashSize);
    const FlashRange range = RangeAt(block.PhysicalAddress, block.FlashSize);
    CopyWithProgress(piece, NewImageAt(range));
    SetLoadedRange(LoadMode::UpdateBlock, range);
    if (g_ArgOptions.bLoadFromOtherDisk)
        WaitAnyKey("Insert program disk and press a key\r");
    return true;
}

} // namespace

bool LoadOnlyProtectAreaFromFile(const std::string& path, FlashRange area)
{
    const LogScope log("LoadOnlyProtectAreaFromFile");
    WriteLog("FileName: %s\n", path.c_str());
    const auto file = ReadImageFile(path);
    const auto content = file ? GetBiosImageSize(*file) : std::nullopt;
    if (!content)
        return false;
    WriteLog("File Name: %s, File Size: 0x%X, Address: 0x%X, Size: 0x%X\n", path.c_str(),
             SizeOf(*content), static_cast<uint32_t>(area.begin), SizeOf(area));
    if (!WriteBytes(NewImageAt(area), 0, *content))
        return Refuse(MESSAGE_LARGER_PROFILE_BIN_FILE);
    SetLoadedRange(LoadMode::ProtectedArea, RangeAt(area.begin, content->size()));

    const bool isProfile =
        IsVendorId(kVendorArvo) && g_ArgOptions.dwProtectRegionType == AREA_OEM_BINARY;
    return !isProfile || CheckProfile(*content);
}

bool UpdateBlockCheckNewFile(const std::string& path)
{
    const LogScope log("UpdateBlockCheckNewFile");
    return LoadUpdateBlock(path) || FailWith(ERROR_BEFORE_FLASH);
}

uint16_t CalculateFvChecksum(ByteView volume)
{
    uint32_t sum = 0;
    const uint32_t length = ReadU16(volume, VolumeHeader::kLength);
    for (uint32_t offset = 0; offset + sizeof(uint16_t) <= length; offset += sizeof(uint16_t)) {
        if (offset != VolumeHeader::kChecksum)
            sum += ReadU16(volume, offset);
    }
    return static_cast<uint16_t>(0 - sum);
}
