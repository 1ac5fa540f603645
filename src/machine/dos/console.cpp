// Keyboard and screen. Characters go through DOS, so that both can be redirected; colours and the
// cursor go through the video BIOS, on page 0.
#include "machine/dos/interrupt.h"

#include <algorithm>

namespace {

// AX of interrupt 21h. Unlike the other console functions, the first two do not look for Ctrl-C,
// which would end the program between two blocks of an update.
enum DosFunction : uint16_t {
    DIRECT_OUTPUT = 0x0600,    // DL character
    DIRECT_INPUT = 0x0700,     // -> AL character
    GET_DEVICE_INFO = 0x4400,  // BX handle -> DX flags
    GET_INPUT_STATUS = 0x4406, // BX handle -> AL, 0 at the end of a file
};

// AX of interrupt 10h.
enum VideoFunction : uint16_t {
    SET_CURSOR_SHAPE = 0x0100, // CX shape
    SET_CURSOR = 0x0200,       // BH page, DH row, DL column
    GET_CURSOR = 0x0300,       // BH page -> CX shape, DH row, DL column
    CLEAR_WINDOW = 0x0600,     // BH attribute, from CH row, CL column to DH row, DL column
    BLANK_CELLS = 0x0900,      // BH page, BL attribute, CX count; the cursor stays
};

constexpr uint16_t kStandardInput = 0;
constexpr uint16_t kIsDevice = 0x80;

constexpr uint8_t kExtendedKey = 0x00;
constexpr uint8_t kControlC = 0x03;
constexpr uint8_t kControlZ = 0x1A;
constexpr uint8_t kEscape = 0x1B;
// As DL of DIRECT_OUTPUT it would ask for a key.
constexpr char kHardBlank = '\xFF';

constexpr int kColumns = 80;
constexpr int kTabWidth = 8;
constexpr uint8_t kPlainAttribute = 0x07;
constexpr uint16_t kCursorHidden = 0x2000;
// In the BIOS data area. Adapters that only have 25 rows leave it 0.
constexpr uint32_t kLastRowAddress = 0x484;
constexpr uint8_t kUsualLastRow = 24;

bool InputIsFile()
{
    CpuRegisters registers{.eax = GET_DEVICE_INFO, .ebx = kStandardInput};
    return Interrupt<INT_DOS>(registers) && (registers.edx & kIsDevice) == 0;
}

uint8_t ReadCharacter()
{
    CpuRegisters registers{.eax = DIRECT_INPUT};
    Interrupt<INT_DOS>(registers);
    return LowByte(registers.eax);
}

// Asks first, because DIRECT_INPUT has no way to report the end of a file.
std::optional<uint8_t> ReadFromFile()
{
    CpuRegisters registers{.eax = GET_INPUT_STATUS, .ebx = kStandardInput};
    if (!Interrupt<INT_DOS>(registers) || LowByte(registers.eax) == 0)
        return std::nullopt;
    return ReadCharacter();
}

// The scan code that follows kExtendedKey is dropped, or F9 would answer the next prompt with 'C'.
uint8_t ReadFromKeyboard()
{
    const uint8_t key = ReadCharacter();
    if (key == kExtendedKey)
        ReadCharacter();
    return key;
}

std::optional<std::string> ReadLineFromFile()
{
    std::optional<uint8_t> next = ReadFromFile();
    if (!next)
        return std::nullopt;
    std::string line;
    for (; next && *next != '\n'; next = ReadFromFile())
        line += static_cast<char>(*next);
    if (line.ends_with('\r'))
        line.pop_back();
    return line;
}

// Ctrl-C and Ctrl-Z end the input, so that there is a way out of a password prompt.
std::optional<std::string> ReadLineFromKeyboard(bool echo)
{
    const auto show = [echo](std::string_view text) { MachineWriteText(echo ? text : ""); };
    std::string line;
    for (uint8_t key = ReadFromKeyboard(); key != '\r'; key = ReadFromKeyboard()) {
        if (key == kControlC || key == kControlZ)
            return std::nullopt;
        if (key == '\b' && !line.empty()) {
            line.pop_back();
            show("\b \b");
        } else if (key >= ' ') {
            line += static_cast<char>(key);
            show({&line.back(), 1});
        }
    }
    show("\n");
    return line;
}

void WriteCharacter(char character)
{
    Interrupt<INT_DOS>({.eax = DIRECT_OUTPUT, .edx = static_cast<uint8_t>(character)});
}

void BlankCells(uint8_t attribute, int count)
{
    // To some BIOSes a count of 0 means 65536.
    if (count > 0)
        Interrupt<INT_VIDEO>({.eax = BLANK_CELLS, .ebx = attribute, .ecx = LowWord(count)});
}

CpuRegisters QueryCursor()
{
    CpuRegisters registers{.eax = GET_CURSOR};
    Interrupt<INT_VIDEO>(registers);
    return registers;
}

} // namespace

int MachineReadKey()
{
    return InputIsFile() ? ReadFromFile().value_or(kEscape) : ReadFromKeyboard();
}

std::optional<std::string> MachineReadLine(bool echo)
{
    return InputIsFile() ? ReadLineFromFile() : ReadLineFromKeyboard(echo);
}

// DIRECT_OUTPUT translates nothing, neither line ends nor tabs.
void MachineWriteText(std::string_view text)
{
    for (const char character : text) {
        if (character == '\n') {
            WriteCharacter('\r');
            WriteCharacter('\n');
        } else if (character == '\t') {
            for (int column = MachineGetCursor().column % kTabWidth; column < kTabWidth; ++column)
                WriteCharacter(' ');
        } else {
            WriteCharacter(character == kHardBlank ? ' ' : character);
        }
    }
}

void MachineWriteColoredText(std::string_view text, uint8_t attribute)
{
    BlankCells(attribute, static_cast<int>(text.size()));
    MachineWriteText(text);
}

void MachinePaintRows(uint8_t attribute, int rows)
{
    BlankCells(attribute, rows * kColumns);
}

CursorPosition MachineGetCursor()
{
    const uint32_t position = QueryCursor().edx;
    return {.row = HighByte(position), .column = LowByte(position)};
}

void MachineSetCursor(CursorPosition position)
{
    Interrupt<INT_VIDEO>({.eax = SET_CURSOR, .edx = JoinBytes(position.row, position.column)});
}

// Only the one bit changes, so the cursor comes back in the shape it had.
void MachineShowCursor(bool visible)
{
    const uint32_t shape = LowWord(QueryCursor().ecx) & ~kCursorHidden;
    Interrupt<INT_VIDEO>({.eax = SET_CURSOR_SHAPE, .ecx = visible ? shape : shape | kCursorHidden});
}

void MachineClearScreen()
{
    uint8_t lastRow = 0;
    MachineReadConventional(kLastRowAddress, {&lastRow, 1});
    Interrupt<INT_VIDEO>({.eax = CLEAR_WINDOW,
                          .ebx = JoinBytes(kPlainAttribute, 0),
                          .edx = JoinBytes(std::max(lastRow, kUsualLastRow), kColumns - 1)});
    MachineSetCursor({0, 0});
}
