// The actions that take images out of a single package.
#include "update/actions/package_export.h"

#include "CommFunc/files.h"
#include "app/config/options.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "app/report/refusal.h"
#include "lib/file.h"
#include "lib/strings.h"
#include "lib/text.h"
#include "machine/machine.h"
#include "update/image/package.h"
#include "update/image/package_format.h"

#include <algorithm>

namespace {

struct PackedImage {
    std::string name;
    ByteView data;
};

bool FailExport(LogScope& log, const std::string& reason)
{
    WaitAnyKey("-extrfd failed(" + reason + ")");
    return log.Fail(reason);
}

bool ReadPackage(HeapBlock& package, LogScope& log)
{
    File file(g_szProgramPath, "rb");
    if (!file)
        return FailExport(log, "open package failed");
    const uint32_t size = file.Size().value_or(0);
    if (size == 0)
        return FailExport(log, "get package size failed");
    if (!package.Allocate(size))
        return FailExport(log, "get memory buffer failed");
    return file.Read(package.Bytes()) || FailExport(log, "load package into buffer failed");
}

bool ListImages(ByteView package, std::vector<PackedImage>& images, LogScope& log)
{
    const TagSearch ext = FindExtPackSig(package);
    if (!ext)
        return FailExport(log, "ext_package signature not found");
    const int count =
        std::max<int>(ReadU8(package, ext->offset + PackageExtRecord::kImageCount), 1);

    for (int index = 0; index < count; ++index) {
        const TagSearch record = FindRomPackNSig(package, static_cast<uint8_t>(index));
        const auto data = record ? PackagePayload(package, record->offset) : std::nullopt;
        if (!record || !data) {
            return FailExport(log, index == 0 ? "rom signature not found"
                                              : Format("ext_rom#%02d signature not found", index));
        }
        const uint32_t name = index == 0 ? ext->offset + PackageExtRecord::kFirstImageName
                                         : record->offset + PackageRomEntry::kName;
        images.push_back({ReadText(package, name, kPackageImageNameSize), *data});
    }
    return true;
}

// The name comes from the package, and must not lead out of the folder.
bool IsPlainName(const std::string& name)
{
    return !name.empty() && name.find_first_of("\\/:") == std::string::npos &&
           name.find("..") == std::string::npos;
}

std::string Normalized(std::string text)
{
    StrToLowerUnderscore(text.data());
    return text;
}

bool IsFolderArgument(const std::string& argument)
{
    return !argument.starts_with('/') && !argument.starts_with('-');
}

} // namespace

std::string CheckExtrfdCommand(std::span<std::string> arguments)
{
    auto index = IsCommandFound(arguments, "-extrfd");
    if (!index)
        index = IsCommandFound(arguments, "/extrfd");
    if (!index)
        return "";
    g_ArgOptions.bExtractFd = true;
    arguments[*index].clear();

    std::string folder = ".\\";
    if (*index + 1 < arguments.size() && IsFolderArgument(arguments[*index + 1])) {
        const std::string given = std::exchange(arguments[*index + 1], {});
        folder = given.find(':') != std::string::npos ? given : folder + given;
    }
    folder = ToDosPath(folder);
    if (folder.ends_with('\\'))
        folder.pop_back();
    return folder;
}

std::optional<size_t> IsCommandFound(std::span<const std::string> arguments, std::string word)
{
    const auto found = std::ranges::find(arguments, Normalized(std::move(word)), Normalized);
    if (found == arguments.end())
        return std::nullopt;
    return static_cast<size_t>(found - arguments.begin());
}

bool FuncCommand_extrfd(const std::string& folder)
{
    LogScope log("FuncCommand_extrfd");
    if (!IsSinglePackageMode())
        return Refuse(MESSAGE_INVALID_PACKAGE);
    if (!MachineMakeDirectory(folder.c_str())) {
        FailExport(log, "mkdir failed");
        return log.Fail("mkdir fail");
    }
    HeapBlock package;
    std::vector<PackedImage> images;
    if (!ReadPackage(package, log) || !ListImages(package.Bytes(), images, log))
        return false;

    if (!std::ranges::all_of(images, IsPlainName, &PackedImage::name)) {
        ShowMessage(MESSAGE_INVALID_PACKAGE);
        return FailExport(log, "create rom file failed");
    }
    for (const PackedImage& image : images) {
        const SaveResult result = SaveFileWithResult(folder + '\\' + image.name, image.data);
        if (result != SaveResult::Saved) {
            return FailExport(log, result == SaveResult::NotCreated ? "create rom file failed"
                                                                    : "write rom file failed");
        }
    }
    return true;
}

bool ExportSinglePkg1stPackedBiosFd()
{
    LogScope log("ExportSinglePkg1stPackedBiosFd");
    HeapBlock package;
    return ReadPackage(package, log);
}

bool SaveHdrFile()
{
    LogScope log("SaveHdrFile");
    HeapBlock package;
    if (!ReadFileReportErrors(g_szProgramPath, package))
        return log.Fail("File open failed");
    const TagSearch record = FindRomPackSig(package.Bytes());
    const auto payload = record ? PackagePayload(package.Bytes(), record->offset) : std::nullopt;
    if (!payload) {
        ShowMessage(MESSAGE_INVALID_PACKAGE);
        return log.Fail("ROM signature not found");
    }

    // A dot in the name of a folder starts no extension.
    const size_t dot = g_szProgramPath.find_last_of(".\\");
    const bool hasExtension = dot != std::string::npos && dot != 0 && g_szProgramPath[dot] == '.';
    const std::string path =
        (hasExtension ? g_szProgramPath.substr(0, dot) : g_szProgramPath) + ".hdr";
    return SaveFile(path, *payload) || log.Fail("File save failed");
}
