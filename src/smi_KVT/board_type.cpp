// Function 19h: the board type.
#include "smi_KVT/board_type.h"

#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/report/log.h"
#include "smi_KVT/frame.h"
#include "update/image/image_flags.h"

#include <algorithm>

namespace {

constexpr uint32_t kBufferSize = 100;

constexpr std::array<std::string_view, OEM_CUSTOM_INPUT_MAX> kInputWords = {"ECCMD", "OEMOACMD",
                                                                            "MFG"};

struct BoardWord {
    std::string_view word;
    bool ArgOptions::*flag;
};

// In the order of OemCustomOutput.
constexpr BoardWord kOutputWords[] = {
    {"SERVER", &ArgOptions::bBoardServer},
    {"DCS", &ArgOptions::bBoardDcs},
    {"MFG", &ArgOptions::bBoardMfg},
    {"COMMERCIAL", &ArgOptions::bBoardCommercial},
};

bool AppendText(ByteSpan buffer, uint32_t& used, std::string_view text)
{
    if (!WriteBytes(buffer, used, AsBytes(text)))
        return false;
    used += SizeOf(AsBytes(text));
    return true;
}

bool AppendWord(ByteSpan buffer, uint32_t& used, std::string_view word)
{
    return AppendText(buffer, used, std::string(word) + '\0');
}

void BuildRequest(ByteSpan buffer)
{
    uint32_t used = 0;
    if (g_ArgOptions.bMfg)
        AddOemCustomInput(buffer, used, OEM_INPUT_MFG);
    if (g_ArgOptions.bOemCustom && !g_ArgOptions.szCustomWord.empty())
        AppendWord(buffer, used, g_ArgOptions.szCustomWord);
    if (g_IniSettings.UpdateEC.Flag != 0 || IsEcImageInSecureImage())
        AddOemCustomInput(buffer, used, OEM_INPUT_ECCMD);
    if (used == 0)
        AppendWord(buffer, used, "");
    EndOemCustomInput(buffer, used);
}

} // namespace

void DetectSpecialBoardType()
{
    const LogScope log("DetectSpecialBoardType");
    std::array<uint8_t, kBufferSize> buffer{};
    BuildRequest(buffer);
    DumpHex(buffer);
    if (!IsSmiSuccess(KovraCall19h(buffer)))
        return;
    uint32_t position = 0;
    while (const auto word = ParseOemCustomOutput(buffer, position))
        g_ArgOptions.*kOutputWords[*word].flag = true;
}

bool AddOemCustomInput(ByteSpan buffer, uint32_t& used, OemCustomInput word)
{
    return word < OEM_CUSTOM_INPUT_MAX && AppendWord(buffer, used, kInputWords[word]);
}

bool EndOemCustomInput(ByteSpan buffer, uint32_t& used)
{
    return AppendText(buffer, used, "\xFF");
}

std::optional<OemCustomOutput> ParseOemCustomOutput(ByteView buffer, uint32_t& position)
{
    const std::string word = ReadText(buffer, position);
    const auto* known = std::ranges::find(kOutputWords, std::string_view(word), &BoardWord::word);
    if (known == std::end(kOutputWords))
        return std::nullopt;
    position += SizeOf(AsBytes(word)) + 1;
    return static_cast<OemCustomOutput>(known - std::begin(kOutputWords));
}
