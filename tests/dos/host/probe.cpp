// Calls the parts of the DOS layer that the tool's flow does not reach, and prints the results.
#include "dos/host/host.h"

#include <cinttypes>

namespace {

void Processor()
{
    std::printf("%" PRIX64 "\n", MachineReadMsr(0x1B));
    MachineWriteMsr(0xC0000080, 0x0123456789ABCDEF);
    std::printf("%" PRIX64 "\n", sim::CurrentPc().board.msrs[0xC0000080]);

    CpuRegisters maker{};
    MachineCpuId(maker);
    const uint32_t name[] = {maker.ebx, maker.edx, maker.ecx, 0};
    CpuRegisters topology{.eax = 0x0B, .ecx = 1}; // gives the sub-leaf back in CL
    MachineCpuId(topology);
    std::printf("%s %X\n", reinterpret_cast<const char*>(name), topology.ecx & 0xFF);
}

void Ports()
{
    std::printf("%X %X %X\n", MachineIn8(0x300), MachineIn16(0x300), MachineIn32(0x300));
    sim::CurrentPc().onPortAccess = [](const sim::PortAccess& access) {
        std::printf("%X:%d:%X\n", access.port, access.width, access.value);
    };
    MachineOut8(0x310, 0x81);
    MachineOut16(0x311, 0x8283);
    MachineOut32(0x312, 0x84858687);
}

// Each input fills the elements of its span and not the one behind it, which stays 0.
void PortStrings()
{
    uint8_t bytes[3] = {};
    uint16_t words[3] = {};
    uint32_t dwords[3] = {};
    MachineInString8(0x300, std::span(bytes).first(2));
    MachineInString16(0x300, std::span(words).first(2));
    MachineInString32(0x300, std::span(dwords).first(2));
    std::printf("%X %X %X %X %X %X %X %X %X\n", bytes[0], bytes[1], bytes[2], words[0], words[1],
                words[2], dwords[0], dwords[1], dwords[2]);
    sim::CurrentPc().onPortAccess = [](const sim::PortAccess& access) {
        std::printf("%X:%d:%X\n", access.port, access.width, access.value);
    };
    const uint8_t outBytes[] = {0x81, 0x82};
    const uint16_t outWords[] = {0x8384, 0x8586};
    const uint32_t outDwords[] = {0x8788898A, 0x8B8C8D8E};
    MachineOutString8(0x310, outBytes);
    MachineOutString16(0x311, outWords);
    MachineOutString32(0x312, outDwords);
    MachineOutString8(0x313, {});
}

// Through a mapping and back, with the bytes on either side left alone.
bool RoundTrip(uint32_t address, uint32_t size)
{
    const std::optional<uint32_t> linear = MachineMapPhysical(address, size);
    const auto selector = linear ? MachineAllocDescriptor(*linear, size) : std::nullopt;
    if (!selector)
        return false;
    sim::Bytes expected(size + 2, 0xFF);
    const sim::Buffer pattern = std::span(expected).subspan(1, size);
    std::ranges::generate(pattern, [count = 0]() mutable { return ++count % 251; });
    sim::Bytes readBack(size + 2, 0xFF);
    MachineFarWrite(*selector, 0, pattern);
    MachineFarRead(*selector, 0, std::span(readBack).subspan(1, size));
    MachineFreeDescriptor(*selector);
    MachineUnmapPhysical(*linear);

    sim::Bytes physical(size + 2);
    sim::CurrentPc().memory.Read(address - 1, physical);
    return readBack == expected && physical == expected;
}

void Memory()
{
    uint32_t address = 0x10000FFF;
    for (const uint32_t size : {1, 2, 3, 4, 7, 0x100000, 0x100001, 0x234567}) {
        std::printf("%d", RoundTrip(address, size));
        address += 0x1000000;
    }
    std::printf(" %d%d%d\n", MachineMapPhysical(0x200001, 0).has_value(),
                MachineMapPhysical(0xFFFFFFFF, 2).has_value(),
                MachineAllocDescriptor(0x200000, 0).has_value());
}

void NoDescriptors()
{
    for (const uint16_t function : {0x0000, 0x0007, 0x0008}) {
        host::g_quirks.refusedDpmiFunction = function;
        uint8_t byte = 0;
        MachineReadConventional(0x500, {&byte, 1});
        std::printf("%X %d\n", byte, MachineAllocConventional(1).has_value());
    }
    host::g_quirks.refusedDpmiFunction.reset();
    MachineFreeConventional(MachineAllocConventional(1).value().selector);
}

void Keys()
{
    for (int i = 0; i < 2; ++i)
        std::printf("<%X>", MachineReadKey());
    for (const bool echo : {false, true, false})
        std::printf("[%s]", MachineReadLine(echo).value_or("ended").c_str());
    std::printf("<%X>", MachineReadKey());
}

void Keyboard()
{
    host::g_quirks.inputIsKeyboard = true;
    Keys();
}

void Screen()
{
    const auto print = [](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
    };
    sim::CurrentPc().screen = sim::Screen(print, true);
    MachineClearScreen();
    MachineShowCursor(false);
    MachinePaintRows(0x4F, 2);
    MachineWriteText("a\tb\xFF\n");
    MachineWriteColoredText("", 0x01);
    MachineWriteColoredText("c", 0x01);
    MachineSetCursor({3, 17});
    MachineShowCursor(true);
    std::printf("%d,%d", MachineGetCursor().row, MachineGetCursor().column);
}

// Each wait asked for, and how long it took of the virtual clock, in microseconds. The first begins
// a millisecond before a step of the DOS clock.
void TimeWaits(std::initializer_list<uint32_t> waits)
{
    sim::Clock& clock = sim::CurrentPc().clock;
    clock.Delay(58'023'000);
    for (const uint32_t microseconds : waits) {
        const uint64_t start = clock.Microseconds();
        MachineDelay(microseconds);
        std::printf("%" PRIu32 " %" PRIu64 "\n", microseconds, clock.Microseconds() - start);
    }
}

void Waits()
{
    TimeWaits({10'000, 1, 100'000});
}

// Each read of port 61h takes longer than the bit stands.
void WaitsOnSlowReads()
{
    host::g_quirks.systemControlReadMicroseconds = 40;
    TimeWaits({10'000, 1, 100'000});
}

// The last wait passes the end of the DOS clock's minute.
void WaitsOnAStandingToggle()
{
    host::g_quirks.refreshToggleStands = true;
    TimeWaits({10'000, 1, 3'000'000});
}

void Time()
{
    sim::CurrentPc().clock.Delay(61'999'000);
    std::printf("%ld", static_cast<long>(MachineTime()));
}

void Files()
{
    for (const char* folder : {"New", "NEW", "ONE.TXT", "NONE\\SUB"})
        std::printf("%d", MachineMakeDirectory(folder));
    for (const char* name : {"TWO.TXT", "C:\\WORK\\NEW\\MOVED.TXT"})
        std::printf(" %d", MachineRenameFile("ONE.TXT", name));
    std::printf(" %d", MachineRemoveFile("..\\GONE.TXT"));
    std::printf("%d", MachinePathExists("..\\GONE.TXT"));
    std::printf(" %s\n", MachineCurrentDirectory().value_or("?").c_str());
    MachinePause();
}

} // namespace

int main(int argc, char** argv)
{
    constexpr std::pair<std::string_view, void (*)()> kSteps[] = {
        {"processor", Processor},
        {"ports", Ports},
        {"port-strings", PortStrings},
        {"memory", Memory},
        {"no-descriptors", NoDescriptors},
        {"redirected", Keys},
        {"keyboard", Keyboard},
        {"screen", Screen},
        {"waits", Waits},
        {"waits-on-slow-reads", WaitsOnSlowReads},
        {"waits-on-a-standing-toggle", WaitsOnAStandingToggle},
        {"time", Time},
        {"files", Files},
    };
    for (const auto& [name, run] : kSteps) {
        if (argc == 2 && name == argv[1]) {
            run();
            return 0;
        }
    }
    return 1;
}
