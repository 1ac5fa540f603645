// The wire records that the wrappers share with the library's own firmware routines.
#pragma once

#include "lib/bytes.h"

#include <array>

// 10h: the request at the start of the buffer.

namespace ToolVersionRecord {
inline constexpr std::string_view kTag = "$VER";
inline constexpr uint32_t kRevision = 4;
inline constexpr uint32_t kToolVersion = 5;
inline constexpr uint32_t kInterfaceTag = 9;
inline constexpr uint32_t kInterfaceVersion = 15;
inline constexpr uint32_t kEndMark = 18;
inline constexpr uint32_t kSize = 19;
inline constexpr uint8_t kCurrentRevision = 1;
// What the tool tells the firmware of the interface it speaks.
inline constexpr std::string_view kInterfaceName = "$KOVRA";
inline constexpr std::string_view kInterfaceVersionText = "204";
inline constexpr uint8_t kEndMarkValue = 0xFF;
} // namespace ToolVersionRecord

void BuildToolVersionRecord(ByteSpan destination);
// The same record, from a caller that has no tool version to name.
void BuildLibraryVersionRecord(ByteSpan destination);

// 11h

inline constexpr uint32_t kPlatformInfoRecordSize = 320;

// 13h

namespace FlashPartInfo {
inline constexpr uint32_t kSizeCode = 0;
inline constexpr uint32_t kExplicitSize = 0x44;
inline constexpr uint32_t kSize = 72;
inline constexpr uint8_t kExplicitSizeCode = 0xFF;
} // namespace FlashPartInfo

struct FlashBlockRun {
    uint32_t blockSize; // in bytes, never 0
    uint32_t count;

    bool operator==(const FlashBlockRun&) const = default;
};

using FlashBlockMap = std::vector<FlashBlockRun>;

// The runs up to a size of 0 or FFFFh, or to the end of the data.
FlashBlockMap ParseBlockMap(ByteView data);

// 16h

enum CompleteAction : uint8_t { COMPLETE_NO_ACTION, COMPLETE_POWER_OFF, COMPLETE_RESTART };

using FlashCompleteRecord = std::array<uint8_t, 13>;

FlashCompleteRecord BuildFlashCompleteRecord(uint8_t mode);

// 1Eh

struct WholeRomMapEntry {
    uint8_t type;
    uint32_t start;
    uint32_t size;
    uint32_t attribute;

    bool operator==(const WholeRomMapEntry&) const = default;
};

inline constexpr uint32_t kWholeRomRegionSize = 13;

// The records up to type FFh, or as many as the data holds whole.
std::vector<WholeRomMapEntry> ParseWholeRomRegions(ByteView data);

// 1Fh

enum StageNotice : uint32_t {
    NOTICE_END = 0,
    NOTICE_BEGIN = 1,
    NOTICE_ROM_READ = 2,
    NOTICE_ROM_WRITE = 3,
    NOTICE_EC_WRITE = 4,
    NOTICE_BEFORE_CONFIRM = 7,
    NOTICE_CONFIRMED = 8,
};
