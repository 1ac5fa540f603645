// The secure (signed) image.
#include "update/image/secure_image.h"

#include "app/report/log.h"
#include "app/report/messages.h"
#include "update/image/image_flags.h"
#include "update/image/tags.h"

#include <array>

namespace {

constexpr std::array<uint8_t, 20> kSecureSignature = {'$',  'Q',  'T',  'B',  0x33, 0x38, 0xA1,
                                                      0xDD, 0x42, 0xC3, 0xAE, 0x4E, 0xB5, 0xC9,
                                                      0xC2, 0xD7, 0xD6, 0x13, 0xDB, 0xB8};

namespace Section {
constexpr uint32_t kDataSize = 20;
constexpr uint32_t kData = 24;
} // namespace Section

constexpr uint32_t kMaxDriverName = 15;

std::string g_szEfiDriverName;

bool HasSectionData(ByteView image, std::string_view tag)
{
    const auto section = FindSecureSection(image, tag);
    return section && section->size != 0;
}

} // namespace

std::optional<SecureSection> FindSecureSection(ByteView image, std::string_view tag)
{
    const TagSearch match = SearchDataForward(image, AsBytes(tag));
    if (!match)
        return std::nullopt;
    const ByteView section = Clip(image, match->offset);
    const uint32_t size = ReadU32(section, Section::kDataSize);
    return SecureSection{size, Slice(section, Section::kData, size)};
}

bool HasSecureSignature(ByteView image)
{
    return SearchDataForward(image, kSecureSignature).has_value();
}

bool CheckSecureSections(ByteView image)
{
    for (const std::string_view tag :
         {kIniSectionTag, kBiosSectionTag, kEcSectionTag, kMeSectionTag}) {
        const auto section = FindSecureSection(image, tag);
        if (section && !section->data) {
            ShowMessage(MESSAGE_SIZE_DOES_NOT_MATCH, " (%s)", std::string(tag).c_str());
            return false;
        }
    }
    return true;
}

std::optional<std::string> GetEfiDriverName(ByteView image)
{
    const TagSearch tag = FindEfiDrvSig(image);
    if (!tag)
        return std::nullopt;
    return ReadText(image, tag->end, kMaxDriverName);
}

std::string CopyEfiDriverName()
{
    return g_szEfiDriverName;
}

bool CheckSecureImage(ByteView image)
{
    LogScope log("CheckSecureImage");
    const auto driverName = GetEfiDriverName(image);
    g_ImageFlags.efiDriverTag = driverName.has_value();
    g_szEfiDriverName = driverName.value_or("");
    SetEcImageInSecureImage(HasSectionData(image, kEcSectionTag));

    g_ImageFlags.secureImage = HasSecureSignature(image);
    if (!IsSecureImage())
        return log.Fail(" (Signature not found)");

    const auto bios = FindSecureSection(image, kBiosSectionTag);
    g_ImageFlags.meOnly = bios && bios->size == 0 && HasSectionData(image, kMeSectionTag);
    return true;
}

std::optional<std::string> SearchSecureIniImage(ByteView image)
{
    const auto section = FindSecureSection(image, kIniSectionTag);
    if (!section || !section->data)
        return std::nullopt;
    return std::string(AsText(*section->data));
}
