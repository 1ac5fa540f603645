// The clock, the DOS version, files and folders.
#include "machine/dos/interrupt.h"

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint16_t kBiosWait = 0x8600;          // interrupt 15h: CX:DX microseconds
constexpr uint16_t kDosGetTime = 0x2C00;        // interrupt 21h: -> DH seconds, DL hundredths
constexpr uint16_t kDosGetTrueVersion = 0x3306; // interrupt 21h: -> BL major, BH minor

// Bit 4 of port 61h flips at each memory refresh request, which the timer of an AT-compatible board
// makes every 15.085 µs. Later chipsets keep the bit for the programs that time themselves by it.
constexpr uint16_t kSystemControlPort = 0x61;
constexpr uint8_t kRefreshToggle = 0x10;
constexpr uint64_t kNanosecondsPerFlip = 15085;
constexpr uint64_t kNanosecondsPerMicrosecond = 1000;
// No read of a port takes under 10 ns, so a bit that flips does so well within this many reads.
constexpr uint32_t kReadsWithoutFlip = 16384;

constexpr uint32_t kHundredthsPerSecond = 100;
constexpr uint32_t kHundredthsPerMinute = 60 * kHundredthsPerSecond;
constexpr uint32_t kMicrosecondsPerHundredth = 10000;
// The DOS clock moves in steps of 55 ms, and the first may come at once.
constexpr uint32_t kHundredthsPerStep = 6;

constexpr size_t kMaxPath = 260;
constexpr mode_t kFolderMode = 0777;

uint32_t HundredthsOfMinute()
{
    CpuRegisters registers{.eax = kDosGetTime};
    Interrupt<INT_DOS>(registers);
    return HighByte(registers.edx) * kHundredthsPerSecond + LowByte(registers.edx);
}

// The first flip may come at once, so it counts for nothing. A flip that the loop misses, while an
// interrupt or an SMI holds the processor, makes the wait longer and never shorter. False, after
// part of the wait, when the bit stands still.
bool WaitByRefreshToggle(uint32_t microseconds)
{
    const uint64_t nanoseconds = uint64_t{microseconds} * kNanosecondsPerMicrosecond;
    const uint64_t flips = (nanoseconds + kNanosecondsPerFlip - 1) / kNanosecondsPerFlip + 1;
    uint8_t before = MachineIn8(kSystemControlPort) & kRefreshToggle;
    for (uint64_t seen = 0; seen < flips; ++seen) {
        uint32_t reads = 0;
        uint8_t now = before;
        while (now == before) {
            if (reads++ == kReadsWithoutFlip)
                return false;
            now = MachineIn8(kSystemControlPort) & kRefreshToggle;
        }
        before = now;
    }
    return true;
}

// Coarse, but independent of the chipset.
void WaitByDosClock(uint32_t microseconds)
{
    const uint32_t wanted = microseconds / kMicrosecondsPerHundredth + 1 + kHundredthsPerStep;
    uint32_t before = HundredthsOfMinute();
    for (uint32_t passed = 0; passed < wanted;) {
        const uint32_t now = HundredthsOfMinute();
        passed += (now + kHundredthsPerMinute - before) % kHundredthsPerMinute;
        before = now;
    }
}

// A C library may hand out paths with forward slashes.
std::string WithBackslashes(std::string path)
{
    std::ranges::replace(path, '/', '\\');
    return path;
}

} // namespace

// The BIOS refuses when it lacks the service or its timer is in use. The time must pass anyway, and
// not much more of it: an update waits 10 ms after each of its thousands of SMIs. The DOS clock
// times the whole wait afresh, and only where the refresh toggle cannot.
void MachineDelay(uint32_t microseconds)
{
    if (!Interrupt<INT_SYSTEM>(
            {.eax = kBiosWait, .ecx = HighWord(microseconds), .edx = LowWord(microseconds)}) &&
        !WaitByRefreshToggle(microseconds))
        WaitByDosClock(microseconds);
}

std::time_t MachineTime()
{
    return std::time(nullptr);
}

// A DOS before 5.0 lacks the function and leaves BX alone, which reads as 0.0.
DosVersion MachineTrueDosVersion()
{
    CpuRegisters registers{.eax = kDosGetTrueVersion};
    Interrupt<INT_DOS>(registers);
    return {.majorNumber = LowByte(registers.ebx), .minorNumber = HighByte(registers.ebx)};
}

// DOS gives a program its full path, whatever was typed.
std::string MachineProgramPath(const char* argv0)
{
    return WithBackslashes(argv0);
}

std::FILE* MachineOpenFile(const char* path, const char* mode)
{
    return std::fopen(path, mode);
}

bool MachinePathExists(const char* path)
{
    return access(path, F_OK) == 0;
}

bool MachineRemoveFile(const char* path)
{
    return unlink(path) == 0;
}

// DOS itself never replaces a file, but a C library may.
bool MachineRenameFile(const char* from, const char* to)
{
    return !MachinePathExists(to) && std::rename(from, to) == 0;
}

bool MachineMakeDirectory(const char* path)
{
    struct stat status {};
    return mkdir(path, kFolderMode) == 0 || (stat(path, &status) == 0 && S_ISDIR(status.st_mode));
}

std::optional<std::string> MachineCurrentDirectory()
{
    char path[kMaxPath];
    if (getcwd(path, sizeof path) == nullptr)
        return std::nullopt;
    return WithBackslashes(path);
}

// Without a command interpreter there is still a key to wait for.
void MachinePause()
{
    if (std::system("pause") != 0)
        MachineReadKey();
}
