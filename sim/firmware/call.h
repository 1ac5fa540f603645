// One firmware call as its handler sees it, and the handlers of all the function families.
#pragma once

#include "sim/pc.h"

namespace sim {

enum class Status : uint8_t {
    Success = 0x00,
    Prohibited = 0x01,
    BufferTooSmall = 0x02,
    NotFound = 0x10,
    BadFormat = 0x11,
    BadChecksum = 0x12,
    BadRevision = 0x13,
    VariableAccess = 0x14,
    Pending = 0x20,
    UnknownRomMap = 0x22,
    UnknownPart = 0x23,
    ReadFailed = 0x24,
    WriteFailed = 0x25,
    Skipped = 0x29,
    Locked = 0x2A,
    NotSupported = 0xEF,
};

// Images and other data travel in pieces of this size.
constexpr uint32_t kPieceSize = 64 * kKiB;
constexpr uint8_t kEndMark = 0xFF;
constexpr uint8_t kNoSizeCode = 0xFF;
// The action of a block that others follow.
constexpr uint8_t kMoreBlocks = 0xEF;

struct Call {
    Pc& pc;
    const Board& board;
    FirmwareState& state;
    CpuRegisters& regs;
    TraceFields fields;
    std::optional<Ending> ending;

    uint8_t Al() const { return static_cast<uint8_t>(regs.eax); }
    uint8_t Ah() const { return static_cast<uint8_t>(regs.eax >> 8); }
    uint8_t Cl() const { return static_cast<uint8_t>(regs.ecx); }
    uint8_t Ch() const { return static_cast<uint8_t>(regs.ecx >> 8); }
    void SetAl(uint8_t value) { regs.eax = (regs.eax & ~0x00FFu) | value; }
    void SetAh(uint8_t value) { regs.eax = (regs.eax & ~0xFF00u) | value << 8; }
    void SetCl(uint8_t value) { regs.ecx = (regs.ecx & ~0x00FFu) | value; }
    void SetCh(uint8_t value) { regs.ecx = (regs.ecx & ~0xFF00u) | value << 8; }

    // Real firmware would overrun a buffer that is too small. This one knows the caller's blocks
    // of conventional memory and touches nothing outside of them.

    // From an address to the end of its block; empty when the caller does not own the address.
    Buffer Slot(uint32_t address) const { return pc.dpmi.ConventionalFrom(address); }
    // Empty unless the block holds `size` bytes, the first of them the tag.
    Buffer Record(uint32_t address, size_t size, std::string_view tag = "") const
    {
        const Buffer slot = Slot(address);
        return slot.size() >= size && HasTag(slot, tag) ? slot.first(size) : Buffer();
    }

    bool Has(Feature feature) const { return board.enabled.contains(feature); }
};

// The n of a size of 64 KB << n, up to `highest`.
inline uint8_t SizeCode(uint32_t size, uint8_t highest)
{
    for (uint8_t code = 0; code <= highest; ++code)
        if (size == kPieceSize << code)
            return code;
    return kNoSizeCode;
}

// A Describe function adds a request's fields to the trace, also when the call is then refused.

// variables.cpp
void DescribeVariableRead(Call& call);
void DescribeVariableWrite(Call& call);
Status ReadVariable(Call& call);
Status WriteVariable(Call& call);

// platform.cpp
void DescribeBoardType(Call& call);
Status ReportPresence(Call& call);
Status ReportPlatform(Call& call);
Status ReportBoardType(Call& call);
Status ReportAntiTheft(Call& call);
Status ReportOemInformation(Call& call);
Status TakeSettings(Call& call);

// maps.cpp
Status ReportProtection(Call& call);
Status ReportFlashPart(Call& call);
Status ReportRegions(Call& call);
Status ReportWholeMap(Call& call);

// flash.cpp
void DescribeCompletion(Call& call);
Status ReadFlash(Call& call);
Status WriteFlash(Call& call);
Status Complete(Call& call);
Status InspectImagePiece(Call& call);

// other_parts.cpp
void DescribeEcRead(Call& call);
Status WriteEc(Call& call);
Status ReportEcPart(Call& call);
Status ReadEc(Call& call);
Status ReportSpecialArea(Call& call);
Status WriteSpecialArea(Call& call);
Status ReadHdcpKey(Call& call);
Status WriteHdcpKey(Call& call);

// custom_data.cpp
void DescribeDataAnnouncement(Call& call);
Status AnnounceData(Call& call);
Status TakeDataBlock(Call& call);

// permissions.cpp
void DescribePassword(Call& call);
void DescribePermission(Call& call);
void DescribeCondition(Call& call);
Status CheckPassword(Call& call);
Status GrantPermission(Call& call);
Status JudgeCondition(Call& call);
// Gives the whole of EAX.
uint32_t AnswerOemPassword(Call& call);

// signed_images.cpp
void DescribeCapsule(Call& call);
void DescribeOemSecureFlash(Call& call);
Status TakeCapsule(Call& call);
Status OemSecureFlash(Call& call);
Status TakeDirectImage(Call& call);
Status WriteDirectBlock(Call& call);

} // namespace sim
