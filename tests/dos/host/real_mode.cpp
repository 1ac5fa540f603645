// The DOS and BIOS functions that a DPMI host would pass down to real mode.
#include "dos/host/host.h"

#include <utility>

using sim::CurrentPc;

namespace host {
namespace {

constexpr uint32_t kColumns = 80;
constexpr uint16_t kCursorShape = 0x0D0E;
constexpr uint16_t kCursorHidden = 0x2000;

bool g_returnPending = false;
uint16_t g_cursorShape = kCursorShape;
// The simulated screen paints whole rows only, so a shorter run of cells is remembered here.
uint8_t g_runAttribute = 0;
uint32_t g_runCells = 0;

// The simulated screen takes "\n" for both characters of a DOS line end.
void Output(char character)
{
    if (character == '\xFF' || character == '\t' || (character == '\n' && !g_returnPending))
        sim::ProtectionFault("DOS would not show character", static_cast<uint8_t>(character));
    if (character != '\n')
        FlushOutput();
    g_returnPending = character == '\r';
    if (g_returnPending)
        return;
    std::optional<uint8_t> attribute;
    if (g_runCells != 0) {
        --g_runCells;
        attribute = g_runAttribute;
    }
    CurrentPc().screen.Write({&character, 1}, attribute);
}

bool InputHasEnded()
{
    return std::ungetc(std::getchar(), stdin) == EOF;
}

uint8_t Input()
{
    if (InputHasEnded())
        sim::ProtectionFault("would wait for ever in DOS function", 0x07);
    return static_cast<uint8_t>(std::getchar());
}

// Seconds and hundredths, in the steps of the PC's timer. Asking takes a millisecond.
uint16_t TimeOfMinute()
{
    constexpr uint32_t kStepMs = 55;
    sim::Clock& clock = CurrentPc().clock;
    clock.Delay(1000);
    const uint32_t hundredths = clock.Milliseconds() / kStepMs * kStepMs / 10 % 6000;
    return hundredths / 100 << 8 | hundredths % 100;
}

void BlankCells(uint8_t attribute, uint32_t count)
{
    if (count == 0)
        sim::ProtectionFault("no cells to fill in attribute", attribute);
    if (count % kColumns == 0) {
        CurrentPc().screen.PaintRows(attribute, static_cast<int>(count / kColumns));
    } else {
        g_runAttribute = attribute;
        g_runCells = count;
    }
}

} // namespace

void FlushOutput()
{
    if (std::exchange(g_returnPending, false))
        CurrentPc().screen.Write("\r");
}

bool ServeDos(CpuRegisters& registers)
{
    const DosVersion version = CurrentPc().board.dosVersion;
    const uint16_t function = Word(registers.eax);
    const bool onInput = Word(registers.ebx) == 0;
    if (High(function) == 0x06)
        Output(static_cast<char>(registers.edx));
    else if (High(function) == 0x07)
        SetWord(registers.eax, 0x0700 | Input());
    else if (High(function) == 0x2C)
        SetWord(registers.edx, TimeOfMinute());
    else if (function == 0x3306)
        SetWord(registers.ebx, version.minorNumber << 8 | version.majorNumber);
    else if (function == 0x4400 && onInput)
        SetWord(registers.edx, g_quirks.inputIsKeyboard ? 0x80D3 : 0x0042);
    else if (function == 0x4406 && onInput)
        SetWord(registers.eax, InputHasEnded() ? 0x4400 : 0x44FF);
    else
        sim::ProtectionFault("no such DOS function:", function);
    // The others do not define the carry flag.
    return High(function) == 0x44;
}

bool ServeVideo(CpuRegisters& registers)
{
    sim::Screen& screen = CurrentPc().screen;
    const uint16_t function = Word(registers.eax);
    const bool onFirstPage = High(registers.ebx) == 0;
    if (High(function) == 0x01 && (Word(registers.ecx) & ~kCursorHidden) == kCursorShape) {
        g_cursorShape = Word(registers.ecx);
        screen.ShowCursor(g_cursorShape == kCursorShape);
    } else if (High(function) == 0x02 && onFirstPage) {
        screen.SetCursor({High(registers.edx), Low(registers.edx)});
    } else if (High(function) == 0x03 && onFirstPage) {
        SetWord(registers.ecx, g_cursorShape);
        SetWord(registers.edx, screen.Cursor().row << 8 | Low(screen.Cursor().column));
    } else if (function == 0x0600 && High(registers.ebx) == 0x07 && Word(registers.ecx) == 0 &&
               Word(registers.edx) == 0x184F) {
        screen.Clear();
    } else if (function == 0x0900 && onFirstPage) {
        BlankCells(Low(registers.ebx), Word(registers.ecx));
    } else {
        sim::ProtectionFault("unexpected call of video function", function);
    }
    return false; // none of them defines the carry flag
}

bool ServeSystem(CpuRegisters& registers)
{
    sim::Pc& pc = CurrentPc();
    if (High(registers.eax) != 0x86)
        sim::ProtectionFault("no such system function:", registers.eax);
    if (pc.board.biosWait)
        pc.clock.Delay(Pair(registers.ecx, registers.edx));
    return pc.board.biosWait;
}

} // namespace host
