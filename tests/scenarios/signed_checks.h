// What the scenarios of the signed, packaged and companion images have in common.
#pragma once

#include "support/board.h"

namespace support {

using Arguments = std::vector<std::string>;
using Numbers = std::vector<uint32_t>;

enum ExitStatus { kNoCode = 1, kBeforeFlash = 4, kWriteRomFail = 5, kWriteEcFail = 6 };

// An ME region of 128 KB, and a BIOS region of 128 KB that starts with the version table.
constexpr const char* kTwoRegions = "region = 2, 0, 0x20000, 1\nregion = 1, 0x20000, 0x20000, 1";
// A secure image must bring settings, unless the disk has them.
constexpr const char* kImageSettings = "[UI]\r\nSilent=0\r\n";

inline Bytes NewRom(size_t size = 256_KB)
{
    return MakeRom({.version = "1.01", .size = size});
}

inline Bytes Secure(const Bytes& bios)
{
    return MakeSecureImage({.bios = bios, .ini = kImageSettings});
}

inline Bytes Flipped(Bytes bytes, size_t offset)
{
    bytes.at(offset) ^= 1;
    return bytes;
}

// Runs the tool on the image, as NEW.FD.
inline RunResult Update(const Board& board, const Bytes& image, Arguments options = {},
                        const std::string& input = "")
{
    board.disk.Write("NEW.FD", image);
    options.insert(options.begin(), "NEW.FD");
    return board.Run(options, {.input = input});
}

inline void ExpectUpdated(const Board& board, const RunResult& run, const Bytes& flash,
                          std::string_view how = "restart")
{
    EXPECT_EQ(run.status, 0) << run;
    EXPECT_EQ(run.trace.how, how) << run;
    EXPECT_THAT(board.Flash(), SameBytes(flash)) << run;
}

// The simulator ends a restart with status 0, so a failing status also shows that there was none.
inline void ExpectFailed(const RunResult& run, int status, const std::string& text)
{
    EXPECT_EQ(run.status, status) << run;
    EXPECT_THAT(run.out, testing::HasSubstr(text));
}

inline void ExpectRefused(const Board& board, const RunResult& run, int status,
                          const std::string& text)
{
    ExpectFailed(run, status, text);
    EXPECT_THAT(board.Flash(), SameBytes(board.OldFlash())) << run;
}

} // namespace support
