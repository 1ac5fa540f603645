// Binds machine.h to the process's simulated PC.
#include "machine/machine.h"

#include "sim/heap.h"
#include "sim/process.h"

// The linker is asked for this symbol, so the binding is taken wherever it stands on a link line.
extern "C" const char k4r_sim_machine = 0;

namespace {

// The PC at work for the rest of the full expression that asks for it, or for the scope of one
// that is named: what it allocates then is the machine's, not the program's.
class Visit {
public:
    sim::Pc& operator*() const { return sim::CurrentPc(); }
    sim::Pc* operator->() const { return &sim::CurrentPc(); }

private:
    sim::SimulatorAtWork atWork_;
};

Visit ThePc()
{
    return {};
}

void RequireConventional(uint32_t address, size_t size)
{
    if (uint64_t{address} + size > sim::kMiB)
        sim::ProtectionFault("access past the first megabyte from", address);
}

// Whoever is asked for input may first want to see what the firmware has been told.
sim::Keyboard& AwaitedKeyboard(sim::Pc& pc)
{
    pc.trace.Flush();
    return pc.keyboard;
}

template <typename Value>
void InString(uint16_t port, std::span<Value> values)
{
    for (Value& value : values)
        value = static_cast<Value>(ThePc()->In(port, sizeof(Value)));
}

template <typename Value>
void OutString(uint16_t port, std::span<const Value> values)
{
    for (const Value value : values)
        ThePc()->Out(port, sizeof(Value), value);
}

} // namespace

void MachineSoftwareSmi(CpuRegisters& registers)
{
    ThePc()->SoftwareSmi(registers);
}

void MachineCpuId(CpuRegisters& registers)
{
    ThePc()->CpuId(registers);
}

uint64_t MachineReadMsr(uint32_t number)
{
    return ThePc()->board.msrs[number];
}

void MachineWriteMsr(uint32_t number, uint64_t value)
{
    ThePc()->board.msrs[number] = value;
}

uint8_t MachineIn8(uint16_t port)
{
    return ThePc()->In(port, sizeof(uint8_t));
}

uint16_t MachineIn16(uint16_t port)
{
    return ThePc()->In(port, sizeof(uint16_t));
}

uint32_t MachineIn32(uint16_t port)
{
    return ThePc()->In(port, sizeof(uint32_t));
}

void MachineOut8(uint16_t port, uint8_t value)
{
    ThePc()->Out(port, sizeof value, value);
}

void MachineOut16(uint16_t port, uint16_t value)
{
    ThePc()->Out(port, sizeof value, value);
}

void MachineOut32(uint16_t port, uint32_t value)
{
    ThePc()->Out(port, sizeof value, value);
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
    return ThePc()->dpmi.AllocConventional(paragraphs);
}

void MachineFreeConventional(uint16_t selector)
{
    ThePc()->dpmi.FreeConventional(selector);
}

void MachineReadConventional(uint32_t address, std::span<uint8_t> data)
{
    const Visit pc;
    RequireConventional(address, data.size());
    pc->memory.Read(address, data);
}

void MachineWriteConventional(uint32_t address, std::span<const uint8_t> data)
{
    const Visit pc;
    RequireConventional(address, data.size());
    pc->memory.Write(address, data);
}

std::optional<uint32_t> MachineMapPhysical(uint32_t address, uint32_t size)
{
    return ThePc()->dpmi.MapPhysical(address, size);
}

void MachineUnmapPhysical(uint32_t linear)
{
    ThePc()->dpmi.UnmapPhysical(linear);
}

std::optional<uint16_t> MachineAllocDescriptor(uint32_t linear, uint32_t size)
{
    return ThePc()->dpmi.AllocDescriptor({linear, size});
}

void MachineFreeDescriptor(uint16_t selector)
{
    ThePc()->dpmi.FreeDescriptor(selector);
}

void MachineFarRead(uint16_t selector, uint32_t offset, std::span<uint8_t> data)
{
    ThePc()->dpmi.FarRead(selector, offset, data);
}

void MachineFarWrite(uint16_t selector, uint32_t offset, std::span<const uint8_t> data)
{
    ThePc()->dpmi.FarWrite(selector, offset, data);
}

std::optional<PhysMemInfo> MachineAllocMemoryBlock(uint32_t size)
{
    return ThePc()->dpmi.AllocMemoryBlock(size);
}

bool MachineFreeMemoryBlock(uint32_t handle)
{
    return ThePc()->dpmi.FreeMemoryBlock(handle);
}

bool MachineLockLinear(uint32_t linear, uint32_t size)
{
    return ThePc()->dpmi.Lock({linear, size});
}

void MachineUnlockLinear(uint32_t linear, uint32_t size)
{
    ThePc()->dpmi.Unlock({linear, size});
}

void MachineDelay(uint32_t microseconds)
{
    ThePc()->clock.Delay(microseconds);
}

std::time_t MachineTime()
{
    return ThePc()->clock.Now();
}

int MachineReadKey()
{
    return AwaitedKeyboard(*ThePc()).ReadKey();
}

std::optional<std::string> MachineReadLine(bool echo)
{
    return AwaitedKeyboard(*ThePc()).ReadLine(echo);
}

void MachineWriteText(std::string_view text)
{
    ThePc()->screen.Write(text);
}

void MachineWriteColoredText(std::string_view text, uint8_t attribute)
{
    ThePc()->screen.Write(text, attribute);
}

void MachinePaintRows(uint8_t attribute, int rows)
{
    ThePc()->screen.PaintRows(attribute, rows);
}

CursorPosition MachineGetCursor()
{
    return ThePc()->screen.Cursor();
}

void MachineSetCursor(CursorPosition position)
{
    ThePc()->screen.SetCursor(position);
}

void MachineShowCursor(bool visible)
{
    ThePc()->screen.ShowCursor(visible);
}

void MachineClearScreen()
{
    ThePc()->screen.Clear();
}

DosVersion MachineTrueDosVersion()
{
    return ThePc()->board.dosVersion;
}

// The host knows the program's file better than the name it was started by does.
std::string MachineProgramPath(const char* /*argv0*/)
{
    return ThePc()->files.ProgramPath();
}

std::FILE* MachineOpenFile(const char* path, const char* mode)
{
    return ThePc()->files.Open(path, mode);
}

bool MachinePathExists(const char* path)
{
    return ThePc()->files.PathExists(path);
}

bool MachineRemoveFile(const char* path)
{
    return ThePc()->files.Remove(path);
}

bool MachineRenameFile(const char* from, const char* to)
{
    return ThePc()->files.Rename(from, to);
}

bool MachineMakeDirectory(const char* path)
{
    return ThePc()->files.MakeDirectory(path);
}

std::optional<std::string> MachineCurrentDirectory()
{
    return ThePc()->files.CurrentDirectory();
}

void MachinePause()
{
    MachineWriteText("Press any key to continue . . .");
    MachineReadKey();
    MachineWriteText("\n");
}
