// Reads keys and lines, switching a terminal's mode for the time of each read.
#include "sim/keyboard.h"

#include <cerrno>
#include <unistd.h>

namespace sim {
namespace {

constexpr int kEscape = 0x1B;

} // namespace

int Keyboard::ReadKey()
{
    BeginRead(ECHO | ICANON);
    const std::optional<char> key = NextByte();
    RestoreTerminal();
    return key ? static_cast<unsigned char>(*key) : kEscape;
}

std::optional<std::string> Keyboard::ReadLine(bool echo)
{
    const bool terminal = BeginRead(echo ? 0 : ECHO);
    std::string line;
    std::optional<char> next;
    while ((next = NextByte()) && *next != '\n')
        line += *next;
    RestoreTerminal();

    if (!next && line.empty())
        return std::nullopt;
    if (terminal && echo && next)
        screen_.NoteEchoedLine();
    if (line.ends_with('\r'))
        line.pop_back();
    return line;
}

bool Keyboard::BeginRead(tcflag_t modesOff)
{
    if (typed_)
        return false;
    // Whoever feeds the input may be waiting for the prompt.
    std::fflush(stdout);
    termios mode{};
    if (tcgetattr(STDIN_FILENO, &mode) != 0)
        return false;
    savedMode_ = mode;
    mode.c_lflag &= ~modesOff;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    return true;
}

void Keyboard::RestoreTerminal()
{
    if (savedMode_)
        tcsetattr(STDIN_FILENO, TCSANOW, &*savedMode_);
    savedMode_.reset();
}

std::optional<char> Keyboard::NextByte()
{
    char byte = 0;
    if (typed_) {
        if (typed_->empty())
            return std::nullopt;
        byte = typed_->front();
        typed_->erase(0, 1);
        return byte;
    }
    ssize_t count = 0;
    do
        count = read(STDIN_FILENO, &byte, 1);
    while (count < 0 && errno == EINTR);
    return count == 1 ? std::optional(byte) : std::nullopt;
}

} // namespace sim
