// The list of model names that -PMCAF: names.
#include "app/config/platform_names.h"

#include "app/config/ini_reader.h"
#include "app/report/messages.h"
#include "lib/text.h"

namespace {

std::vector<std::string> g_PlatformNames;

} // namespace

bool LoadPlatformNameList(const std::string& path)
{
    FreePlatformNameList();
    HeapBlock file;
    if (!ReadWholeFile(path, file)) {
        ShowPathMessage(MESSAGE_OPEN_FILE_FAILED, path);
        return false;
    }

    for (std::string_view line : SplitTokens(AsText(file.Bytes()), "\n")) {
        const std::string_view key = TakeToken(line, " =\r\t");
        const std::string_view name = TakeToken(line, "=\r\t");
        if (StartsWithNoCase(key, "PlatformName") && !name.empty())
            g_PlatformNames.emplace_back(name);
    }
    return true;
}

void FreePlatformNameList()
{
    g_PlatformNames.clear();
}

const std::vector<std::string>& PlatformNameList()
{
    return g_PlatformNames;
}
