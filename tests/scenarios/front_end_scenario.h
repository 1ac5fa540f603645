// A fixture for scenarios of the front end: a board with a newer image on its disk.
#pragma once

#include "support/board.h"

class FrontEndScenario : public testing::Test {
protected:
    using Arguments = std::vector<std::string>;

    FrontEndScenario() { board.disk.Write("NEW.FD", image); }

    void Put(std::string_view name, std::string_view text) { board.disk.WriteText(name, text); }

    // Every run starts from the old firmware.
    support::RunResult Run(const Arguments& arguments, support::RunOptions options = {})
    {
        board.SetFlash(board.OldFlash());
        return board.Run(arguments, std::move(options));
    }

    // Makes a single package that holds the image, and gives the options that run it.
    support::RunOptions Package(support::PackageSpec spec)
    {
        spec.images = {{"NEW.FD", image}};
        const support::Bytes tool = support::ReadHostFile(support::ToolPath());
        return {.program = board.disk.WriteProgram("UPDATE.EXE", MakePackage(tool, spec))};
    }

    const support::Bytes image = support::MakeRom({.version = "1.01"});
    support::Board board;
};
