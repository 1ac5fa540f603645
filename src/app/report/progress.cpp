// The progress display: a label, a scale and a bar, redrawn in place.
#include "app/report/progress.h"

#include "app/config/settings.h"
#include "app/report/console.h"
#include "machine/machine.h"

#include <algorithm>

namespace {

constexpr char kDoneCell = '\xDB';
constexpr char kOpenCell = '\xB0';
constexpr uint8_t kBlueOnBlack = 0x01;

constexpr int kDisplayRows = 3;
constexpr int kLabelColumn = 24;
constexpr int kBarColumn = 11;
constexpr int kBarCells = 50;
constexpr int kPercentColumn = 65;

std::optional<int> g_labelRow;

int PercentDone(uint32_t address, uint32_t size, uint32_t partSize)
{
    if (partSize == 0)
        return 0;
    const uint32_t romBase = 0 - partSize;
    const uint64_t done = uint64_t{address - romBase} + size;
    return static_cast<int>(std::min<uint64_t>(done, partSize) * 100 / partSize);
}

// Written from left to right without a cursor move, so that redirected output reads as well.
void DrawBar(int percent)
{
    const int doneCells = percent * kBarCells / 100;
    Print("%*s", kBarColumn, "");
    MachineWriteColoredText(std::string(doneCells, kDoneCell), kBlueOnBlack);
    Print("%-*s %02d%%\n", kPercentColumn - kBarColumn - doneCells,
          std::string(kBarCells - doneCells, kOpenCell).c_str(), percent);
}

} // namespace

void ShowFlashProgress(const char* label, uint32_t address, uint32_t size, uint32_t partSize)
{
    if (IsQuiet())
        return;
    if (g_labelRow)
        MachineSetCursor({*g_labelRow, 0});

    Print("%*s%s at %Xh        \n"
          "          0%%         25%%          50%%         75%%          100%%\n",
          kLabelColumn, "", label, address);
    DrawBar(PercentDone(address, size, partSize));

    // Asked only now, as the screen may have scrolled.
    if (!g_labelRow)
        g_labelRow = std::max(MachineGetCursor().row - kDisplayRows, 0);
}
