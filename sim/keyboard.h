// The keyboard: standard input, or a text that stands for what the user types.
#pragma once

#include "sim/screen.h"

#include <termios.h>

namespace sim {

class Keyboard {
public:
    // Without a text, keys come from standard input.
    Keyboard(std::optional<std::string> typed, Screen& screen)
        : typed_(std::move(typed)), screen_(screen)
    {}

    // ESC when the input has ended.
    int ReadKey();
    std::optional<std::string> ReadLine(bool echo);
    // Adds to the text that stands for the user.
    void Type(std::string_view keys) { typed_ = typed_.value_or("").append(keys); }

    // Undoes the mode of a read in progress. A signal handler may call it.
    void RestoreTerminal();

private:
    // False when the input is no terminal.
    bool BeginRead(tcflag_t modesOff);
    std::optional<char> NextByte();

    std::optional<std::string> typed_;
    Screen& screen_;
    std::optional<termios> savedMode_;
};

} // namespace sim
