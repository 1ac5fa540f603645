// The settings text and the message text in force.
#include "app/config/ini_text.h"

#include "lib/text.h"

#include <algorithm>

std::string g_pbyIniText;
std::string g_szPlatformIniPath;
std::string g_szCommandIniPath;
std::string g_pbyMsgText;

namespace {

constexpr std::string_view kToolSections[] = {
    "[Version]",
    "[FDFile]",
    "[BackupROM]",
    "[UpdateBlock]",
    "[FlashSecureBIOSOverride]",
    "[Option]",
    "[ReturnErrorCode]",
    "[UpdateExtraData]",
    "[UpdateOEMME]",
    "[ReturnCodeDefinition]",
    "[VARIABLE]",
    "[MULTI_FD]",
    "[PermitFlashVersion]",
    "[PasswordCheck]",
};

} // namespace

std::string BuildFirmwareIniText(std::string_view text)
{
    const std::string uncommented = RemoveIniCommentLines(text);
    std::string_view rest = uncommented;
    std::string result;
    for (auto section = RemoveIniSection(rest); !section.empty();
         section = RemoveIniSection(rest)) {
        if (!IsIniSectionNamed(section))
            result += ToUpper(section);
    }
    return result;
}

std::string RemoveIniCommentLines(std::string_view text)
{
    std::string result;
    text = text.substr(0, text.find('\0'));
    while (!text.empty()) {
        const std::string_view line = text.substr(0, std::min(text.find('\n'), text.size()) + 1);
        if (!line.starts_with(';'))
            result += line;
        text.remove_prefix(line.size());
    }
    return result;
}

std::string_view RemoveIniSection(std::string_view& text)
{
    text.remove_prefix(std::min(text.find('['), text.size()));
    const std::string_view section = text.substr(0, text.find('[', 1));
    text.remove_prefix(section.size());
    return section;
}

bool IsIniSectionNamed(std::string_view section)
{
    return std::ranges::any_of(
        kToolSections, [&](std::string_view header) { return StartsWithNoCase(section, header); });
}
