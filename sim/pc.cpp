// Puts the PC together, and ends its run.
#include "sim/pc.h"

#include "sim/acpi.h"

#include <tuple>
#include <unistd.h>
#include <utility>

namespace sim {
namespace {

constexpr int kPowerLossStatus = 137;

// A machine that is switched off runs no exit handlers, nor a sanitizer's leak check.
void EndProcess(Ending how)
{
    std::fflush(stdout);
    _exit(how == Ending::PowerLoss ? kPowerLossStatus : 0);
}

Screen ConnectScreen(const PcSetup& setup)
{
    if (setup.screen)
        return {setup.screen, setup.screenIsTerminal};
    const bool terminal = isatty(STDOUT_FILENO) != 0;
    const auto print = [terminal](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        if (terminal)
            std::fflush(stdout);
    };
    return {print, terminal};
}

} // namespace

std::unique_ptr<Pc> Pc::Create(const PcSetup& setup, std::string& error)
{
    if (!setup.driveFolder.empty() && !IsFolder(setup.driveFolder)) {
        error = setup.driveFolder + ": no such folder for drive C:";
        return nullptr;
    }
    // First of all, so that not even a refused board keeps the trace of an earlier run.
    Trace trace;
    if (setup.writeTrace && IsFolder(setup.boardFolder))
        trace.Open(setup.boardFolder + "/trace.log");

    std::optional<Board> board =
        setup.boardFolder.empty() ? Board() : LoadBoard(setup.boardFolder, error);
    if (!board) {
        trace.End(Ending::Exit, 0, 0);
        return nullptr;
    }
    std::unique_ptr<Pc> pc(new Pc(std::move(*board), setup));
    pc->trace = std::move(trace);
    return pc;
}

Pc::Pc(Board loaded, const PcSetup& setup)
    : board(std::move(loaded)), clock(board.startTime ? *board.startTime : std::time(nullptr)),
      flash(board), memory(flash), dpmi(board, memory), cmos(board), ports(board, cmos),
      files(setup.driveFolder, setup.workingFolder, setup.programFile),
      screen(ConnectScreen(setup)), keyboard(setup.typed, screen), onEnd(EndProcess),
      ownsTerminal_(!setup.screen)
{
    if (board.folder.empty())
        memory.onBiosAreaRead = [this] { HintAtMissingBoard(); };
    else if (board.ownTables)
        PlaceFirmwareTables(board, memory);
    for (const MemoryOverlay& overlay : board.overlays)
        memory.LayOver(overlay);
}

void Pc::SoftwareSmi(CpuRegisters& registers)
{
    if (beforeSmi)
        beforeSmi(registers, *this);
    const CpuRegisters request = registers;

    std::optional<Ending> ending;
    if (board.folder.empty())
        HintAtMissingBoard();
    else if (static_cast<uint16_t>(registers.edx) == board.smi.port)
        ending = RunSmiHandler(*this, registers);

    if (afterSmi)
        afterSmi(request, registers, *this);
    if (ending) {
        // The program has had no chance to free the buffer of the call that ends the run.
        Finish(*ending, dpmi.ConventionalFrom(request.esi).empty() ? 0 : 1);
        onEnd(*ending);
    }
}

uint32_t Pc::In(uint16_t port, int width)
{
    const uint32_t value = ports.In(port, width);
    if (onPortAccess)
        onPortAccess({false, port, width, value});
    return value;
}

void Pc::Out(uint16_t port, int width, uint32_t value)
{
    if (onPortAccess)
        onPortAccess({true, port, width, value});
    if (port == board.smi.port && width == 1) {
        CpuRegisters registers{.eax = value, .edx = port};
        SoftwareSmi(registers);
    } else if (const std::optional<Ending> ending = ports.Out(port, width, value)) {
        Finish(*ending, 0);
        onEnd(*ending);
    }
}

void Pc::CpuId(CpuRegisters& registers) const
{
    const auto leaf = board.cpuId.find({registers.eax, registers.ecx});
    const auto answer = leaf != board.cpuId.end() ? leaf->second : std::array<uint32_t, 4>();
    registers = {answer[0], answer[1], answer[2], answer[3], registers.esi, registers.edi};
}

void Pc::ProgramExits()
{
    if (!ending_)
        Finish(Ending::Exit, 0);
    trace.Flush();
}

void Pc::Finish(Ending how, size_t blocksInUse)
{
    ending_ = how;
    trace.End(how, clock.Milliseconds(), dpmi.Usage().conventionalBlocks - blocksInUse);
    keyboard.RestoreTerminal();
    if (const std::string_view restore = screen.RestoreSequence();
        ownsTerminal_ && !restore.empty())
        std::ignore = write(STDOUT_FILENO, restore.data(), restore.size());
}

void Pc::HintAtMissingBoard()
{
    if (std::exchange(hinted_, true))
        return;
    std::fflush(stdout);
    std::fputs("This simulated PC has no firmware: set KOVRA_BOARD to a board folder "
               "(see docs/simulated-machine.md).\n",
               stderr);
}

} // namespace sim
