// Updates the sample PC from a damaged image or package.
//
// The input picks a format, a task and a board in its first bytes. The rest is edits to the old
// flash, to the new ROM, to the image file around it and to the package around that. An edit finds
// its place from a tag, and an edit of an inner layer gets right checksums from the outer ones.
#include "sample_pc.h"

#include "app/config/return_code.h"

using namespace fuzz;

namespace {

enum Layer { OLD_FLASH, NEW_ROM, IMAGE_FILE, PACKAGE, LAYER_COUNT };
enum Change { OVERWRITE, INSERT, REMOVE, CUT_OFF, CHANGE_COUNT };

struct Edit {
    Layer layer;
    Change change;
    uint8_t tag;
    uint8_t distance;
    Bytes data;
};

struct Format {
    Bytes (*wrap)(const Bytes& rom);
    uint32_t partSize = kSmallPart;
};

const Format kFormats[] = {
    {[](const Bytes& rom) { return rom; }},
    {[](const Bytes& rom) {
        return Bytes(rom.end() - std::min<size_t>(rom.size(), 24_KB), rom.end());
    }},
    {[](const Bytes& rom) {
        return Bytes(rom.begin(), rom.begin() + std::min<size_t>(rom.size(), 1_KB));
    }},
    {[](const Bytes& rom) {
        return Concat({Bytes(1_KB, 0xEC), rom});
    }},
    {SignedImage},
    {[](const Bytes& rom) { return MakeSecureImage({.me = rom}); }},
    {[](const Bytes& rom) {
        Bytes whole = rom;
        whole.resize(kSmallPart);
        return MakePfatImage(whole, {.dataSize = kSmallPart / 4});
    }},
};

// An HDR image is at least 512 KB and takes ten times as long, so only one value in 64 picks it.
const Format kHdrFormat = {
    [](const Bytes& rom) { return MakeHdrImage(rom, {.bisSize = 16, .extra = Bytes(5)}); }, 512_KB};

struct Task {
    const char* options;
    const char* settings = "";
    bool keepsPrivateRange = true;
};

constexpr Task kTasks[] = {
    {""},
    {"-prm", "", false},
    {"-prm -ra -all -df", "", false},
    {"-ra"},
    {"-rm"},
    {"-r1 -sdt -db"},
    {"-bios"},
    {"-me -desc"},
    {"-df"},
    {"-ff", "", false},
    {"-spv -spn"},
    {"-pbi:A -pwd:secret"},
    {"-e:1000,1800,FFFFE000"},
    {"-ecb -ecv"},
    {"-ecp"},
    {"-sb"},
    {"-pi"},
    {"-pr"},
    {"-forceit -forcetype"},
    {"-writehdrfile"},
    {"-extrfd OUT"},
    {"", "[ForceFlash]\nUseBvdtRomMap=1\n", false},
    {"", "[Bios_Version_Check]\nFlag=1\nCheckByBios=1\n[CommonFlash]\nSwitchString=AC\n"},
    {"", "[Bios_Version_Check]\nFlag=1\n[BIOSVersionFormat]\nBIOSVFEnable=1\nVersionFormat=N.NX\n"},
    {"",
     "[PermitFlashVersion]\nPFVFunctionEnable=1\nSingleVersion=1.00\n[Platform_Check]\nFlag=1\n"},
    {"", "[MULTI_FD]\nFlag=1\nFD#01=IO,80,FF,12,NEW.FD\n"},
};

std::vector<Edit> ReadEdits(Input& input)
{
    std::vector<Edit> edits;
    while (!input.Ended()) {
        const uint8_t kind = input.Byte();
        const uint8_t change = kind / LAYER_COUNT % (2 * CHANGE_COUNT);
        edits.push_back({static_cast<Layer>(kind % LAYER_COUNT),
                         change < CHANGE_COUNT ? static_cast<Change>(change) : OVERWRITE,
                         input.Byte(), input.Byte(), input.Counted()});
    }
    return edits;
}

// The start, and every '$': the builders use that character in tags only.
size_t PlaceOf(const Edit& edit, const Bytes& bytes)
{
    const std::string_view text = sim::AsText(bytes);
    std::vector<size_t> tags{0};
    for (size_t at = 0; (at = text.find('$', at + 1)) != std::string_view::npos;)
        tags.push_back(at);
    return std::min(tags[edit.tag % tags.size()] + edit.distance, bytes.size());
}

Bytes Edited(Bytes bytes, Layer layer, const std::vector<Edit>& edits)
{
    for (const Edit& edit : edits) {
        if (edit.layer != layer)
            continue;
        const size_t place = PlaceOf(edit, bytes);
        const auto at = bytes.begin() + place;
        // A ROM keeps its size, or little but the size check would see it.
        if (edit.change == OVERWRITE || layer <= NEW_ROM)
            Overwrite(bytes, place, edit.data);
        else if (edit.change == INSERT)
            bytes.insert(at, edit.data.begin(), edit.data.end());
        else if (edit.change == REMOVE)
            bytes.erase(at, at + std::min(edit.data.size(), bytes.size() - place));
        else
            bytes.resize(place);
    }
    return bytes;
}

Bytes Package(const Bytes& image, const Task& task)
{
    return MakePackage(TextBytes("MZ"), {.images = {{"FIRST.FD", image}, {"NEW.FD", image}},
                                         .command = "-beep",
                                         .allowedArguments = task.options,
                                         .ini = task.settings,
                                         .messages = "[MESSAGE_KOVRA]\nMessage=No\n"});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    Input input(bytes, size);
    const uint8_t choice = input.Byte();
    const bool packaged = choice % 2 != 0;
    const Format& format =
        choice / 4 == 63 ? kHdrFormat : kFormats[choice / 2 % std::size(kFormats)];
    const Task& task = input.OneOf(kTasks);
    const Bytes variety = input.Take(2);
    const std::vector<Edit> edits = ReadEdits(input);

    const Bytes flash = Edited(OldRom(format.partSize), OLD_FLASH, edits);
    const Bytes rom = Edited(NewRom(format.partSize), NEW_ROM, edits);
    const Bytes image = Edited(format.wrap(rom), IMAGE_FILE, edits);

    SamplePc sample(flash);
    Input board(variety.data(), variety.size());
    sample.Vary(board);
    if (task.options == std::string_view("-rm"))
        sample.AddMovingArea();
    if (packaged) {
        sample.disk.Write(kProgramName, Edited(Package(image, task), PACKAGE, edits));
        sample.Run(task.options);
        return 0;
    }

    sample.disk.Write("NEW.FD", image);
    sample.disk.WriteText("platform.ini", task.settings);
    const int status = sample.Run(std::string("NEW.FD ") + task.options);

    // The firmware is sound, and a package apart, the image has no say in the settings.
    const Bytes after = sample.Flash();
    const bool firmwareWrites = sample.pc.board.enabled.contains(sim::Feature::Capsule) ||
                                sample.pc.board.enabled.contains(sim::Feature::OemSecure);
    Require(status == 0 || !sample.pc.HowItEnded(), "a failed run restarted the machine");
    // Only a failure in the middle of writing, of the BIOS or of the EC after it, may leave the
    // flash changed; the settings here configure no exit statuses of their own.
    const bool failedWhileWriting = status == ERROR_WRITE_ROM || status == ERROR_WRITE_EC;
    Require(status == 0 || firmwareWrites || failedWhileWriting || after == flash,
            "a refused image changed the flash");
    Require(firmwareWrites || !task.keepsPrivateRange ||
                after == WithRangeOf(after, flash, kPrivateRange.offset, kPrivateRange.size),
            "the private range changed");
    return 0;
}
