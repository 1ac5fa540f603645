// Binds machine.h to the process's simulated PC.
#include "machine/machine.h"

#include "sim/process.h"

using sim::CurrentPc;

// The linker is asked for this symbol, so the binding is taken wherever it stands on a link line.
extern "C" const char k4r_sim_machine = 0;

namespace {

void RequireConventional(uint32_t address, size_t size)
{
    if (uint64_t{address} + size > sim::kMiB)
        sim::ProtectionFault("access past the first megabyte from", address);
}

// Whoever is asked for input may first want to see what the firmware has been told.
sim::Keyboard& AwaitedKeyboard()
{
    CurrentPc().trace.Flush();
    return CurrentPc().keyboard;
}

template <typename Value>
void InString(uint16_t port, std::span<Value> values)
{
    for (Value& value : values)
        value = static_cast<Value>(CurrentPc().In(port, sizeof(Value)));
}

template <typename Value>
void OutString(uint16_t port, std::span<const Value> values)
{
    for (const Value value : values)
        CurrentPc().Out(port, sizeof(Value), value);
}

} // namespace

void MachineSoftwareSmi(CpuRegisters& registers)
{
    CurrentPc().SoftwareSmi(registers);
}

void MachineCpuId(CpuRegisters& registers)
{
    CurrentPc().CpuId(registers);
}

uint64_t MachineReadMsr(uint32_t number)
{
    return CurrentPc().board.msrs[number];
}

void MachineWriteMsr(uint32_t number, uint64_t value)
{
    CurrentPc().board.msrs[number] = value;
}

uint8_t MachineIn8(uint16_t port)
{
    return CurrentPc().In(port, sizeof(uint8_t));
}

uint16_t MachineIn16(uint16_t port)
{
    return CurrentPc().In(port, sizeof(uint16_t));
}

uint32_t MachineIn32(uint16_t port)
{
    return CurrentPc().In(port, sizeof(uint32_t));
}

void MachineOut8(uint16_t port, uint8_t value)
{
    CurrentPc().Out(port, sizeof value, value);
}

void MachineOut16(uint16_t port, uint16_t value)
{
    CurrentPc().Out(port, sizeof value, value);
}

void MachineOut32(uint16_t port, uint32_t value)
{
    CurrentPc().Out(port, sizeof value, value);
}

void MachineInString8(uint16_t port, std::span<uint8_t> values)
{
    InString(port, values);
}

void MachineInString16(uint16_t port, std::span<uint16_t> values)
{
    InString(port, values);
}

void MachineInString32(uint16_t port, std::span<uint32_t> values)
{
    InString(port, values);
}

void MachineOutString8(uint16_t port, std::span<const uint8_t> values)
{
    OutString(port, values);
}

void MachineOutString16(uint16_t port, std::span<const uint16_t> values)
{
    OutString(port, values);
}

void MachineOutString32(uint16_t port, std::span<const uint32_t> values)
{
    OutString(port, values);
}

std::optional<ConventionalBlock> MachineAllocConventional(uint16_t paragraphs)
{
    return CurrentPc().dpmi.AllocConventional(paragraphs);
}

void MachineFreeConventional(uint16_t selector)
{
    CurrentPc().dpmi.FreeConventional(selector);
}

void MachineReadConventional(uint32_t address, std::span<uint8_t> data)
{
    RequireConventional(address, data.size());
    CurrentPc().memory.Read(address, data);
}

void MachineWriteConventional(uint32_t address, std::span<const uint8_t> data)
{
    RequireConventional(address, data.size());
    CurrentPc().memory.Write(address, data);
}

std::optional<uint32_t> MachineMapPhysical(uint32_t address, uint32_t size)
{
    return CurrentPc().dpmi.MapPhysical(address, size);
}

void MachineUnmapPhysical(uint32_t linear)
{
    CurrentPc().dpmi.UnmapPhysical(linear);
}

std::optional<uint16_t> MachineAllocDescriptor(uint32_t linear, uint32_t size)
{
    return CurrentPc().dpmi.AllocDescriptor({linear, size});
}

void MachineFreeDescriptor(uint16_t selector)
{
    CurrentPc().dpmi.FreeDescriptor(selector);
}

void MachineFarRead(uint16_t selector, uint32_t offset, std::span<uint8_t> data)
{
    CurrentPc().dpmi.FarRead(selector, offset, data);
}

void MachineFarWrite(uint16_t selector, uint32_t offset, std::span<const uint8_t> data)
{
    CurrentPc().dpmi.FarWrite(selector, offset, data);
}

std::optional<PhysMemInfo> MachineAllocMemoryBlock(uint32_t size)
{
    return CurrentPc().dpmi.AllocMemoryBlock(size);
}

bool MachineFreeMemoryBlock(uint32_t handle)
{
    return CurrentPc().dpmi.FreeMemoryBlock(handle);
}

bool MachineLockLinear(uint32_t linear, uint32_t size)
{
    return CurrentPc().dpmi.Lock({linear, size});
}

void MachineUnlockLinear(uint32_t linear, uint32_t size)
{
    CurrentPc().dpmi.Unlock({linear, size});
}

void MachineDelay(uint32_t microseconds)
{
    CurrentPc().clock.Delay(microseconds);
}

std::time_t MachineTime()
{
    return CurrentPc().clock.Now();
}

int MachineReadKey()
{
    return AwaitedKeyboard().ReadKey();
}

std::optional<std::string> MachineReadLine(bool echo)
{
    return AwaitedKeyboard().ReadLine(echo);
}

void MachineWriteText(std::string_view text)
{
    CurrentPc().screen.Write(text);
}

void MachineWriteColoredText(std::string_view text, uint8_t attribute)
{
    CurrentPc().screen.Write(text, attribute);
}

void MachinePaintRows(uint8_t attribute, int rows)
{
    CurrentPc().screen.PaintRows(attribute, rows);
}

CursorPosition MachineGetCursor()
{
    return CurrentPc().screen.Cursor();
}

void MachineSetCursor(CursorPosition position)
{
    CurrentPc().screen.SetCursor(position);
}

void MachineShowCursor(bool visible)
{
    CurrentPc().screen.ShowCursor(visible);
}

void MachineClearScreen()
{
    CurrentPc().screen.Clear();
}

DosVersion MachineTrueDosVersion()
{
    return CurrentPc().board.dosVersion;
}

// The host knows the program's file better than the name it was started by does.
std::string MachineProgramPath(const char* /*argv0*/)
{
    return CurrentPc().files.ProgramPath();
}

std::FILE* MachineOpenFile(const char* path, const char* mode)
{
    return CurrentPc().files.Open(path, mode);
}

bool MachinePathExists(const char* path)
{
    return CurrentPc().files.PathExists(path);
}

bool MachineRemoveFile(const char* path)
{
    return CurrentPc().files.Remove(path);
}

bool MachineRenameFile(const char* from, const char* to)
{
    return CurrentPc().files.Rename(from, to);
}

bool MachineMakeDirectory(const char* path)
{
    return CurrentPc().files.MakeDirectory(path);
}

std::optional<std::string> MachineCurrentDirectory()
{
    return CurrentPc().files.CurrentDirectory();
}

void MachinePause()
{
    MachineWriteText("Press any key to continue . . .");
    MachineReadKey();
    MachineWriteText("\n");
}
