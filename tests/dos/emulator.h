// Runs a program of the dos32 preset.
#pragma once

#include "support/board.h"

// A kernel need not run 32-bit programs, and an emulator has the same processor everywhere.
inline support::RunOptions Emulated(const std::string& name, support::RunOptions options = {})
{
    options.program = K4R_DOS32_DIR "/" + name;
    options.launcher = {"qemu-i386", "-cpu", "max,vendor=SampleMaker1"};
    if (!std::filesystem::exists(options.program))
        throw std::runtime_error(options.program + " is missing: build the dos32 preset");
    return options;
}
