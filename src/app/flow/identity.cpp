// The lines that name a BIOS.
#include "app/flow/identity.h"

#include "app/config/options.h"
#include "app/report/console.h"
#include "smi_KVT/platform_info.h"

namespace {

constexpr int kIndent = 24;

void ShowLine(const char* label, const std::string& text)
{
    PrintIndented(kIndent, "%s: %s", label, text.c_str());
}

void ShowBuildLine(const char* label, const std::string& build)
{
    if (OrNotAvailable(build) != kNotAvailable)
        ShowLine(label, build);
}

} // namespace

void ShowCurrentBiosId(const BiosIdentity& current)
{
    ShowLine("Current BIOS Model Name ", current.model);
    ShowLine("Current BIOS Version    ", current.version);
    ShowBuildLine("Current BIOS Build      ", current.build);
}

void ShowNewBiosId(const BiosIdentity& update)
{
    ShowLine("New BIOS Model Name ", update.model);
    ShowLine("New BIOS Version    ", update.version);
    ShowLine("New BIOS Build      ", update.build);
}

void ShowBothBiosIds(const BiosIdentity& current, const BiosIdentity& update)
{
    if (!g_ArgOptions.bNoIdDisplay) {
        ShowLine("Current BIOS Model name", OrNotAvailable(current.model));
        ShowLine("New     BIOS Model name", update.model);
    }
    if (g_ArgOptions.bHideVersion)
        return;
    ShowLine("Current BIOS version", OrNotAvailable(current.version));
    ShowLine("New     BIOS version", update.version);
    ShowBuildLine("Current BIOS Build  ", current.build);
    ShowBuildLine("New     BIOS Build  ", update.build);
}
