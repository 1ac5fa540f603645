// Reads a board's folder: one table of keys, and the files laid over memory.
#include "sim/board.h"

#include "sim/host_file.h"
#include "sim/ports.h"

#include <charconv>

namespace sim {
namespace {

constexpr size_t npos = std::string_view::npos;

std::string_view Trim(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t\r";
    const size_t first = text.find_first_not_of(kBlanks);
    return first == npos ? "" : text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Takes the text up to a separator off the front of `rest`.
std::string_view TakeUpTo(std::string_view& rest, char separator)
{
    const size_t end = rest.find(separator);
    const std::string_view taken = rest.substr(0, end);
    rest = end == npos ? "" : rest.substr(end + 1);
    return taken;
}

std::optional<uint32_t> ParseNumber(std::string_view text, int base)
{
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), end, value, base);
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

template <typename Value>
struct Named {
    std::string_view name;
    Value value;
};

// The comma-separated values of one line. A bad one spoils the line, so that the readers of the
// keys need no error paths.
class Values {
public:
    explicit Values(std::string_view text) : rest_(text), more_(!text.empty()) {}

    bool More() const { return more_; }
    bool Good() const { return good_ && !more_; }
    void Require(bool condition) { good_ = good_ && condition; }

    // All that is left, commas included.
    std::string Text(size_t longest = npos)
    {
        more_ = false;
        Require(rest_.size() <= longest);
        return std::string(rest_);
    }

    std::string_view Word()
    {
        more_ = rest_.find(',') != npos;
        const std::string_view word = Trim(TakeUpTo(rest_, ','));
        Require(!word.empty());
        return word;
    }

    uint32_t Number(uint32_t lowest = 0, uint32_t highest = UINT32_MAX)
    {
        const std::optional<uint32_t> number = ParseNumber(Word(), 10);
        Require(number && *number >= lowest && *number <= highest);
        return number.value_or(0);
    }

    bool Flag() { return Number(0, 1) != 0; }
    uint8_t Byte() { return static_cast<uint8_t>(Number(0, UINT8_MAX)); }
    uint16_t Short() { return static_cast<uint16_t>(Number(0, UINT16_MAX)); }
    // FFh would end the list that the entry stands in.
    uint8_t Type() { return static_cast<uint8_t>(Number(0, 0xFE)); }
    Range Span() { return {Number(), Number()}; }
    CallSpan Calls() { return {Number(1), Number()}; }

    Bytes ByteList()
    {
        Bytes list{Byte()};
        while (More())
            list.push_back(Byte());
        return list;
    }

    template <typename Value, size_t count>
    Value OneOf(const Named<Value> (&choices)[count])
    {
        const std::string_view word = Word();
        for (const Named<Value>& choice : choices)
            if (choice.name == word)
                return choice.value;
        good_ = false;
        return choices[0].value;
    }

    bool Skip(std::string_view word)
    {
        if (rest_ != word)
            return false;
        Word();
        return true;
    }

private:
    std::string_view rest_;
    bool more_;
    bool good_ = true;
};

constexpr Named<uint16_t> kVendors[] = {
    {"default", kVendorDefault}, {"arvo", kVendorArvo},     {"kesh", kVendorKesh},
    {"lunet", kVendorLunet},     {"morrow", kVendorMorrow}, {"tessel", kVendorTessel},
};
constexpr Named<Feature> kFeatures[] = {
    {"capsule", Feature::Capsule},
    {"oem-secure", Feature::OemSecure},
    {"direct", Feature::Direct},
    {"pfat", Feature::Pfat},
};
constexpr Named<bool> kSignatures[] = {{"good", true}, {"bad", false}};
constexpr Named<CapsuleRoute> kRoutes[] = {
    {"memory", CapsuleRoute::Memory}, {"esp", CapsuleRoute::Esp}, {"both", CapsuleRoute::Both}};
constexpr Named<OemPending> kPendingModes[] = {
    {"never", OemPending::Never}, {"check", OemPending::Check}, {"run", OemPending::Run}};
constexpr Named<DpmiService> kDpmiServices[] = {
    {"conventional", DpmiService::Conventional}, {"mapping", DpmiService::Mapping},
    {"descriptor", DpmiService::Descriptor},     {"block", DpmiService::Block},
    {"free-block", DpmiService::FreeBlock},      {"lock", DpmiService::Lock},
};

void ReadBlocks(Board& board, Values& values)
{
    // Function 13h counts a size in units of 256 bytes, and FFFFh units end its map.
    const BlockRun run{values.Number(0, 0xFFFE00), values.Short()};
    values.Require(run.size % 256 == 0);
    board.blocks.push_back(run);
}

void ReadPrivate(Board& board, Values& values)
{
    const Range range = values.Span();
    values.Require((range.offset & 0xFF) != 0xFF);
    board.privateRanges.push_back(range);
}

void ReadMove(Board& board, Values& values)
{
    const Area area{values.Type(), values.Span(), 0, std::string(values.Word())};
    values.Require(area.moveName.size() == 4);
    board.areas.push_back(area);
}

void ReadIo(Board& board, Values& values)
{
    const uint16_t port = values.Short();
    board.io[port] = values.Byte();
}

void ReadDword(Board& board, Values& values)
{
    MemoryOverlay overlay{values.Number(0, UINT32_MAX - 3), {}};
    Append<uint32_t>(overlay.data, values.Number());
    board.overlays.push_back(overlay);
}

void ReadPci(Board& board, Values& values)
{
    const uint32_t bus = values.Byte();
    const uint32_t device = values.Number(0, 31);
    const uint32_t function = values.Number(0, 7);
    const uint32_t address = kPciEnable | bus << 16 | device << 11 | function << 8 | values.Byte();
    board.pci[address & kPciDwordMask] = values.Number();
}

void ReadMsr(Board& board, Values& values)
{
    const uint32_t number = values.Number();
    const uint32_t low = values.Number();
    board.msrs[number] = uint64_t{values.Number()} << 32 | low;
}

void ReadCpuId(Board& board, Values& values)
{
    const std::array<uint32_t, 2> leaf{values.Number(), values.Number()};
    board.cpuId[leaf] = {values.Number(), values.Number(), values.Number(), values.Number()};
}

void ReadPfatStatus(Board& board, Values& values)
{
    const uint32_t block = values.Number(1);
    board.pfatStatus[block] = values.Number();
}

void ReadDpmiFailure(Board& board, Values& values)
{
    const DpmiService service = values.OneOf(kDpmiServices);
    board.dpmiFailures[service].push_back(values.Calls());
}

struct Key {
    std::string_view name;
    void (*read)(Board&, Values&);
};

// clang-format off
constexpr Key kKeys[] = {
    {"model",          [](Board& b, Values& v) { b.model = v.Text(); }},
    {"version",        [](Board& b, Values& v) { b.version = v.Text(); }},
    {"ext_info",       [](Board& b, Values& v) { b.extendedInfo = v.Text(); }},
    {"oem_info",       [](Board& b, Values& v) { b.oemInfo = v.Text(34); }},
    {"features",       [](Board& b, Values& v) { b.features = v.Byte(); }},
    {"ext_flags",      [](Board& b, Values& v) { b.extendedFlags = v.Number(); }},
    {"vendor",         [](Board& b, Values& v) { b.vendor = v.OneOf(kVendors); }},
    {"interface",      [](Board& b, Values& v) { b.interfaceVersion = v.Short(); }},
    {"supported",      [](Board& b, Values& v) { b.supported = v.Byte(); }},
    {"platform_flags", [](Board& b, Values& v) { b.platformFlags = {v.Number(), v.Number()}; }},
    {"ac",             [](Board& b, Values& v) { b.ac = v.Flag(); }},
    {"battery",        [](Board& b, Values& v) { b.battery = v.Byte(); }},
    {"battery_bound",  [](Board& b, Values& v) { b.batteryBound = v.Byte(); }},
    {"filter",         [](Board& b, Values& v) { b.filter = v.ByteList(); }},
    {"board_type",     [](Board& b, Values& v) { b.boardTypes.emplace_back(v.Word()); }},
    {"anti_theft",     [](Board& b, Values& v) { b.antiTheft = v.Byte(); }},

    {"password",       [](Board& b, Values& v) { b.password = v.Text(); }},
    {"password_tries", [](Board& b, Values& v) { b.passwordTries = v.Number(); }},
    {"permit",         [](Board& b, Values& v) { b.permit = {v.Short(), v.Short(), v.Short()}; }},
    {"verdict",        [](Board& b, Values& v) { b.verdicts = v.ByteList(); }},

    {"size_code",      [](Board& b, Values& v) { b.sizeCode = v.Byte(); }},
    {"blocks",         ReadBlocks},
    {"private",        ReadPrivate},
    {"area",           [](Board& b, Values& v) { b.areas.push_back({v.Type(), v.Span()}); }},
    {"move",           ReadMove},
    {"region",         [](Board& b, Values& v) {
                           b.regions.push_back({v.Type(), v.Span(), v.Byte()}); }},
    {"image_region",   [](Board& b, Values& v) {
                           b.imageRegions.push_back({v.Type(), v.Span(), v.Byte()}); }},
    {"map",            [](Board& b, Values& v) {
                           b.map.push_back({v.Type(), v.Span(), v.Number()}); }},
    {"locked",         [](Board& b, Values& v) { b.locked.push_back(v.Span()); }},
    {"skipped",        [](Board& b, Values& v) { b.skipped.push_back(v.Span()); }},

    {"enable",         [](Board& b, Values& v) {
                           do b.enabled.insert(v.OneOf(kFeatures)); while (v.More()); }},
    {"signature",      [](Board& b, Values& v) { b.goodSignature = v.OneOf(kSignatures); }},
    {"after_flash",    [](Board& b, Values& v) { b.afterFlash = v.Byte(); }},
    {"capsule_via",    [](Board& b, Values& v) { b.capsuleRoute = v.OneOf(kRoutes); }},
    {"secure_window",  [](Board& b, Values& v) { b.secureWindow = v.Number(); }},
    {"oem_continue",   [](Board& b, Values& v) { b.oemContinue = v.Flag(); }},
    {"oem_flashes",    [](Board& b, Values& v) { b.oemFlashes = v.Flag(); }},
    {"oem_pending",    [](Board& b, Values& v) { b.oemPending = v.OneOf(kPendingModes); }},
    {"busy",           [](Board& b, Values& v) {
                           b.busyAnswers = v.Skip("forever") ? kBusyForEver : v.Number(); }},
    {"data_capacity",  [](Board& b, Values& v) { b.dataCapacity = v.Number(); }},
    {"data_refused",   [](Board& b, Values& v) { b.refusedDataTypes.insert(v.Byte()); }},
    {"pfat_status",    ReadPfatStatus},
    {"ec_read_kb",     [](Board& b, Values& v) { b.ecReadKiB = v.Number(0, 64); }},
    {"short_read",     [](Board& b, Values& v) { b.shortVariableStatus = v.Byte(); }},

    {"smi",            [](Board& b, Values& v) { b.smi = {v.Short(), v.Byte()}; }},
    {"rsdp_oem",       [](Board& b, Values& v) { b.rsdpOemId = v.Text(6); }},
    {"sleep_type",     [](Board& b, Values& v) { b.sleepType = v.Number(0, 7); }},
    {"io",             ReadIo},
    {"dword",          ReadDword},
    {"pci",            ReadPci},
    {"msr",            ReadMsr},
    {"cpuid",          ReadCpuId},
    {"dos_version",    [](Board& b, Values& v) { b.dosVersion = {v.Byte(), v.Byte()}; }},
    {"bios_wait",      [](Board& b, Values& v) { b.biosWait = v.Flag(); }},
    {"time",           [](Board& b, Values& v) { b.startTime = v.Number(); }},

    {"fail",           [](Board& b, Values& v) {
                           b.failures.push_back({v.Byte(), v.Byte(), v.Calls()}); }},
    {"corrupt",        [](Board& b, Values& v) { b.corruptWrites.push_back(v.Calls()); }},
    {"ec_corrupt",     [](Board& b, Values& v) { b.corruptEcWrites.push_back(v.Calls()); }},
    {"power_loss",     [](Board& b, Values& v) { b.powerLossWrite = v.Number(1); }},
    {"heap_full",      [](Board& b, Values& v) {
                           b.heapFullAfter = FunctionCall{v.Byte(), v.Number(1)}; }},
    {"dpmi_fail",      ReadDpmiFailure},
};
// clang-format on

// A '#' inside a word, as in a password, starts no comment.
std::string_view WithoutComment(std::string_view line)
{
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    return line;
}

// Gives the complaint, or null.
const char* ReadLine(Board& board, std::string_view line)
{
    if (line.find('=') == npos)
        return "expected key = value";
    const std::string_view name = Trim(TakeUpTo(line, '='));
    for (const Key& key : kKeys) {
        if (key.name == name) {
            Values values(Trim(line));
            key.read(board, values);
            return values.Good() ? nullptr : "bad value";
        }
    }
    return "unknown key";
}

bool ReadKeys(Board& board, std::string& error)
{
    const std::string path = board.Path("board.ini");
    const Bytes file = LoadFile(path).value_or(Bytes());
    std::string_view rest = AsText(file);
    for (int number = 1; !rest.empty(); ++number) {
        const std::string_view line = Trim(WithoutComment(TakeUpTo(rest, '\n')));
        if (const char* complaint = line.empty() ? nullptr : ReadLine(board, line)) {
            error = path + " line " + std::to_string(number) + ": " + complaint + ": ";
            error += line;
            return false;
        }
    }
    return true;
}

bool ReadMemoryFiles(Board& board, std::string& error)
{
    constexpr std::string_view kExtension = ".bin";
    for (const std::string& name : ListFolder(board.Path("memory"))) {
        if (!name.ends_with(kExtension))
            continue;
        const std::string path = board.Path("memory/" + name);
        const auto address = ParseNumber(name.substr(0, name.size() - kExtension.size()), 16);
        std::optional<Bytes> data = LoadFile(path);
        if (!address || !data || uint64_t{*address} + data->size() > kFourGiB) {
            error = path + ": not bytes at a hexadecimal address below 4 GB";
            return false;
        }
        board.overlays.push_back({*address, std::move(*data)});
        board.ownTables = false;
        board.smi = SmiCommand();
    }
    return true;
}

} // namespace

bool AnyCovers(const std::vector<CallSpan>& spans, uint32_t call)
{
    return std::any_of(spans.begin(), spans.end(), [=](CallSpan s) { return s.Covers(call); });
}

std::optional<Board> LoadBoard(const std::string& folder, std::string& error)
{
    if (!IsFolder(folder)) {
        error = folder + ": no such board folder";
        return std::nullopt;
    }
    Board board;
    board.folder = folder;
    if (!ReadKeys(board, error) || !ReadMemoryFiles(board, error))
        return std::nullopt;
    return board;
}

} // namespace sim
