// A small PC that has some of everything, on which the whole tool runs inside a fuzzer's process.
#pragma once

#include "input.h"
#include "sim/process.h"
#include "support/images.h"
#include "support/temp_folder.h"

namespace fuzz {

constexpr uint32_t kSmallPart = 32_KB;
constexpr uint32_t kCompanionSize = 64_KB; // of the EC and of the special area
constexpr sim::Range kPrivateRange{0x2110, 0x180};
constexpr const char* kProgramName = "K4RKVT.EXE";

// Both have a version table with areas, and SMBIOS records. The private region and the area
// named "MOVE" lie elsewhere in the new one.
Bytes OldRom(uint32_t size = kSmallPart);
Bytes NewRom(uint32_t size = kSmallPart);
Bytes SignedImage(const Bytes& bios);

// Only one may exist at a time. Drive C: is a temporary folder that also holds the program, so no
// path leads out of it.
class SamplePc {
public:
    // The disk starts with the program and NEW.FD.
    explicit SamplePc(const Bytes& flash = OldRom());
    SamplePc(const SamplePc&) = delete;
    SamplePc& operator=(const SamplePc&) = delete;
    // Aborts when conventional memory was leaked.
    ~SamplePc();

    // Adds SIGNED.FD, PFAT.FD, EC.BIN and the like, which some options need.
    void AddOtherFiles() const;
    // Takes a vendor, an interface version and the firmware's optional features from two bytes.
    void Vary(Input& input);
    void AddMovingArea();

    // Gives the exit status. A restart does not end the run: the call that asked for it returns.
    int Run(std::string_view arguments, char separator = ' ');
    Bytes Flash() const;

    const TempFolder& disk;
    sim::Pc& pc;
};

// Aborts unless the condition holds.
void Require(bool condition, const char* what);

} // namespace fuzz
