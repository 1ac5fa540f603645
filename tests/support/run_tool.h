// Runs the built tool, or another program, as a process.
#pragma once

#include "support/smi_trace.h"

namespace support {

struct RunOptions {
    std::string input;                 // what the user types
    std::string program;               // by default the built tool
    std::vector<std::string> launcher; // an emulator that starts the program, with its options
    std::string folder;                // the working folder; by default an empty one
    std::string board;                 // KOVRA_BOARD
    std::string drive;                 // KOVRA_DRIVE
};

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
    SmiTrace trace;

    bool Says(std::string_view text) const { return out.find(text) != std::string::npos; }
};

// Shows all of a run, for a failed expectation: EXPECT_EQ(run.status, 0) << run;
std::ostream& operator<<(std::ostream& stream, const RunResult& run);

std::string ToolPath();

// Fails the test on a sanitizer's report, a signal, a time-out, a trace without its last line,
// or a leak of conventional memory.
RunResult RunTool(const std::vector<std::string>& arguments, const RunOptions& options = {});

} // namespace support
