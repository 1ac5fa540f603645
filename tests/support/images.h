// Builders of every file format that the tool reads. They share no code with the tool.
#pragma once

#include "support/data.h"

#include <array>
#include <optional>

namespace support {

// The physical address of an offset in a flash part of the given size.
constexpr uint32_t FlashAddress(size_t partSize, size_t offset)
{
    return static_cast<uint32_t>(offset - partSize);
}

// Plain ROM images

struct AreaSpec {
    uint8_t type;
    uint32_t address; // physical
    uint32_t size;
    uint8_t attribute = 0;
};

constexpr uint8_t kMovableAreaType = 0xFE;

// "$KOVRA" and its entries: a version table's protected areas, or an image's private regions.
Bytes MakeAreaTable(const std::vector<AreaSpec>& areas);

// Three numbers of two decimal digits each.
using Stamp = std::array<uint8_t, 3>;

// What a version table holds besides model and version. Empty items are left out.
struct VersionItems {
    Stamp buildDate{24, 3, 15};
    Stamp buildTime{12, 34, 56};
    std::string ccbVersion = "05.00";
    std::vector<AreaSpec> areas;
    std::optional<uint16_t> compiler;
    std::string models; // these three are comma-separated lists
    std::string versions;
    std::string ccbVersions;
    std::optional<Stamp> releaseDate;
    std::string label;
};

Bytes MakeVersionTable(std::string_view model, std::string_view version,
                       const VersionItems& items = {});

struct RomSpec {
    std::string model = "SAMPLE";
    std::string version = "1.00";
    size_t size = 256_KB;
    // By default taken from the version, so that two versions differ in every block.
    std::optional<uint32_t> seed;
    // By default the start of the last 64 KB block but one.
    std::optional<size_t> tableOffset;
    VersionItems items;
};

// Pseudo-random bytes with a version table.
Bytes MakeRom(const RomSpec& spec = {});

struct SmbiosRecordSpec {
    uint8_t type;
    Bytes data;
    bool preserve = true;
};

Bytes MakeSmbiosRecord(const SmbiosRecordSpec& record);
// Tag, records and end mark, to be patched into a ROM at a multiple of 4.
Bytes MakeSmbiosArea(const std::vector<SmbiosRecordSpec>& records);

// Secure images

struct SecureSpec {
    Bytes bios; // its section is there even when empty; the others are left out then
    Bytes me;
    Bytes ec;
    std::string ini;
    std::string driver = "DRV1.0";
    bool marked = true;
};

Bytes MakeSecureSection(std::string_view tag, const Bytes& data);
Bytes MakeSecureImage(const SecureSpec& spec);

// HDR images. The tool takes a payload that is a multiple of 512 KB.

struct HdrSpec {
    uint8_t headerSize = 0x20;
    uint16_t bisSize = 0; // 0: no "$BIS" block
    Bytes extra;          // behind the two CRCs
};

// CRC-32 without the final inversion.
uint32_t JamCrc(const Bytes& bytes);
Bytes MakeHdrImage(const Bytes& payload, const HdrSpec& spec = {});

// PFAT images

struct PfatSpec {
    uint32_t dataSize = 64_KB; // the BIOS must be a multiple of it
    uint32_t scriptSize = 32;
    uint32_t certificateSize = 48;
};

Bytes MakePfatImage(const Bytes& bios, const PfatSpec& spec = {});
// What the firmware is to receive of that image: script, data and certificate of each block.
Bytes MakePfatBlocks(const Bytes& bios, const PfatSpec& spec = {});

// Single packages

struct PackedImage {
    std::string name;
    Bytes data;
};

struct PackageSpec {
    std::vector<PackedImage> images;
    std::string command;
    std::string allowedArguments;
    std::optional<std::string> ini;
    std::optional<std::string> messages;
    bool withImageList = true; // the "$EXT_PACK" record
};

Bytes MakePackage(Bytes program, const PackageSpec& spec);

} // namespace support
