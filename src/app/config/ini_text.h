// The settings text and the message text in force, and the settings as the firmware gets them.
#pragma once

#include <string>
#include <string_view>

// From platform.ini and command.ini, a MULTI_FD settings file, a package or a secure image.
extern std::string g_pbyIniText;
extern std::string g_szPlatformIniPath;
extern std::string g_szCommandIniPath;
// From msg_eng.ini or a package.
extern std::string g_pbyMsgText;

// The text in upper case, without its comments and the sections that concern the tool alone.
std::string BuildFirmwareIniText(std::string_view text);

std::string RemoveIniCommentLines(std::string_view text);
// Takes the next section off the text, from its "[" up to the next one. Empty at the end.
std::string_view RemoveIniSection(std::string_view& text);
// Whether the section is one of those that the firmware does not get.
bool IsIniSectionNamed(std::string_view section);
