// Console lines, the banner and the prompts. In quiet mode none of them prints.
#pragma once

#include <string_view>

inline constexpr int kScreenWidth = 80;

// False in a Windows NT DOS box.
bool IsPureDos();

[[gnu::format(printf, 1, 2)]] void Print(const char* format, ...);
// These two end the line.
[[gnu::format(printf, 1, 2)]] void PrintCentered(const char* format, ...);
[[gnu::format(printf, 2, 3)]] void PrintIndented(int blanks, const char* format, ...);
void FlushStdStreams();
void ClearScreen();
// On: that many rows from the cursor turn white on red. Off: one row turns white on black.
void SetBoxColor(bool on, int rows = 1);

void ShowToolBanner(bool forceAcTip = false);
void ShowUsageHeader();

// A prompt is plain text, never a format. In quiet mode no key is read and the answer is yes.
bool AskYesNo(std::string_view prompt);
bool AskContinue(std::string_view prompt);
// Gives the key; 0 in quiet mode.
int WaitAnyKey(std::string_view prompt);

// Also for a run that ends without unwinding a HiddenCursor.
void ShowNormalCursor();

class HiddenCursor {
public:
    HiddenCursor();
    HiddenCursor(const HiddenCursor&) = delete;
    HiddenCursor& operator=(const HiddenCursor&) = delete;
    ~HiddenCursor();
};
