// The flash part: flash.bin with its erase blocks and locked ranges.
#pragma once

#include "sim/board.h"
#include "sim/host_file.h"

namespace sim {

struct FirmwareIdentity {
    std::string model;
    std::string version;
};

class FlashPart {
public:
    explicit FlashPart(const Board& board);

    bool IsPresent() const { return static_cast<bool>(file_); }
    uint32_t Size() const { return file_.Size(); }
    // The physical address of offset 0: the part ends at 4 GB.
    uint32_t Base() const { return 0 - Size(); }
    std::vector<BlockRun> Blocks() const;

    // The offsets of a physical range that is not empty and lies inside the part.
    std::optional<Range> Locate(uint32_t address, uint32_t size) const;
    bool IsWholeBlocks(Range range) const;
    // A lock stops reads only.
    bool TouchesLock(Range range) const;
    bool SkipsWrite(Range range) const;

    bool Read(uint32_t offset, Buffer data) const { return file_.Read(offset, data); }
    // As the processor sees the part: locked bytes read FFh.
    void ReadDecoded(uint32_t offset, Buffer data) const;
    bool Write(uint32_t offset, View data);
    bool CopyFrom(const HostFile& source, Range range, uint32_t offset);

    // That of the firmware which the machine started with, whatever has been written since.
    const FirmwareIdentity& Identity();

private:
    bool IsBlockBoundary(uint64_t offset) const;
    FirmwareIdentity ReadVersionTable() const;

    const Board& board_;
    HostFile file_;
    std::optional<FirmwareIdentity> identity_;
};

} // namespace sim
