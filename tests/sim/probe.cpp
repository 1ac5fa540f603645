// A small DOS program for the tests of how a run on the simulated PC ends.
#include "machine/firmware_ids.h"
#include "machine/machine.h"

#include <csignal>
#include <vector>

namespace {

uint32_t NewBuffer(std::string_view contents)
{
    const uint32_t address = MachineAllocConventional(0x1000)->segment * 16;
    MachineWriteConventional(address, std::vector<uint8_t>(contents.begin(), contents.end()));
    return address;
}

void Call(uint32_t function, uint32_t ecx, uint32_t esi, uint32_t edi)
{
    CpuRegisters registers{function << 8 | 0xEF, kInterfaceSignature, ecx, 0xB2, esi, edi};
    MachineSoftwareSmi(registers);
}

void Ask()
{
    MachineWriteText(std::to_string(MachineReadKey()));
    MachineWriteText(MachineReadLine(false).value_or("?"));
}

} // namespace

int main(int argc, char** argv)
{
    using namespace std::string_view_literals;
    MachineWriteText("started\n");
    MachineDelay(25000);
    for (const std::string_view step : std::span(argv + 1, argc - 1)) {
        if (step == "notice")
            Call(0x1F, 2, 0, 0);
        else if (step == "restart")
            Call(0x16, 2, NewBuffer("$FINISHI\x0D\0\0\0\0"sv), 0);
        else if (step == "write")
            Call(0x15, 0x10000, NewBuffer(""), 0xFFFF0000);
        else if (step == "leak")
            NewBuffer("");
        else if (step == "interrupt")
            std::raise(SIGTERM);
        else if (step == "ask")
            Ask();
    }
    return 3;
}
