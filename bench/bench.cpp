// Measures updates of simulated parts, and holds the figures against the tool's targets.
// Usage: bench PATH_OF_K4RKVT
#include "support/images.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace support;

namespace {

constexpr int kRepeats = 7; // of which the median counts
constexpr uint32_t kFewBlocks = 4;

constexpr double kMaxTimeRatio = 4;
constexpr double kMaxUpdateMb = 56;
constexpr double kMaxHelpMb = 10;

// What the protocol costs on the default board. Outside the block loop there are 45 calls, of
// which 32 are failed tries of functions that the board lacks. A block takes a notice and a read,
// and when it differs also a write, a notice and a read.
constexpr long kFixedCalls = 45;
constexpr long kFixedPausesMs = 32 * 100 + 500 + 3;
constexpr long kCallsPerBlock = 2;
constexpr long kMoreCallsPerWrite = 3;
constexpr long kMsPerCall = 10;

struct Case {
    uint32_t partSize;
    uint32_t blockSize;
    uint32_t changedBlocks;
};

struct Cost {
    double ms = 0;
    double peakMb = 0;
};

struct Result {
    Cost update;
    double copyMs = 0;
    long calls = 0;
    long clockMs = 0;
};

// A child's peak memory starts from its parent's, so all that is large happens in children too.
Cost InChild(const std::function<void()>& work)
{
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || status != 0)
        throw std::runtime_error("a step of the benchmark failed");
    const std::chrono::duration<double, std::milli> time = std::chrono::steady_clock::now() - start;
    return {time.count(), static_cast<double>(usage.ru_maxrss) / 1024};
}

Cost Run(std::vector<const char*> command)
{
    command.push_back(nullptr);
    return InChild([&] {
        dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
        dup2(open("screen.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
        execvp(command[0], const_cast<char**>(command.data()));
        _exit(127);
    });
}

// The test images hold no '$' by chance. Real ones do, and that is what tag searches stop at.
Bytes MakeLifelikeRom(const std::string& version, uint32_t size)
{
    Bytes rom = MakeRom({.version = version, .size = size, .tableOffset = 0});
    std::replace(rom.begin() + 4_KB, rom.end(), uint8_t{'#'}, uint8_t{'$'});
    return rom;
}

void WriteFiles(const TempFolder& folder, const Case& c)
{
    const Bytes old = MakeLifelikeRom("1.00", c.partSize);
    folder.Write("OLD.FD", old);
    folder.Write("NEW.FD", WithRangeOf(old, MakeLifelikeRom("1.01", c.partSize), 0,
                                       size_t{c.changedBlocks} * c.blockSize));
    folder.Write("board/board.ini", TextBytes("blocks = " + std::to_string(c.blockSize) + ", " +
                                              std::to_string(c.partSize / c.blockSize) + "\n"));
}

void ReadTrace(Result& result)
{
    std::ifstream trace("board/trace.log");
    for (std::string line; std::getline(trace, line);) {
        if (line.starts_with("smi "))
            ++result.calls;
        else
            std::sscanf(line.c_str(), "end how=restart clock_ms=%ld", &result.clockMs);
    }
}

double Median(std::vector<double> values)
{
    std::ranges::sort(values);
    return values[values.size() / 2];
}

Result Measure(const char* tool, const Case& c)
{
    const TempFolder folder;
    std::filesystem::current_path(folder.Path());
    std::filesystem::create_directory("board");
    InChild([&] { WriteFiles(folder, c); });

    Result result;
    std::vector<double> updates;
    std::vector<double> copies;
    for (int i = 0; i < kRepeats; ++i) {
        std::filesystem::remove("copy.bin");
        copies.push_back(Run({"cp", "OLD.FD", "copy.bin"}).ms +
                         Run({"cp", "NEW.FD", "copy.bin"}).ms +
                         Run({"cmp", "NEW.FD", "copy.bin"}).ms);
        std::filesystem::remove("board/flash.bin");
        Run({"cp", "OLD.FD", "board/flash.bin"});
        const Cost update = Run({tool, "NEW.FD"});
        Run({"cmp", "NEW.FD", "board/flash.bin"});
        updates.push_back(update.ms);
        result.update.peakMb = std::max(result.update.peakMb, update.peakMb);
    }
    result.update.ms = Median(updates);
    result.copyMs = Median(copies);
    ReadTrace(result);
    return result;
}

bool FollowsProtocol(const Case& c, const Result& result)
{
    const long calls = kFixedCalls + kCallsPerBlock * (c.partSize / c.blockSize) +
                       kMoreCallsPerWrite * c.changedBlocks;
    // The machine restarts inside the last call, before its pause.
    return result.calls == calls && result.clockMs == kFixedPausesMs + kMsPerCall * (calls - 1);
}

bool Report(const char* target, double figure, double limit)
{
    std::printf("%-52s %6.1f  (at most %g) %s\n", target, figure, limit,
                figure <= limit ? "" : "MISSED");
    return figure <= limit;
}

double HelpPeakMb(const char* tool)
{
    const TempFolder folder;
    std::filesystem::current_path(folder.Path());
    std::filesystem::create_directory("board");
    return Run({tool, "-?"}).peakMb;
}

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (const uint32_t part : {4_MB, 16_MB, 64_MB}) {
        for (const uint32_t block : {64_KB, 4_KB}) {
            for (const uint32_t changed : {part / block, kFewBlocks, 0U})
                cases.push_back({part, block, changed});
        }
    }
    return cases;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench PATH_OF_K4RKVT\n");
        return 2;
    }
    const std::string tool = std::filesystem::absolute(argv[1]);
    setenv("KOVRA_BOARD", "board", 1);

    std::printf(
        "part MB  block KB  changed  wall ms  cp+cp+cmp ms  peak MB    SMIs  simulated s\n");
    Result reference;
    int offProtocol = 0;
    for (const Case& c : AllCases()) {
        const Result r = Measure(tool.c_str(), c);
        std::printf("%7u  %8u  %7u  %7.1f  %12.1f  %7.1f  %6ld  %11.1f\n", c.partSize / 1_MB,
                    c.blockSize / 1_KB, c.changedBlocks, r.update.ms, r.copyMs, r.update.peakMb,
                    r.calls, static_cast<double>(r.clockMs) / 1000);
        offProtocol += FollowsProtocol(c, r) ? 0 : 1;
        if (c.partSize == 16_MB && c.blockSize == 64_KB &&
            c.changedBlocks * c.blockSize == c.partSize)
            reference = r;
    }

    std::printf("\n");
    const bool met[] = {
        Report("16 MB, all changed: time over that of cp, cp, cmp",
               reference.update.ms / reference.copyMs, kMaxTimeRatio),
        Report("16 MB, all changed: peak MB", reference.update.peakMb, kMaxUpdateMb),
        Report("-?: peak MB", HelpPeakMb(tool.c_str()), kMaxHelpMb),
        Report("cases with calls or delays beyond the protocol's", offProtocol, 0),
    };
    return std::ranges::count(met, false) == 0 ? 0 : 1;
}
