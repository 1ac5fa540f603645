// Sets the sample PC up afresh for each input, and with it the tool's process-wide records.
#include "sample_pc.h"

#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/config/vendor.h"
#include "app/flow/main_flow.h"
#include "app/report/messages.h"
#include "firmware/discovery.h"
#include "smi_KVT/permission.h"
#include "smi_KVT/region_maps.h"
#include "smi_KVT/rom.h"
#include "update/flash/area_types.h"
#include "update/flash/block_table.h"
#include "update/flash/write_plan.h"
#include "update/image/image_flags.h"

#include <sstream>

// The tool has to cope when memory is short, so a hostile size gets null, as it would under DOS.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=64:quarantine_size_mb=8:"
           "allocator_release_to_os_interval_ms=-1:malloc_context_size=8";
}

namespace fuzz {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kMostTries = 3;

constexpr uint32_t kBiosStart = 0x2000;
constexpr uint32_t kNewPrivateOffset = 0x2F40;
constexpr sim::Range kVariables{0x3280, 0x1000};
constexpr sim::Range kOemBinary{0x4400, 0x400};
constexpr sim::Range kNvStorage{0x4800, 0x300};
constexpr sim::Range kFactoryCopy{0x4C00, 0x100};
constexpr uint32_t kSmbiosOffset = 0x5000;
constexpr uint32_t kTableOffset = 0x6000;
constexpr sim::Range kMovingArea{0x7000, 0x100};
constexpr uint32_t kNewMovingOffset = 0x7280;

constexpr std::pair<const char*, std::string_view> kVariableFiles[] = {
    {"vars/SetupMode-8be4df61-93ca-11d2-aa0d-00e098032b8c", "\x01"},
    {"vars/Setup-a04a27f4-df00-4d42-b552-39511302113d", "settings"},
    {"vars/db-d719b2cb-3d3a-4596-a3bc-dad00e67656f",
     "\xA1\x59\xC0\xA5\xE4\x94\xA7\x4A\x87\xB5\xAB\x15\x5C\x2B\xF0\x72"
     "size12345678QA Certificate."},
};

Bytes MakeSampleRom(uint32_t size, const char* version, uint32_t privateOffset,
                    uint32_t movingOffset)
{
    const VersionItems items{
        .areas = {{kMovableAreaType, FlashAddress(size, privateOffset), kPrivateRange.size},
                  {AREA_VARIABLE, FlashAddress(size, kVariables.offset), kVariables.size}},
        .compiler = 1900,
        .models = "OTHER,SAMPLE",
        .versions = std::string("2.00,") + version,
        .ccbVersions = "05.01,05.00",
        .releaseDate = Stamp{24, 4, 1},
        .label = "Label",
    };
    Bytes rom =
        MakeRom({.version = version, .size = size, .tableOffset = kTableOffset, .items = items});
    Patch(
        rom, kSmbiosOffset,
        Concat({MakeSmbiosArea({{1, TextBytes(version)}, {2, Bytes(9), false}}), Bytes(64, 0xFF)}));
    Patch(rom, movingOffset, TextBytes("MOVE"));
    return rom;
}

const TempFolder& BoardFolder()
{
    static const TempFolder folder;
    return folder;
}

const TempFolder& EmptiedDisk()
{
    static const TempFolder disk;
    for (const fs::directory_entry& entry : fs::directory_iterator(disk.Path()))
        fs::remove_all(entry);
    return disk;
}

// Files are removed first, since a file system may flush one that is rewritten in place.
void WriteBoardFiles(const Bytes& flash)
{
    const TempFolder& folder = BoardFolder();
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder.Path()))
        if (!entry.is_directory())
            fs::remove(entry);
    folder.Write("flash.bin", flash);
    for (const char* part : {"ec.bin", "special.bin", "hdcp.bin"})
        fs::resize_file(folder.Write(part, {}), kCompanionSize);
    for (const auto& [name, data] : kVariableFiles)
        folder.WriteText(name, data);
}

void DescribeBoard(sim::Board& board, uint32_t size)
{
    const uint32_t blockSize = size / 8;
    board.startTime = 1'700'000'000;
    board.blocks = {{blockSize / 2, 2}, {blockSize, 7}};
    board.privateRanges = {kPrivateRange};
    board.areas = {{AREA_VARIABLE, kVariables}, {AREA_OEM_BINARY, kOemBinary}};
    board.regions = {{REGION_DESCRIPTOR, {0, 4_KB}, 1},
                     {REGION_ME, {4_KB, 4_KB}, 1},
                     {REGION_BIOS, {kBiosStart, size - kBiosStart}, 1}};
    board.map = {{AREA_VARIABLE, kVariables, 1},
                 {AREA_NV_STORAGE, kNvStorage, 1},
                 {AREA_FACTORY_COPY, kFactoryCopy}};
    board.io[0x80] = 0x12;
    board.permit = {1, 1, 1};
    board.password = "secret";
    board.oemInfo = "OEM text";
}

// A setting may ask for billions of tries, and would get them.
void LimitTries(CpuRegisters&, sim::Pc&)
{
    g_dwSMIErrorRetry = std::min(g_dwSMIErrorRetry, kMostTries);
    g_dwVerifyErrorRetry = std::min(g_dwVerifyErrorRetry, kMostTries);
}

// Those that a run takes over from the start of the process, and does not set itself.
void ResetRecords()
{
    InitArgumentOptions();
    SetDefaultIniSettings();
    SetSinglePackageMode(false);
    SetVendorId(kVendorDefault);
    SetSmiPort(sim::SmiCommand().port);
    SetSmiValue(sim::SmiCommand().value);
    LoadMessageIni("");
    g_ImageFlags = {};
    g_FlashPermission.reset();
    g_RomWritten = false;
    g_FlashBlockTable.clear();
    g_dwFlashPartSize = g_dwRomBase = g_dwEraseSize = g_dwNewImgIndex = 0;
    g_LoadedImage = {};
    g_ReservedRanges = {};
    g_SecureBootRanges = {};
    g_SecureDataMap.clear();
    // Replaces the region map that the tool remembers with one from which it concludes nothing.
    SMI_GetExternalRomMap({});
}

sim::Pc& Boot(const TempFolder& disk, const Bytes& flash)
{
    WriteBoardFiles(flash);
    const sim::PcSetup setup{
        .boardFolder = BoardFolder().Path(),
        .driveFolder = disk.Path(),
        .workingFolder = disk.Path(),
        .programFile = disk.WriteText(kProgramName, "MZ"),
        .typed = "ysecret\nyy",
        .screen = [](std::string_view) {},
        .screenIsTerminal = true,
        .writeTrace = false,
    };
    std::string error;
    std::unique_ptr<sim::Pc> pc = sim::Pc::Create(setup, error);
    Require(pc != nullptr, error.c_str());
    DescribeBoard(pc->board, flash.size());
    pc->onEnd = [](sim::Ending) {};
    pc->beforeSmi = LimitTries;
    sim::InstallPc(std::move(pc));
    ResetRecords();
    return sim::CurrentPc();
}

} // namespace

Bytes OldRom(uint32_t size)
{
    static std::map<uint32_t, Bytes> roms;
    if (!roms.contains(size))
        roms[size] = MakeSampleRom(size, "1.00", kPrivateRange.offset, kMovingArea.offset);
    return roms[size];
}

Bytes NewRom(uint32_t size)
{
    static std::map<uint32_t, Bytes> roms;
    if (!roms.contains(size))
        roms[size] = MakeSampleRom(size, "1.01", kNewPrivateOffset, kNewMovingOffset);
    return roms[size];
}

Bytes SignedImage(const Bytes& bios)
{
    return MakeSecureImage({.bios = bios, .ec = Bytes(300, 0xEC), .ini = "[UI]\r\nConfirm=0\r\n"});
}

SamplePc::SamplePc(const Bytes& flash) : disk(EmptiedDisk()), pc(Boot(disk, flash))
{
    disk.Write("NEW.FD", NewRom());
}

SamplePc::~SamplePc()
{
    Require(pc.dpmi.Usage().conventionalBlocks == 0, "conventional memory was leaked");
    sim::InstallPc(nullptr);
}

void SamplePc::AddOtherFiles() const
{
    static const std::pair<const char*, Bytes> files[] = {
        {"SIGNED.FD", SignedImage(NewRom())},
        {"PFAT.FD", MakePfatImage(NewRom(), {.dataSize = kSmallPart / 2})},
        {"BIOS.FD", Cut(NewRom(), kBiosStart, kSmallPart - kBiosStart)},
        {"EC.BIN", RandomBytes(kCompanionSize)},
        {"KEY.BIN", RandomBytes(446)},
        {"CMOS.BIN", RandomBytes(256)},
    };
    for (const auto& [name, data] : files)
        disk.Write(name, data);
}

void SamplePc::Vary(Input& input)
{
    constexpr uint16_t kVendors[] = {kVendorDefault, kVendorArvo,   kVendorKesh,
                                     kVendorLunet,   kVendorMorrow, kVendorTessel};
    constexpr uint16_t kInterfaces[] = {0x1808, 0x1807, 0x1805, 0x1804};
    constexpr sim::Feature kFeatures[] = {sim::Feature::Capsule, sim::Feature::OemSecure,
                                          sim::Feature::Pfat};

    const uint8_t identity = input.Byte();
    pc.board.vendor = kVendors[identity % std::size(kVendors)];
    pc.board.interfaceVersion =
        kInterfaces[identity / std::size(kVendors) % std::size(kInterfaces)];

    uint8_t bits = input.Byte();
    const auto next = [&bits] { return (std::exchange(bits, bits >> 1) & 1) != 0; };
    pc.board.enabled = {sim::Feature::Direct};
    for (const sim::Feature feature : kFeatures)
        if (next())
            pc.board.enabled.insert(feature);
    if (next())
        pc.board.boardTypes = {"SERVER", "MFG"};
    if (next())
        pc.board.regions = {{REGION_BIOS, {0, pc.flash.Size()}, 1}};
    if (next())
        pc.board.locked = {{4_KB, 4_KB}};
}

void SamplePc::AddMovingArea()
{
    pc.board.areas.push_back({AREA_LOGO, kMovingArea, 0, "MOVE"});
}

int SamplePc::Run(std::string_view arguments, char separator)
{
    std::vector<std::string> words{kProgramName};
    std::istringstream line{std::string(arguments)};
    for (std::string word; std::getline(line, word, separator);)
        words.push_back(word);
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return MainFlow(static_cast<int>(words.size()), argv.data());
}

Bytes SamplePc::Flash() const
{
    return BoardFolder().Read("flash.bin");
}

void Require(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "Broken: %s\n", what);
    std::abort();
}

} // namespace fuzz
