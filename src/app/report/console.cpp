// Console lines, the banner and the prompts.
#include "app/report/console.h"

#include "app/config/settings.h"
#include "app/config/vendor.h"
#include "app/report/messages.h"
#include "lib/runtime.h"
#include "lib/text.h"
#include "machine/machine.h"

#include <algorithm>

namespace {

constexpr const char* kToolName = "Velmora K4RKVT (Quillon) Version (RVL)";
constexpr const char* kToolVersion = "100.00.08.12";
constexpr const char* kNotice = "Firmware update tool for the KOVRA interface";

constexpr DosVersion kWindowsDosBox = {5, 50};
constexpr uint8_t kWhiteOnRed = 0x4F;
constexpr uint8_t kWhiteOnBlack = 0x0F;

void PrintAfterBlanks(int blanks, const std::string& text)
{
    Print("%*s%s\n", std::max(blanks, 0), "", text.c_str());
}

void ShowAcTip()
{
    constexpr int kRows = 3;
    SetBoxColor(true, kRows);
    Print("\n");
    ShowMessage(IsVendorId(kVendorTessel) ? MESSAGE_AC_TIP_1 : MESSAGE_AC_TIP_2);
    Print("\n");
    SetBoxColor(false);
}

bool AskForKey(std::string_view prompt, std::string_view yesKeys)
{
    return IsQuiet() ||
           yesKeys.find(static_cast<char>(WaitAnyKey(prompt))) != std::string_view::npos;
}

} // namespace

bool IsPureDos()
{
    const DosVersion version = MachineTrueDosVersion();
    return version.majorNumber != kWindowsDosBox.majorNumber ||
           version.minorNumber != kWindowsDosBox.minorNumber;
}

void Print(const char* format, ...)
{
    if (IsQuiet())
        return;
    va_list arguments;
    va_start(arguments, format);
    LibPrintf("%s", FormatV(format, arguments).c_str());
    va_end(arguments);
}

void PrintCentered(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const std::string text = FormatV(format, arguments);
    va_end(arguments);
    PrintAfterBlanks((kScreenWidth - static_cast<int>(text.size())) / 2, text);
}

void PrintIndented(int blanks, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    PrintAfterBlanks(blanks, FormatV(format, arguments));
    va_end(arguments);
}

void FlushStdStreams()
{
    std::fflush(stdout);
    std::fflush(stderr);
}

void ClearScreen()
{
    MachineClearScreen();
}

void SetBoxColor(bool on, int rows)
{
    MachinePaintRows(on ? kWhiteOnRed : kWhiteOnBlack, on ? rows : 1);
}

void ShowToolBanner(bool forceAcTip)
{
    if (IsQuiet())
        return;
    if (forceAcTip || (g_IniSettings.AC_Adapter.Flag == 1 && !g_IniSettings.UI.bNoAcRemovalMessage))
        ShowAcTip();
    Print("\n\n");
    PrintCentered("%s %s", kToolName, kToolVersion);
    PrintCentered("%s", kNotice);
    Print("\n\n\n");
}

void ShowUsageHeader()
{
    Print("\n    %s %s\n", kToolName, kToolVersion);
    Print("    %s\n\n", kNotice);
    Print("\nUSAGE:Updrix filename [Option]\n");
}

bool AskYesNo(std::string_view prompt)
{
    return AskForKey(prompt, "Yy");
}

bool AskContinue(std::string_view prompt)
{
    return AskForKey(prompt, "Cc");
}

int WaitAnyKey(std::string_view prompt)
{
    if (IsQuiet())
        return 0;
    Print("%s", std::string(prompt).c_str());
    FlushStdStreams();
    return LibGetch();
}

HiddenCursor::HiddenCursor()
{
    MachineShowCursor(false);
}

HiddenCursor::~HiddenCursor()
{
    ShowNormalCursor();
}

void ShowNormalCursor()
{
    MachineShowCursor(true);
}
