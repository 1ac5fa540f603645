// A board folder and a disk beside it: all that a scenario needs.
//
//     Board board("area = 2, 0x10000, 0x1000");
//     const Bytes image = MakeRom({.version = "1.01"});
//     board.disk.Write("NEW.FD", image);
//     const RunResult run = board.Run({"NEW.FD"});
//     EXPECT_EQ(run.trace.how, "restart") << run;
//     EXPECT_THAT(board.Flash(), SameBytes(WithRangeOf(image, board.OldFlash(), 0x10000, 0x1000)));
#pragma once

#include "support/images.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>

namespace support {

// The GUIDs of the variables that the tool knows.
constexpr std::string_view kDefaultGuidText = "e656ef12-1ae1-41b6-8402-839ba59c58e1";
constexpr std::string_view kGlobalGuidText = "8be4df61-93ca-11d2-aa0d-00e098032b8c";
constexpr std::string_view kSetupGuidText = "a04a27f4-df00-4d42-b552-39511302113d";
constexpr std::string_view kSecureFlashGuidText = "382af2bb-ffff-abcd-aaee-cce099338877";
constexpr std::string_view kDbGuidText = "d719b2cb-3d3a-4596-a3bc-dad00e67656f";
constexpr std::string_view kResellerGuidText = "d710a718-c02a-4658-a0ce-69820a7e8d24";

class Board {
public:
    // By default 256 KB of flash that hold model SAMPLE, version 1.00.
    explicit Board(std::string_view keys = "", Bytes flash = MakeRom());

    // Adds lines to board.ini. Of a key that does not repeat, the last line holds.
    Board& Keys(std::string_view lines);
    Board& Key(std::string_view name, std::initializer_list<uint64_t> numbers);
    const std::string& AllKeys() const { return keys_; }

    Board& SetFlash(Bytes flash);
    Bytes Flash() const { return files.Read("flash.bin"); }
    // What the flash was last set to.
    const Bytes& OldFlash() const { return oldFlash_; }
    bool FlashUnchanged() const { return Flash() == oldFlash_; }

    Board& SetVariable(std::string_view name, std::string_view guid, const Bytes& data);
    std::optional<Bytes> Variable(std::string_view name, std::string_view guid) const;
    // With any such bytes the board has no ACPI tables of its own.
    Board& SetMemory(uint32_t address, const Bytes& data);
    // A file of received/; empty when the firmware got nothing.
    Bytes Received(std::string_view name) const;

    // Runs the tool on this board, in `disk`.
    RunResult Run(const std::vector<std::string>& arguments, RunOptions options = {}) const;

    // The board's folder: ec.bin, cmos.bin and the like.
    TempFolder files;
    // Drive C: and the working folder: images, platform.ini, and what the tool writes.
    TempFolder disk;

private:
    std::string keys_;
    Bytes oldFlash_;
};

// Names the first difference, where a plain comparison would show two heaps of bytes.
testing::Matcher<const Bytes&> SameBytes(Bytes expected);

} // namespace support
