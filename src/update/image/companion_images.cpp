// The images that are written after the BIOS.
#include "update/image/companion_images.h"

#include "CommFunc/files.h"
#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/report/messages.h"
#include "lib/file.h"
#include "update/image/image_flags.h"
#include "update/image/secure_image.h"

ByteVector g_EcImage;
HeapBlock g_SpecialImage;

namespace {

constexpr size_t kEcPageSize = 128;
constexpr uint8_t kEcPadding = 0xFF;

bool IsEmptyFile(const std::string& path)
{
    File file(path, "rb");
    return file && file.Size() == 0U;
}

} // namespace

bool SetEcImage(ByteView data)
{
    if (data.empty() || data.size() > kMaxEcImageSize) {
        ShowMessage(data.empty() ? MESSAGE_MAY_NOT_HAVE_EC : MESSAGE_EC_SIZE_IS_LARGER);
        return false;
    }
    g_EcImage.assign((data.size() + kEcPageSize - 1) / kEcPageSize * kEcPageSize, kEcPadding);
    return WriteBytes(g_EcImage, 0, data);
}

bool LoadEcFile(const std::string& path)
{
    HeapBlock file;
    if (!IsEmptyFile(path) && !ReadFileReportErrors(path, file))
        return false;
    return HasSecureSignature(file.Bytes()) ? LoadEcSection(file.Bytes())
                                            : SetEcImage(file.Bytes());
}

bool LoadEcSection(ByteView secureImage)
{
    if (!CheckSecureSections(secureImage))
        return false;
    const auto section = FindSecureSection(secureImage, kEcSectionTag);
    return SetEcImage(section && section->data ? *section->data : ByteView{});
}

bool LoadSpecialAreaFile()
{
    return ReadFileReportErrors(g_ArgOptions.szFilePath, g_SpecialImage);
}

ByteVector EcBlockAt(uint32_t offset, uint32_t size)
{
    ByteVector block(size, kEcPadding);
    WriteBytes(block, 0, Clip(g_EcImage, offset, size));
    return block;
}

bool IsEcUpdateRequested()
{
    return g_IniSettings.UpdateEC.Flag != 0 && g_IniSettings.UpdateEC.BIOS_Only == 0;
}

bool IsEcUpdateDue()
{
    return IsEcUpdateRequested() || (IsEcImageInSecureImage() && !IsSecureUpdateReady());
}

bool IsSpecialAreaUpdateDue()
{
    return g_ArgOptions.bSpecialArea && !g_ArgOptions.bSpecialAreaState;
}
