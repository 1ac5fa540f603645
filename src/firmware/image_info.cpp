// What the library can tell about an image.
#include "firmware/image_info.h"

#include "firmware/rom.h"
#include "lib/runtime.h"
#include "lib/text.h"
#include "platform/signature.h"

namespace {

// The version table's tag, with the first character of the date field behind it.
constexpr std::string_view kVersionTableTag = "$BVDT$";
constexpr uint32_t kVersionTableAlignment = 16;
constexpr uint32_t kVersionTextOffset = 14;

namespace PeFile {
constexpr std::string_view kDosTag = "MZ";
constexpr uint32_t kHeaderPointer = 60;
constexpr uint32_t kHeaderSize = 248;
constexpr uint32_t kSignature = 0x4550;
} // namespace PeFile

} // namespace

std::optional<std::string> GetBiosVersionFromBvdt(ByteView image)
{
    HeapBlock rom;
    if (image.empty() && ReadWholeRom(rom) == LIB_SUCCESS)
        image = rom.Bytes();
    const std::optional<uint32_t> table =
        FindSignature(image, AsBytes(kVersionTableTag), kVersionTableAlignment, true);
    if (!table || !Holds(image, *table, kVersionTextOffset + 1))
        return std::nullopt;
    return ReadText(image, *table + kVersionTextOffset);
}

void WriteConfigAndBiosVersion(std::FILE* stream, ByteView image, uint8_t configId,
                               std::string_view configName)
{
    const std::optional<std::string> version = GetBiosVersionFromBvdt(image);
    if (!version)
        LibPrintf("Read Memory data failed!\nCan't write BIOS Version fo File!\n");
    const std::string id = configId != kNoConfigId ? Format("%x", unsigned{configId}) : "";
    const std::string lines =
        Format(" - Config Name ID: [%s] \n"
               " - Config ID: [%s](In hex)\n"
               " - BIOS Version(From BVDT): \"%s\"\n\n",
               std::string(configName).c_str(), id.c_str(), version.value_or("").c_str());
    LibFwrite(lines.data(), 1, lines.size(), stream);
}

int CheckPeImage(ByteView image)
{
    if (image.data() == nullptr)
        return LIB_NULL_ARGUMENT;
    if (image.empty())
        return LIB_BAD_ARGUMENT;
    if (!HasTag(image, 0, PeFile::kDosTag))
        return LIB_FAILURE;
    // An image too short for the pointer reads 0 there, and is too short for that header as well.
    const uint32_t header = ReadU32(image, PeFile::kHeaderPointer);
    if (!Holds(image, header, PeFile::kHeaderSize))
        return LIB_BAD_EXTENT;
    return ReadU32(image, header) == PeFile::kSignature ? LIB_SUCCESS : LIB_FAILURE;
}
