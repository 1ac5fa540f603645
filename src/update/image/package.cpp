// The single package.
#include "update/image/package.h"

#include "CommFunc/files.h"
#include "app/config/ini_text.h"
#include "app/config/option_parser.h"
#include "app/config/options.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "app/report/refusal.h"
#include "lib/file.h"
#include "lib/text.h"
#include "update/flash/image_buffers.h"
#include "update/image/image_file.h"
#include "update/image/package_format.h"

#include <algorithm>
#include <map>

std::string g_szProgramPath;

namespace {

// The message of a failed allocation carries a number that tells the places apart.
constexpr int kAllocSiteImage = 647;

std::map<uint8_t, std::optional<uint32_t>> g_PackageSearches;

uint32_t RawOffset(const TagSearch& search)
{
    return search ? search->offset : UINT32_MAX;
}

bool AllocateImage(HeapBlock& block, size_t size)
{
    if (block.Allocate(size))
        return true;
    ShowMessage(MESSAGE_ALLOC_MEM_FAILED, " (%d)", kAllocSiteImage);
    return false;
}

bool SetImageFile(ByteView image)
{
    return AllocateImage(g_pbyImageFile, image.size()) &&
           WriteBytes(g_pbyImageFile.Bytes(), 0, image);
}

bool TakeFirstImage(ByteView package, const PackageRecords& records)
{
    const auto image = PackagePayload(package, records.rom->offset);
    if (!image || !Holds(package, records.rom->offset, PackageHeader::kSize))
        return Refuse(MESSAGE_INVALID_PACKAGE);
    const bool hasImages =
        !records.ext || ReadU8(package, records.ext->offset + PackageExtRecord::kImageCount) != 0;
    return !hasImages || SetImageFile(*image);
}

bool CheckArguments(std::span<const std::string> arguments, ByteView header)
{
    const auto rejected =
        ChkPkgFilterArg(arguments, ReadText(header, PackageHeader::kAllowedArguments,
                                            PackageHeader::kAllowedArgumentsSize));
    if (!rejected)
        return true;
    ShowToolBanner();
    ShowMessage(MESSAGE_INVALID_COMMAND, " (%s)", MaskPasswordInToken(*rejected).c_str());
    return false;
}

// The chunks overlap, so that a tag cannot fall between two of them.
std::optional<uint32_t> SearchFile(File& file, uint8_t index)
{
    const uint32_t size = file.Size().value_or(0);
    const ByteSpan work = g_pbyPackageWork.Bytes();
    for (uint32_t start = 0; size - start >= kPackageTagSize;) {
        const ByteSpan chunk = work.first(std::min(SizeOf(work), size - start));
        if (chunk.size() < kPackageTagSize || !file.Seek(start) || !file.Read(chunk))
            break;
        const TagSearch match =
            index == kPackageExtIndex ? FindExtPackSig(chunk) : FindRomPackNSig(chunk, index);
        if (match)
            return start + match->offset;
        start += SizeOf(chunk) - (kPackageTagSize - 1);
    }
    return std::nullopt;
}

struct FileRecord {
    uint32_t offset;
    ByteVector bytes;
};

std::optional<FileRecord> ReadRecord(File& file, uint8_t index, uint32_t size)
{
    const auto offset = FindPackSignatureInFile(g_szProgramPath, index);
    ByteVector bytes(size);
    if (!offset || !file.Seek(*offset) || !file.Read(bytes))
        return std::nullopt;
    return FileRecord{*offset, bytes};
}

std::optional<FileRecord> SelectImageRecord(File& file, std::string_view wantedName)
{
    const auto ext = ReadRecord(file, kPackageExtIndex, PackageExtRecord::kSize);
    const uint8_t count = ext ? ReadU8(ext->bytes, PackageExtRecord::kImageCount) : 1;
    if (count == 1 || ReadText(ext->bytes, PackageExtRecord::kFirstImageName,
                               kPackageImageNameSize) == wantedName)
        return ReadRecord(file, 0, PackageHeader::kSize);

    for (uint8_t index = 1; index < count && index <= kLastPackageImage; ++index) {
        auto entry = ReadRecord(file, index, PackageRomEntry::kSize);
        if (entry &&
            ReadText(entry->bytes, PackageRomEntry::kName, kPackageImageNameSize) == wantedName)
            return entry;
    }
    return std::nullopt;
}

bool ReadStoredImage(File& file, const FileRecord& record)
{
    const uint64_t start =
        uint64_t{record.offset} + ReadU32(record.bytes, PackageTextRecord::kPayloadOffset);
    const uint32_t size = ReadU32(record.bytes, PackageTextRecord::kPayloadSize);
    if (size == 0 || start + size > file.Size().value_or(0))
        return Refuse(MESSAGE_INVALID_PACKAGE);
    return AllocateImage(g_pbyPackageImage, size) && file.Seek(static_cast<uint32_t>(start)) &&
           file.Read(g_pbyPackageImage.Bytes());
}

} // namespace

bool SinglePackageCheckAndGetIni(std::span<const std::string> arguments, std::string& command)
{
    HeapBlock file;
    if (!ReadFileReportErrors(g_szProgramPath, file)) {
        ShowToolBanner();
        return false;
    }
    WriteLog("Single package is: %s\n", g_szProgramPath.c_str());
    const ByteView package = file.Bytes();
    const PackageRecords records = CheckSinglePackage(package);
    SetSinglePackageMode(records.rom.has_value());
    if (!records.rom)
        return true;
    if (!TakeFirstImage(package, records))
        return false;

    const ByteView header = Clip(package, records.rom->offset, PackageHeader::kSize);
    command = ReadText(header, PackageHeader::kCommand, PackageHeader::kCommandSize);
    Print("Option : %s\n", MaskPasswords(command).c_str());
    WriteLog("Single package command=%s\n", MaskPasswords(command).c_str());
    if (!CheckArguments(arguments, header))
        return false;

    LoadSinglePkgIni(package, records.ini, g_pbyIniText);
    LoadSinglePkgIni(package, records.messages, g_pbyMsgText);
    return true;
}

PackageRecords CheckSinglePackage(ByteView file)
{
    const PackageRecords records{FindExtPackSig(file), FindRomPackSig(file), FindIniPackSig(file),
                                 FindMsgPackSig(file)};
    WriteLog("IsSinglePkg=%d, RomFileExist=%d, dwExtSignPos=0x%x, dwRomSignPos=0x%x, "
             "dwIniSignPos=0x%x\n",
             records.rom.has_value(), records.ext.has_value(), RawOffset(records.ext),
             RawOffset(records.rom), RawOffset(records.ini));
    return records;
}

void LoadSinglePkgIni(ByteView package, const TagSearch& record, std::string& text)
{
    const auto payload = record ? PackagePayload(package, record->offset) : std::nullopt;
    if (!payload)
        return;
    ByteVector restored(payload->begin(), payload->end());
    RotateBytesRight(restored);
    text = AsText(restored);
}

std::optional<std::string> ChkPkgFilterArg(std::span<const std::string> arguments,
                                           std::string_view allowed)
{
    const std::string words = "  " + ToLowerCopy(allowed) + "  ";
    for (const std::string& argument : arguments.subspan(1)) {
        if (!argument.empty() && words.find(' ' + ToLowerCopy(argument) + ' ') == std::string::npos)
            return argument;
    }
    return std::nullopt;
}

std::optional<uint32_t> FindPackSignatureInFile(const std::string& path, uint8_t index)
{
    if (!g_PackageSearches.contains(index)) {
        File file(path, "rb");
        if (!file || index > kPackageExtIndex)
            return std::nullopt;
        g_PackageSearches[index] = SearchFile(file, index);
    }
    return g_PackageSearches[index];
}

bool PrepareSinglePackageImage(std::string_view wantedName)
{
    LogScope log("PrepareSinglePackageImage");
    File file(g_szProgramPath, "rb");
    if (!file) {
        ShowPathMessage(MESSAGE_OPEN_FILE_FAILED, g_szProgramPath);
        return log.Fail("File open fail");
    }
    const auto record = SelectImageRecord(file, wantedName);
    if (!record || !ReadStoredImage(file, *record))
        return false;
    const auto image = GetBiosImageSize(g_pbyPackageImage.Bytes());
    return image && (SetImageFile(*image) || log.Fail("Allocate memory failed"));
}

void ClearPackageSearches()
{
    g_PackageSearches.clear();
}
