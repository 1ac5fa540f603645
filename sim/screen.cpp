// Turns code page 437, attributes and cursor moves into what a terminal or a pipe takes.
#include "sim/screen.h"

#include <algorithm>

namespace sim {
namespace {

constexpr int kColumns = 80;
constexpr int kTabWidth = 8;

// Control characters show as glyphs, as on the PC, so no text can smuggle an escape sequence in.
constexpr std::u16string_view kLowGlyphs = u" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
constexpr std::u16string_view kHighGlyphs = u"⌂"
                                            u"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
                                            u"áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
                                            u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
                                            u"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
constexpr uint8_t kFirstHighGlyph = 0x7F;
static_assert(kLowGlyphs.size() == ' ' && kFirstHighGlyph + kHighGlyphs.size() == 256);

bool IsBoxDrawing(uint8_t character)
{
    return character >= 0xB3 && character <= 0xDA;
}

void AppendUtf8(std::string& text, uint8_t character)
{
    const char16_t code = character < kLowGlyphs.size()  ? kLowGlyphs[character]
                          : character >= kFirstHighGlyph ? kHighGlyphs[character - kFirstHighGlyph]
                                                         : character;
    if (code < 0x80) {
        text += static_cast<char>(code);
        return;
    }
    if (code < 0x800) {
        text += static_cast<char>(0xC0 | code >> 6);
    } else {
        text += static_cast<char>(0xE0 | code >> 12);
        text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    }
    text += static_cast<char>(0x80 | (code & 0x3F));
}

// White on black is left to the terminal's own colours, which may be the other way round.
std::string ColorSequence(uint8_t attribute)
{
    constexpr char kAnsiColors[] = "04261537";
    constexpr int kWhite = 7;
    constexpr int kBright = 8;
    const int foreground = attribute & 7;
    const int background = attribute >> 4 & 7;

    std::string sequence = "\x1B[0";
    if (attribute & kBright)
        sequence += ";1";
    if (foreground != kWhite || background != 0)
        sequence.append(";3") += kAnsiColors[foreground];
    if (background != 0)
        sequence.append(";4") += kAnsiColors[background];
    return sequence + 'm';
}

void AppendMove(std::string& text, int steps, char direction)
{
    if (steps > 0)
        text.append("\x1B[").append(std::to_string(steps)) += direction;
}

} // namespace

void Screen::Write(std::string_view text, std::optional<uint8_t> attribute)
{
    for (const char character : text)
        Put(static_cast<uint8_t>(character), attribute);
    Send();
}

void Screen::Put(uint8_t character, std::optional<uint8_t> attribute)
{
    if (character == '\n') {
        NewLine();
    } else if (character == '\t' && terminal_) {
        do
            PutGlyph(' ', attribute);
        while (cursor_.column % kTabWidth != 0);
    } else if (character == '\t') {
        pending_ += '\t';
        cursor_.column += kTabWidth - cursor_.column % kTabWidth;
    } else if (character == '\r' || character == '\b') {
        pending_ += static_cast<char>(character);
        cursor_.column = character == '\r' ? 0 : std::max(cursor_.column - 1, 0);
    } else if (character == '\a') {
        pending_ += '\a';
    } else {
        PutGlyph(character, attribute);
    }
}

void Screen::PutGlyph(uint8_t character, std::optional<uint8_t> attribute)
{
    const auto painted = paintedRows_.find(cursor_.row);
    UseAttribute(attribute.value_or(painted != paintedRows_.end() ? painted->second : kPlain));
    AppendUtf8(pending_, character);
    // A terminal must wrap where the PC does, or the rows would be miscounted.
    if (++cursor_.column == kColumns && (terminal_ || IsBoxDrawing(character)))
        NewLine();
}

// A line that scrolls in would take the colour in force, so none is.
void Screen::NewLine()
{
    UseAttribute(kPlain);
    pending_ += '\n';
    cursor_ = {cursor_.row + 1, 0};
}

void Screen::PaintRows(uint8_t attribute, int rows)
{
    if (!terminal_)
        return;
    const CursorPosition start = cursor_;
    for (int i = 0; i < rows; ++i) {
        if (i > 0)
            NewLine();
        paintedRows_[cursor_.row] = attribute;
        UseAttribute(attribute);
        pending_.append(kColumns - cursor_.column, ' ');
    }
    MoveTo(start);
    Send();
}

void Screen::SetCursor(CursorPosition position)
{
    position = {std::max(position.row, 0), std::clamp(position.column, 0, kColumns - 1)};
    if (terminal_)
        MoveTo(position);
    cursor_ = position;
    Send();
}

// Downward by line feeds, which scroll where a cursor move would stop at the last row.
void Screen::MoveTo(CursorPosition position)
{
    while (cursor_.row < position.row)
        NewLine();
    pending_ += '\r';
    AppendMove(pending_, cursor_.row - position.row, 'A');
    AppendMove(pending_, position.column, 'C');
    cursor_ = position;
}

void Screen::ShowCursor(bool visible)
{
    if (!terminal_)
        return;
    cursorHidden_ = !visible;
    pending_ += visible ? "\x1B[?25h" : "\x1B[?25l";
    Send();
}

void Screen::Clear()
{
    if (terminal_)
        pending_ += "\x1B[2J\x1B[H";
    paintedRows_.clear();
    cursor_ = {0, 0};
    Send();
}

std::string_view Screen::RestoreSequence() const
{
    return cursorHidden_ ? "\x1B[0m\x1B[?25h" : "";
}

void Screen::UseAttribute(uint8_t attribute)
{
    if (terminal_ && attribute != attribute_)
        pending_ += ColorSequence(attribute);
    attribute_ = attribute;
}

// No colour stays in force between calls, so none is left behind however the run ends.
void Screen::Send()
{
    UseAttribute(kPlain);
    if (!pending_.empty())
        sink_(pending_);
    pending_.clear();
}

} // namespace sim
