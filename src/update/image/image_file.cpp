// The image file of the run.
#include "update/image/image_file.h"

#include "CommFunc/files.h"
#include "app/config/options.h"
#include "app/report/messages.h"
#include "update/flash/image_buffers.h"
#include "update/image/hdr_image.h"
#include "update/image/secure_image.h"

HeapBlock g_pbyImageFile;
BiosData g_NewBiosData;

namespace {

std::optional<std::string> g_LoadedPath;

std::optional<BiosData> UnwrapPfat(ByteView body)
{
    const auto dataSize = GetPfatDataSize(body);
    if (!dataSize)
        return BiosData{body, std::nullopt};

    std::optional<PfatImage> layout;
    const bool pfat = IsPfatImage(body, layout);
    const auto data = Slice(body, 0, *dataSize);
    if (!data || data->empty() || (pfat && !layout)) {
        ShowMessage(MESSAGE_INVALID_PFAT_IMAGE);
        return std::nullopt;
    }
    return BiosData{*data, layout};
}

} // namespace

std::optional<ByteView> ReadImageFile(const std::string& path)
{
    if (!IsSinglePackageMode() && g_LoadedPath != path) {
        FreeImageFile();
        if (!ReadFileReportErrors(path, g_pbyImageFile))
            return std::nullopt;
        g_LoadedPath = path;
    }
    return g_pbyImageFile.Bytes();
}

ByteView StoredImage()
{
    return IsSinglePackageMode() ? g_pbyPackageImage.Bytes() : g_pbyImageFile.Bytes();
}

HeapBlock TakeImageFile()
{
    g_LoadedPath.reset();
    return std::move(g_pbyImageFile);
}

void FreeImageFile()
{
    g_NewBiosData = {};
    TakeImageFile().Free();
}

std::optional<ByteView> GetBiosImageSize(ByteView image)
{
    const auto body = StartsWithHdrHeader(image) ? ParseHdrBiosHeader(image) : image;
    if (!body)
        ShowMessage(MESSAGE_SIZE_DOES_NOT_MATCH, " (RBU image)");
    return body;
}

std::optional<BiosData> LocateBiosData(ByteView image)
{
    if (const auto section = FindSecureSection(image, kBiosSectionTag)) {
        if (section->data)
            return BiosData{*section->data, std::nullopt};
        ShowMessage(MESSAGE_SIZE_DOES_NOT_MATCH, " (%s)", std::string(kBiosSectionTag).c_str());
        return std::nullopt;
    }
    const auto body = GetBiosImageSize(image);
    return body ? UnwrapPfat(*body) : std::nullopt;
}
