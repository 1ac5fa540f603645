// The 80-column text screen, shown as UTF-8 and, on a terminal, with ANSI colours and moves.
#pragma once

#include "machine/machine.h"

#include <functional>
#include <map>

namespace sim {

// Rows count on from where the program started and never scroll away, so a row that the program
// remembers stays the same line of text. The terminal is only ever moved relatively.
class Screen {
public:
    using Sink = std::function<void(std::string_view)>;

    Screen(Sink sink, bool terminal) : sink_(std::move(sink)), terminal_(terminal) {}

    // Without an attribute, the text takes that of the row it lands on.
    void Write(std::string_view text, std::optional<uint8_t> attribute = std::nullopt);
    void PaintRows(uint8_t attribute, int rows);
    CursorPosition Cursor() const { return cursor_; }
    void SetCursor(CursorPosition position);
    void ShowCursor(bool visible);
    void Clear();
    // The terminal has echoed a typed line by itself.
    void NoteEchoedLine() { cursor_ = {cursor_.row + 1, 0}; }

    // What undoes the program's changes to the terminal.
    std::string_view RestoreSequence() const;

private:
    static constexpr uint8_t kPlain = 0x07;

    void Put(uint8_t character, std::optional<uint8_t> attribute);
    void PutGlyph(uint8_t character, std::optional<uint8_t> attribute);
    void NewLine();
    void MoveTo(CursorPosition position);
    void UseAttribute(uint8_t attribute);
    void Send();

    Sink sink_;
    bool terminal_;
    std::string pending_;
    CursorPosition cursor_{0, 0};
    std::map<int, uint8_t> paintedRows_;
    uint8_t attribute_ = kPlain;
    bool cursorHidden_ = false;
};

} // namespace sim
