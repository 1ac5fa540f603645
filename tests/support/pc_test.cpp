// Installs and removes the fixture's PC.
#include "support/pc_test.h"

#include <utility>

namespace support {

PcTest::~PcTest()
{
    Shutdown();
}

sim::Pc& PcTest::Boot(std::string_view keys)
{
    Shutdown();
    screen.clear();
    portAccesses.clear();
    ending.reset();

    board.files.WriteText("board.ini", board.AllKeys() + std::string(keys));
    const sim::PcSetup setup{
        .boardFolder = board.files.Path(),
        .driveFolder = board.disk.Path(),
        .workingFolder = board.disk.Path(),
        .programFile = programFile,
        .typed = "",
        .screen = [this](std::string_view text) { screen += text; },
        .screenIsTerminal = terminal,
    };
    std::string error;
    std::unique_ptr<sim::Pc> fresh = sim::Pc::Create(setup, error);
    if (!fresh)
        throw std::invalid_argument(error);
    fresh->onEnd = [this](sim::Ending how) { ending = how; };
    fresh->onPortAccess = [this](const sim::PortAccess& access) { portAccesses.push_back(access); };
    sim::InstallPc(std::move(fresh));
    running_ = true;
    return pc();
}

void PcTest::Shutdown()
{
    if (!std::exchange(running_, false))
        return;
    EXPECT_EQ(pc().dpmi.Usage().conventionalBlocks, 0u) << "conventional memory was leaked";
    sim::InstallPc(nullptr);
}

SmiTrace PcTest::Trace() const
{
    pc().trace.Flush();
    SmiTrace trace = ParseSmiTrace(board.files.ReadText("trace.log"));
    trace.clockMs = pc().clock.Milliseconds();
    return trace;
}

} // namespace support

std::ostream& sim::operator<<(std::ostream& stream, const PortAccess& access)
{
    return stream << (access.write ? "out" : "in") << 8 * access.width << ' ' << Hex(access.port, 4)
                  << ' ' << Hex(access.value, 2 * access.width);
}
