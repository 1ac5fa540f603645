// Both CMOS banks, kept in cmos.bin. The RTC's registers hold what was last written to them.
#pragma once

#include "sim/board.h"
#include "sim/host_file.h"

namespace sim {

class Cmos {
public:
    static constexpr uint8_t kBankSize = 128;

    explicit Cmos(const Board& board)
    {
        if (board.folder.empty())
            return;
        path_ = board.Path("cmos.bin");
        const Bytes stored = LoadFile(path_).value_or(Bytes());
        std::copy_n(stored.begin(), std::min(stored.size(), cells_.size()), cells_.begin());
    }

    uint8_t Read(uint8_t cell) const { return cells_[cell]; }

    void Write(uint8_t cell, uint8_t value)
    {
        cells_[cell] = value;
        Store();
    }

    void Clear()
    {
        cells_.fill(0);
        Store();
    }

private:
    void Store()
    {
        if (!file_ && !path_.empty())
            file_ = HostFile::Create(path_);
        file_.Write(0, cells_);
    }

    std::string path_;
    HostFile file_;
    std::array<uint8_t, 2 * kBankSize> cells_{};
};

} // namespace sim
