// A fixture for the front end: a PC with an empty disk, and the records at their defaults.
#pragma once

#include "app/config/option_parser.h"
#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/config/vendor.h"
#include "app/report/log.h"
#include "app/report/messages.h"
#include "support/pc_test.h"

#include <gmock/gmock.h>

class FrontEndTest : public support::PcTest {
protected:
    FrontEndTest() { Reset(); }
    ~FrontEndTest() override { CloseDebugLogFile(); }

    static void Reset()
    {
        InitArgumentOptions();
        SetDefaultIniSettings();
        SetSinglePackageMode(false);
        SetVendorId(kVendorDefault);
        LoadMessageIni("");
    }

    void Put(std::string_view name, std::string_view text) { board.disk.WriteText(name, text); }
    std::string Contents(std::string_view name) const { return board.disk.ReadText(name); }

    // What the action prints.
    template <typename Action>
    std::string Screen(Action action)
    {
        screen.clear();
        action();
        return screen;
    }

    // Leaves its output on a cleared screen.
    bool Parse(std::vector<std::string> arguments, std::string_view packageCommand = "")
    {
        arguments.insert(arguments.begin(), "K4RKVT.EXE");
        screen.clear();
        return ProcessArgv(arguments, packageCommand, tokens);
    }

    std::vector<std::string> tokens;
};
