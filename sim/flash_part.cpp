// The flash part, read and written in flash.bin itself.
#include "sim/flash_part.h"

namespace sim {
namespace {

constexpr uint32_t kDefaultBlockSize = 64 * kKiB;

// Each text of the version table stands behind a '$' that marks it as valid.
namespace VersionTable {
constexpr std::string_view kTag = "$BVDT";
constexpr Range kVersion{14, 24};
constexpr Range kModel{39, 25};
constexpr size_t kSize = 64;
} // namespace VersionTable

std::optional<std::string> MarkedText(View table, Range field)
{
    if (table[field.offset - 1] != '$')
        return std::nullopt;
    return std::string(TextUpToNul(table.subspan(field.offset, field.size)));
}

bool TouchesAny(Range range, const std::vector<Range>& others)
{
    return std::any_of(others.begin(), others.end(),
                       [=](Range other) { return other.Overlap(range).size != 0; });
}

} // namespace

FlashPart::FlashPart(const Board& board) : board_(board)
{
    if (!board.folder.empty())
        file_ = HostFile::Open(board.Path("flash.bin"));
}

std::vector<BlockRun> FlashPart::Blocks() const
{
    if (!board_.blocks.empty())
        return board_.blocks;
    return {{kDefaultBlockSize, Size() / kDefaultBlockSize}};
}

std::optional<Range> FlashPart::Locate(uint32_t address, uint32_t size) const
{
    if (size == 0 || !Range{Base(), Size()}.Holds({address, size}))
        return std::nullopt;
    return Range{address - Base(), size};
}

bool FlashPart::IsBlockBoundary(uint64_t offset) const
{
    for (const BlockRun& run : Blocks()) {
        const uint64_t length = uint64_t{run.size} * run.count;
        if (length != 0 && offset <= length)
            return offset % run.size == 0;
        offset -= length;
    }
    return false;
}

bool FlashPart::IsWholeBlocks(Range range) const
{
    return IsBlockBoundary(range.offset) && IsBlockBoundary(range.End());
}

bool FlashPart::TouchesLock(Range range) const
{
    return TouchesAny(range, board_.locked);
}

bool FlashPart::SkipsWrite(Range range) const
{
    return TouchesAny(range, board_.skipped);
}

void FlashPart::ReadDecoded(uint32_t offset, Buffer data) const
{
    if (!Read(offset, data))
        Fill(data, kErased);
    for (const Range& lock : board_.locked) {
        const Range hidden = lock.Overlap({offset, static_cast<uint32_t>(data.size())});
        if (hidden.size != 0)
            Fill(data.subspan(hidden.offset - offset, hidden.size), kErased);
    }
}

bool FlashPart::Write(uint32_t offset, View data)
{
    Identity();
    return file_.Write(offset, data);
}

bool FlashPart::CopyFrom(const HostFile& source, Range range, uint32_t offset)
{
    Identity();
    return file_.CopyFrom(source, range, offset);
}

FirmwareIdentity FlashPart::ReadVersionTable() const
{
    FirmwareIdentity identity{"SAMPLE", "1.00"};
    uint32_t limit = Size();
    while (const std::optional<uint32_t> offset = file_.FindLast(VersionTable::kTag, limit)) {
        std::array<uint8_t, VersionTable::kSize> table{};
        Read(*offset, Buffer(table).first(std::min<size_t>(table.size(), Size() - *offset)));
        const auto model = MarkedText(table, VersionTable::kModel);
        const auto version = MarkedText(table, VersionTable::kVersion);
        if (model || version)
            return {model.value_or(identity.model), version.value_or(identity.version)};
        limit = *offset;
    }
    return identity;
}

const FirmwareIdentity& FlashPart::Identity()
{
    if (!identity_) {
        const bool given = board_.model && board_.version;
        const FirmwareIdentity table = given ? FirmwareIdentity() : ReadVersionTable();
        identity_ = {board_.model.value_or(table.model), board_.version.value_or(table.version)};
    }
    return *identity_;
}

} // namespace sim
