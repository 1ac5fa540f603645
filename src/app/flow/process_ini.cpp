// From the settings text to the settings in force.
#include "app/flow/process_ini.h"

#include "CommFunc/files.h"
#include "app/config/ini_text.h"
#include "app/config/options.h"
#include "app/config/settings.h"
#include "app/flow/multi_fd.h"
#include "app/report/console.h"
#include "app/report/log.h"
#include "app/report/messages.h"
#include "update/image/secure_image.h"

namespace {

bool ReadBoardSettings()
{
    const auto& rules = g_IniSettings.MULTI_FD;
    const auto path = rules.Flag ? ParseIniMultiFdToGetPlatformIni(rules.FD) : std::nullopt;
    if (!path)
        return true;
    g_szPlatformIniPath = *path;
    if (!ReadTextFile(*path, READ_REPORT_SUCCESS, g_pbyIniText)) {
        ShowMessage(MESSAGE_OPEN_FILE_FAILED, "(path=\"%s\")", path->c_str());
        WaitAnyKey("Please press any key to exit.\n");
        return false;
    }
    ReadPlatformIniSettings(false, g_pbyIniText);
    return true;
}

void LoadMessages()
{
    const std::string path = g_szIniFolder + "msg_eng.ini";
    if (!ReadTextFile(path, READ_REPORT_SUCCESS, g_pbyMsgText))
        WriteLog("Load %s failed. App will use default messages\r\n", path.c_str());
    LoadMessageIni(g_pbyMsgText);
}

} // namespace

bool ReadIniText()
{
    g_szPlatformIniPath = g_szIniFolder + "platform.ini";
    g_szCommandIniPath = g_szIniFolder + "command.ini";
    if (IsSinglePackageMode())
        return true;
    if (!ReadSettingsFile(g_szPlatformIniPath, READ_REPORT_SUCCESS, g_pbyIniText))
        return false;
    if (HasArguments())
        return true;

    std::string commands;
    if (!ReadSettingsFile(g_szCommandIniPath, READ_SILENTLY, commands))
        return false;
    if (!commands.empty() && !g_pbyIniText.empty() && !g_pbyIniText.ends_with('\n'))
        g_pbyIniText += "\r\n";
    g_pbyIniText += commands;
    return true;
}

bool PrepareSecureIniFile(ByteView image)
{
    LogScope log("PrepareSecureIniFile");
    const auto text = SearchSecureIniImage(image);
    if (!text)
        return log.Fail("ini signature not found");
    g_pbyIniText = *text;
    return true;
}

bool ProcessIni()
{
    const LogScope log("ProcessIni");
    ReadPlatformIniSettings(true, g_pbyIniText);
    if (!OpenLogFile())
        ShowMessage(MESSAGE_ERROR_OUT);
    if (!ReadBoardSettings())
        return false;
    if (!HasArguments())
        ReadPlatformIniCommandOptions(g_pbyIniText);
    LoadMessages();
    ApplyArgsToIniSettings();
    return true;
}
