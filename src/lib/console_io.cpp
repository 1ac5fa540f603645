// Small console services.
#include "lib/console_io.h"

#include "lib/guid_text.h"
#include "lib/runtime.h"
#include "machine/machine.h"

void ShowSpinner(uint32_t step)
{
    constexpr std::string_view kPhases = "\\|/";
    LibPrintf("\rNow processing... %c", kPhases[step % kPhases.size()]);
}

uint32_t DumpVariable(std::u16string_view name, const Guid& guid, uint32_t attributes,
                      ByteView data)
{
    constexpr unsigned kBytesPerLine = 16;
    const unsigned size = SizeOf(data);

    LibPrintf("\nVariable Name: ");
    for (const char16_t unit : name)
        LibPrintf("%c", static_cast<char>(unit));
    LibPrintf("\n      GUID = ");
    PrintGuid(&guid);
    LibPrintf("      Attributes: 0x%x\n", static_cast<unsigned>(attributes));
    LibPrintf("      Variable Data Size = %02x\n", size);
    LibPrintf("      Data:");
    for (unsigned i = 0; i < size; ++i) {
        if (i % kBytesPerLine == 0)
            LibPrintf("\n            %07X0: ", i / kBytesPerLine);
        LibPrintf("%02X ", data[i]);
    }
    return size;
}

char ReadConsoleChar()
{
    const std::optional<std::string> line = MachineReadLine(true);
    if (!line)
        return '\0';
    return line->empty() ? '\n' : line->front();
}

void WaitForEscKey()
{
    constexpr int kEscape = 27;
    while (LibGetch() != kEscape) {
    }
}

void PauseConsole()
{
    MachinePause();
}
