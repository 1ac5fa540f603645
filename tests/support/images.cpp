// Builders of ROM, secure, HDR and PFAT images and of single packages.
#include "support/images.h"

#include <numeric>
#include <stdexcept>

namespace support {
namespace {

Bytes Bcd(const Stamp& stamp)
{
    Bytes bytes;
    for (const uint8_t number : stamp)
        bytes.push_back(number / 10 * 16 + number % 10);
    return bytes;
}

Bytes Marked(const Bytes& field)
{
    return Concat({TextBytes("$"), field});
}

Bytes TextItem(std::string_view tag, std::string_view text)
{
    return text.empty() ? Bytes() : Concat({TextBytes(tag), FieldBytes(text, text.size() + 1)});
}

struct PfatParts {
    uint32_t count;
    Bytes scripts;
    Bytes certificates;
};

PfatParts MakePfatParts(const Bytes& bios, const PfatSpec& spec)
{
    if (spec.dataSize == 0 || bios.size() % spec.dataSize != 0)
        throw std::invalid_argument("a PFAT image holds whole blocks");
    const auto count = static_cast<uint32_t>(bios.size() / spec.dataSize);
    return {count, RandomBytes(count * spec.scriptSize, 's'),
            RandomBytes(count * spec.certificateSize, 'c')};
}

// Tag, payload offset, payload size, the record's other fields, and the payload right behind.
Bytes PackageRecord(std::string_view tag, const Bytes& fields, const Bytes& payload)
{
    const size_t recordSize = tag.size() + 2 * sizeof(uint32_t) + fields.size();
    return Concat({TextBytes(tag), Le32(recordSize), Le32(payload.size()), fields, payload});
}

Bytes PackageText(std::string_view tag, const std::optional<std::string>& text)
{
    if (!text)
        return {};
    Bytes rotated = TextBytes(*text);
    for (uint8_t& byte : rotated)
        byte = byte << 1 | byte >> 7;
    return PackageRecord(tag, {}, rotated);
}

} // namespace

Bytes MakeAreaTable(const std::vector<AreaSpec>& areas)
{
    Bytes table = TextBytes("$KOVRA");
    for (const AreaSpec& area : areas)
        Extend(table, Concat({{area.type}, Le32(area.address), Le32(area.size), {area.attribute}}));
    return Concat({table, FieldBytes("\xFF", 10)});
}

Bytes MakeVersionTable(std::string_view model, std::string_view version, const VersionItems& items)
{
    return Concat({
        TextBytes("$BVDT"),
        Marked(Bcd(items.buildDate)),
        Marked(Bcd(items.buildTime)),
        Marked(FieldBytes(version, 24)),
        Marked(FieldBytes(model, 25)),
        Marked(FieldBytes(items.ccbVersion, 26)),
        items.areas.empty() ? Bytes() : MakeAreaTable(items.areas),
        items.compiler ? Concat({TextBytes("$_MSC_VER="), Le16(*items.compiler)}) : Bytes(),
        TextItem("$VEREX", items.versions),
        TextItem("$PRODEX", items.models),
        TextItem("$CCBVEX", items.ccbVersions),
        items.releaseDate ? Concat({TextBytes("$RDATE"), Bcd(*items.releaseDate)}) : Bytes(),
        TextItem("$OPLABEL=", items.label),
        TextBytes("$ENDOFBVDT"),
    });
}

Bytes MakeRom(const RomSpec& spec)
{
    const uint32_t seed = spec.seed.value_or(JamCrc(TextBytes(spec.version)));
    const size_t offset = spec.tableOffset.value_or(spec.size > 128_KB ? spec.size - 128_KB : 0);
    return Patched(RandomBytes(spec.size, seed), offset,
                   MakeVersionTable(spec.model, spec.version, spec.items));
}

Bytes MakeSmbiosRecord(const SmbiosRecordSpec& record)
{
    constexpr size_t kHeadSize = 5;
    const uint8_t mark = record.preserve ? 0xFF : 0;
    return Concat({{record.type, 0, mark}, Le16(kHeadSize + record.data.size()), record.data});
}

Bytes MakeSmbiosArea(const std::vector<SmbiosRecordSpec>& records)
{
    Bytes area = TextBytes("$DMI");
    for (const SmbiosRecordSpec& record : records)
        Extend(area, MakeSmbiosRecord(record));
    area.push_back(0xFF);
    return area;
}

Bytes MakeSecureSection(std::string_view tag, const Bytes& data)
{
    return Concat({TextBytes(tag), Le32(0), Le32(data.size()), data});
}

Bytes MakeSecureImage(const SecureSpec& spec)
{
    constexpr std::string_view kMark =
        "$QTB\x33\x38\xA1\xDD\x42\xC3\xAE\x4E\xB5\xC9\xC2\xD7\xD6\x13\xDB\xB8";
    const auto unlessEmpty = [](std::string_view tag, const Bytes& data) {
        return data.empty() ? Bytes() : MakeSecureSection(tag, data);
    };
    return Concat({
        FieldBytes("MZ", 64),
        TextItem("I#EFI#DRV_", spec.driver),
        TextBytes(spec.marked ? kMark : ""),
        unlessEmpty("$_ZORUPD_INI_IMG", TextBytes(spec.ini)),
        MakeSecureSection("$_ZORUPD_BIOSIMG", spec.bios),
        unlessEmpty("$_ZORUPD_EC_IMG_", spec.ec),
        unlessEmpty("$_ZORUPD_ME_IMG_", spec.me),
    });
}

uint32_t JamCrc(const Bytes& bytes)
{
    uint32_t crc = 0xFFFFFFFF;
    for (const uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc >> 1 ^ (crc & 1 ? 0xEDB88320 : 0);
    }
    return crc;
}

Bytes MakeHdrImage(const Bytes& payload, const HdrSpec& spec)
{
    constexpr size_t kLengthOffset = 4;
    const Bytes header =
        Patched(FieldBytes("$RBU", spec.headerSize), kLengthOffset, {spec.headerSize});
    Bytes body;
    if (spec.bisSize != 0)
        body = Patched(FieldBytes("$BIS", spec.bisSize), kLengthOffset, Le16(spec.bisSize));
    Extend(body, payload);
    const Bytes covered = Concat({header, body, Le32(JamCrc(body))});
    return Concat({covered, Le32(JamCrc(covered)), spec.extra});
}

Bytes MakePfatImage(const Bytes& bios, const PfatSpec& spec)
{
    constexpr size_t kChecksumOffset = 0x14;
    const PfatParts parts = MakePfatParts(bios, spec);
    Bytes image = Concat({bios, FieldBytes("$PFATHDR", 12), Le32(parts.count),
                          Le32(spec.scriptSize), Le32(spec.dataSize), Bytes(8), parts.scripts});
    const size_t certificateRecord = image.size();
    Extend(image, Concat({FieldBytes("$PFATCER", 16), Le32(spec.certificateSize), Bytes(12),
                          parts.certificates}));
    Patch(image, certificateRecord + kChecksumOffset,
          Le32(std::accumulate(image.begin(), image.end(), uint32_t{0})));
    return image;
}

Bytes MakePfatBlocks(const Bytes& bios, const PfatSpec& spec)
{
    const PfatParts parts = MakePfatParts(bios, spec);
    Bytes blocks;
    for (size_t i = 0; i < parts.count; ++i) {
        Extend(blocks, Cut(parts.scripts, i * spec.scriptSize, spec.scriptSize));
        Extend(blocks, Cut(bios, i * spec.dataSize, spec.dataSize));
        Extend(blocks, Cut(parts.certificates, i * spec.certificateSize, spec.certificateSize));
    }
    return blocks;
}

Bytes MakePackage(Bytes program, const PackageSpec& spec)
{
    constexpr size_t kNameSize = 32;
    const PackedImage none;
    const PackedImage& first = spec.images.empty() ? none : spec.images.front();
    if (spec.withImageList)
        Extend(program, Concat({TextBytes("$EXT_PACK"),
                                Le32(0),
                                {static_cast<uint8_t>(spec.images.size())},
                                FieldBytes(first.name, kNameSize)}));
    const Bytes texts =
        Concat({FieldBytes(spec.command, 49), FieldBytes(spec.allowedArguments, 256)});
    Extend(program, PackageRecord("$ROM_PACK", texts, first.data));
    for (size_t i = 1; i < spec.images.size(); ++i) {
        const std::string tag = "$ROM_P" + std::to_string(i / 10) + std::to_string(i % 10) + '_';
        Extend(program,
               PackageRecord(tag, FieldBytes(spec.images[i].name, kNameSize), spec.images[i].data));
    }
    Extend(program, PackageText("$INI_PACK", spec.ini));
    Extend(program, PackageText("$MSG_PACK", spec.messages));
    return program;
}

} // namespace support
