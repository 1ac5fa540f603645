// Builds the process's PC from the environment and sees it through every way of ending.
#include "sim/process.h"

#include "sim/heap.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace sim {
namespace {

constexpr int kBadBoardStatus = 70;

// Outlives the program's static objects, whose destructors may still use the machine.
Pc* g_pc = nullptr;

[[gnu::destructor]] void OnExit()
{
    const SimulatorAtWork atWork;
    if (g_pc)
        g_pc->ProgramExits();
}

void OnFatalSignal(int number)
{
    OnExit();
    std::signal(number, SIG_DFL);
    std::raise(number);
}

void WatchSignals()
{
    // A signal that the process was told to ignore, as under nohup, stays ignored.
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT})
        if (std::signal(number, OnFatalSignal) == SIG_IGN)
            std::signal(number, SIG_IGN);
    // Unplugging the screen does not stop a PC in the middle of an update.
    std::signal(SIGPIPE, SIG_IGN);
}

// Else the next file opened would become the keyboard or, worse, flash.bin the screen.
void FillClosedStandardStreams()
{
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (fcntl(stream, F_GETFD) < 0)
            open("/dev/null", O_RDWR);
}

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::unique_ptr<Pc> CreateFromEnvironment()
{
    FillClosedStandardStreams();
    std::string error;
    std::unique_ptr<Pc> pc = Pc::Create(
        {.boardFolder = Environment("KOVRA_BOARD"), .driveFolder = Environment("KOVRA_DRIVE")},
        error);
    if (!pc) {
        std::fprintf(stderr, "simulated PC: %s\n", error.c_str());
        std::_Exit(kBadBoardStatus);
    }
    WatchSignals();
    return pc;
}

} // namespace

Pc& CurrentPc()
{
    if (!g_pc)
        g_pc = CreateFromEnvironment().release();
    return *g_pc;
}

void InstallPc(std::unique_ptr<Pc> pc)
{
    const std::unique_ptr<Pc> old(std::exchange(g_pc, pc.release()));
    if (old)
        old->ProgramExits();
}

} // namespace sim
