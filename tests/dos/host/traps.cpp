// Starts the program, and carries out each instruction that Linux refuses it.
#include "dos/host/host.h"

#include <csignal>
#include <cstring>
#include <ucontext.h>

using sim::CurrentPc;

namespace {

enum Opcode : uint8_t {
    TWO_BYTES = 0x0F,
    WORD_OPERAND = 0x66,
    IN_STRING_BYTE = 0x6C,
    IN_STRING = 0x6D,
    OUT_STRING_BYTE = 0x6E,
    OUT_STRING = 0x6F,
    INT = 0xCD,
    IN_BYTE = 0xEC,
    IN = 0xED,
    OUT_BYTE = 0xEE,
    OUT = 0xEF,
    REPEAT = 0xF3,
};
enum SecondOpcode : uint8_t { WRMSR = 0x30, RDMSR = 0x32 };

constexpr greg_t kCarryFlag = 1;
constexpr greg_t kDirectionFlag = 1 << 10;

bool ServeInterrupt(uint8_t vector, CpuRegisters& registers)
{
    if (vector != 0x21)
        host::FlushOutput();
    switch (vector) {
    case 0x10:
        return host::ServeVideo(registers);
    case 0x15:
        return host::ServeSystem(registers);
    case 0x21:
        return host::ServeDos(registers);
    case 0x31:
        return host::ServeDpmi(registers);
    default:
        sim::ProtectionFault("nobody serves interrupt", vector);
    }
}

// Bit 4 of port 61h flips at each refresh request of the timer, every 15.085 µs of the virtual
// clock, and each read of the port moves that clock on: a wait that times itself by the bit ends.
uint32_t InPort(uint16_t port, int width)
{
    constexpr uint16_t kSystemControlPort = 0x61;
    constexpr uint32_t kRefreshToggle = 0x10;
    constexpr uint64_t kNanosecondsPerFlip = 15085;
    sim::Pc& pc = CurrentPc();
    const uint32_t value = pc.In(port, width);
    if (port != kSystemControlPort || width != 1)
        return value;
    pc.clock.Delay(host::g_quirks.systemControlReadMicroseconds);
    const bool flipped = pc.clock.Microseconds() * 1000 / kNanosecondsPerFlip % 2 != 0;
    return (value & ~kRefreshToggle) |
           (flipped && !host::g_quirks.refreshToggleStands ? kRefreshToggle : 0);
}

void AccessPort(bool write, int width, CpuRegisters& registers)
{
    sim::Pc& pc = CurrentPc();
    const uint16_t port = host::Word(registers.edx);
    const uint32_t mask = UINT32_MAX >> (32 - 8 * width);
    if (!write)
        registers.eax = (registers.eax & ~mask) | InPort(port, width);
    else if (width == 1 && port == pc.board.smi.port)
        pc.SoftwareSmi(registers);
    else
        pc.Out(port, width, registers.eax & mask);
}

// One element after the other, from ESI or to EDI, ECX times, upward.
void AccessPortString(bool write, int width, CpuRegisters& registers)
{
    uint32_t& at = write ? registers.esi : registers.edi;
    for (; registers.ecx != 0; --registers.ecx, at += width) {
        void* element = reinterpret_cast<void*>(uintptr_t{at});
        CpuRegisters value{.edx = registers.edx};
        if (write)
            std::memcpy(&value.eax, element, width);
        AccessPort(write, width, value);
        if (!write)
            std::memcpy(element, &value.eax, width);
    }
}

void AccessMsr(bool write, CpuRegisters& registers)
{
    uint64_t& value = CurrentPc().board.msrs[registers.ecx];
    if (write)
        value = uint64_t{registers.edx} << 32 | registers.eax;
    registers.eax = static_cast<uint32_t>(value);
    registers.edx = static_cast<uint32_t>(value >> 32);
}

bool IsString(uint8_t opcode)
{
    return opcode >= IN_STRING_BYTE && opcode <= OUT_STRING;
}

// The DOS layer issues the string forms with a repeat prefix only: [66] F3 and the opcode.
int ExecuteString(const uint8_t* code, CpuRegisters& registers, greg_t flags)
{
    const bool words = code[0] == WORD_OPERAND;
    const uint8_t opcode = code[words ? 2 : 1];
    const bool bytes = opcode == IN_STRING_BYTE || opcode == OUT_STRING_BYTE;
    if ((bytes && words) || (flags & kDirectionFlag) != 0)
        sim::ProtectionFault("bad access by the instruction at", reinterpret_cast<uintptr_t>(code));
    AccessPortString(opcode == OUT_STRING_BYTE || opcode == OUT_STRING,
                     bytes   ? 1
                     : words ? 2
                             : 4,
                     registers);
    return words ? 3 : 2;
}

// Gives the length of the instruction.
int Execute(const uint8_t* code, CpuRegisters& registers, greg_t& flags)
{
    if ((code[0] == REPEAT && IsString(code[1])) ||
        (code[0] == WORD_OPERAND && code[1] == REPEAT && IsString(code[2])))
        return ExecuteString(code, registers, flags);
    if (code[0] == INT) {
        flags = ServeInterrupt(code[1], registers) ? flags & ~kCarryFlag : flags | kCarryFlag;
        return 2;
    }
    if (code[0] == IN_BYTE || code[0] == OUT_BYTE) {
        AccessPort(code[0] == OUT_BYTE, 1, registers);
        return 1;
    }
    if (code[0] == WORD_OPERAND && (code[1] == IN || code[1] == OUT)) {
        AccessPort(code[1] == OUT, 2, registers);
        return 2;
    }
    if (code[0] == IN || code[0] == OUT) {
        AccessPort(code[0] == OUT, 4, registers);
        return 1;
    }
    if (code[0] == TWO_BYTES && (code[1] == RDMSR || code[1] == WRMSR)) {
        AccessMsr(code[1] == WRMSR, registers);
        return 2;
    }
    sim::ProtectionFault("bad access by the instruction at", reinterpret_cast<uintptr_t>(code));
}

// The traps come from the DOS layer's own instructions, never from inside the C library, so the
// handler is free to use that.
[[gnu::force_align_arg_pointer]] void OnTrap(int /*signal*/, siginfo_t* /*info*/, void* context)
{
    constexpr std::pair<int, uint32_t CpuRegisters::*> kRegisters[] = {
        {REG_EAX, &CpuRegisters::eax}, {REG_EBX, &CpuRegisters::ebx}, {REG_ECX, &CpuRegisters::ecx},
        {REG_EDX, &CpuRegisters::edx}, {REG_ESI, &CpuRegisters::esi}, {REG_EDI, &CpuRegisters::edi},
    };
    greg_t* saved = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
    CpuRegisters registers{};
    for (const auto& [index, member] : kRegisters)
        registers.*member = saved[index];
    saved[REG_EIP] +=
        Execute(reinterpret_cast<const uint8_t*>(saved[REG_EIP]), registers, saved[REG_EFL]);
    for (const auto& [index, member] : kRegisters)
        saved[index] = static_cast<greg_t>(registers.*member);
}

void EndRun()
{
    host::FlushOutput();
    host::ReportHoldings();
}

} // namespace

extern "C" int __real_main(int argc, char** argv);

// The linker puts this in the place of main.
extern "C" int __wrap_main(int argc, char** argv)
{
    struct sigaction action {};
    action.sa_sigaction = OnTrap;
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGSEGV, &action, nullptr);

    sim::Pc& pc = CurrentPc();
    pc.onEnd = [switchOff = pc.onEnd](sim::Ending how) {
        EndRun();
        switchOff(how);
    };
    std::string programPath = pc.files.ProgramPath();
    argv[0] = programPath.data();

    const int status = __real_main(argc, argv);
    EndRun();
    return status;
}
