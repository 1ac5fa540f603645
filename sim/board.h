// A board: its folder, and what the keys of its board.ini say.
#pragma once

#include "machine/firmware_ids.h"
#include "machine/machine.h"
#include "sim/wire.h"

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace sim {

// Some of the calls of one kind, which are numbered from 1.
struct CallSpan {
    uint32_t first;
    uint32_t count; // 0: all that follow

    bool Covers(uint32_t call) const { return call >= first && (!count || call - first < count); }
};

bool AnyCovers(const std::vector<CallSpan>& spans, uint32_t call);

// One call of a function, numbered from 1.
struct FunctionCall {
    uint8_t function;
    uint32_t number;
};

struct Failure {
    uint8_t function;
    uint8_t status;
    CallSpan calls;
};

struct BlockRun {
    uint32_t size;
    uint32_t count;
};

// An entry of one of the firmware's maps.
struct Area {
    uint8_t type;
    Range range;
    uint32_t attribute = 0;
    std::string moveName;
};

struct SmiCommand {
    uint16_t port = 0xB2;
    uint8_t value = 0xEF;
};

struct MemoryOverlay {
    uint32_t address;
    Bytes data;
};

enum class Feature { Capsule, OemSecure, Direct, Pfat };
enum class CapsuleRoute { Memory, Esp, Both };
enum class OemPending { Never, Check, Run };
enum class DpmiService { Conventional, Mapping, Descriptor, Block, FreeBlock, Lock };

constexpr uint8_t kRegionBios = 1;
constexpr uint8_t kRegionMe = 2;
constexpr uint32_t kBusyForEver = UINT32_MAX;

// NOLINTNEXTLINE(clang-analyzer-optin.performance.Padding): there is one, grouped by subject
struct Board {
    // Empty for a machine without firmware.
    std::string folder;
    std::string Path(std::string_view name) const { return folder + '/' + std::string(name); }

    // Identity and state
    std::optional<std::string> model;
    std::optional<std::string> version;
    std::optional<std::string> extendedInfo;
    std::string oemInfo;
    uint8_t features = 0x03;
    uint32_t extendedFlags = 0;
    uint16_t vendor = kVendorDefault;
    uint16_t interfaceVersion = 0x1808;
    uint8_t supported = 1;
    std::array<uint32_t, 2> platformFlags{};
    bool ac = true;
    uint8_t battery = 100;
    uint8_t batteryBound = 20;
    Bytes filter;
    std::vector<std::string> boardTypes;
    uint8_t antiTheft = 0;

    // Permissions
    std::string password;
    uint32_t passwordTries = 3; // 0: no limit
    std::optional<std::array<uint16_t, 3>> permit;
    Bytes verdicts{1};

    // The flash part and its maps
    std::optional<uint8_t> sizeCode;
    std::vector<BlockRun> blocks;
    std::vector<Range> privateRanges;
    std::vector<Area> areas;
    std::vector<Area> regions;
    std::vector<Area> imageRegions;
    std::vector<Area> map;
    std::vector<Range> locked;
    std::vector<Range> skipped;

    // Signed images and other data
    std::set<Feature> enabled;
    bool goodSignature = true;
    uint8_t afterFlash = 0;
    CapsuleRoute capsuleRoute = CapsuleRoute::Memory;
    uint32_t secureWindow = 0x70001000;
    bool oemContinue = false;
    bool oemFlashes = true;
    OemPending oemPending = OemPending::Never;
    uint32_t busyAnswers = 0;
    uint32_t dataCapacity = 16 * kMiB;
    std::set<uint8_t> refusedDataTypes;
    std::map<uint32_t, uint32_t> pfatStatus; // by block, from 1
    uint8_t ecReadKiB = 64;
    uint8_t shortVariableStatus = 0x02;

    // The machine around the firmware
    SmiCommand smi;
    bool ownTables = true;
    std::string rsdpOemId = "SAMPLE";
    uint8_t sleepType = 5;
    std::vector<MemoryOverlay> overlays;
    std::map<uint16_t, uint8_t> io;
    std::map<uint32_t, uint32_t> pci; // by configuration address
    std::map<uint32_t, uint64_t> msrs;
    std::map<std::array<uint32_t, 2>, std::array<uint32_t, 4>> cpuId;
    DosVersion dosVersion{7, 10};
    bool biosWait = true; // interrupt 15h, function 86h, which only the DOS build asks for
    std::optional<uint32_t> startTime;

    // Faults
    std::vector<Failure> failures;
    std::vector<CallSpan> corruptWrites;
    std::vector<CallSpan> corruptEcWrites;
    uint32_t powerLossWrite = 0;
    std::optional<FunctionCall> heapFullAfter;
    std::map<DpmiService, std::vector<CallSpan>> dpmiFailures;
};

// Reads board.ini and memory/ of a folder. On failure, `error` says what is wrong and where.
std::optional<Board> LoadBoard(const std::string& folder, std::string& error);

} // namespace sim
