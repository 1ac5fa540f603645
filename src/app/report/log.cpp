// The trace of a run.
#include "app/report/log.h"

#include "app/config/options.h"
#include "app/config/settings.h"
#include "lib/file.h"
#include "lib/text.h"

namespace {

constexpr const char* kDefaultLogName = "VelmoraFlash.Log";
constexpr const char* kErrorOutName = "error.out";

File g_logFile;
// Empty until a log has been started.
std::string g_logName;

bool IsLogFileWanted()
{
    return g_IniSettings.Log_file.Flag != 0 || g_ArgOptions.bLogToFile;
}

bool IsLogging()
{
    return IsLoggingToFile() || (!g_logName.empty() && g_ArgOptions.bLogToErrorOut);
}

// A log that cannot be written must not stop an update, so errors are dropped.
void WriteLine(const std::string& line)
{
    if (IsLoggingToFile())
        (void)g_logFile.Write(AsBytes(line));
    else if (File errorOut(kErrorOutName, "a"); errorOut)
        (void)errorOut.Write(AsBytes(line));
}

void LogFunction(const char* arrow, const char* name, std::string_view text)
{
    if (IsLogging())
        WriteLog("%s %s():%s\n", arrow, name, std::string(text).c_str());
}

void DumpLine(ByteView bytes, uint32_t offset)
{
    constexpr size_t kDashAfter = 7;
    std::string hex;
    std::string characters;
    for (size_t i = 0; i < bytes.size(); ++i) {
        hex += Format("%02X%c", bytes[i], i == kDashAfter ? '-' : ' ');
        characters += bytes[i] >= ' ' && bytes[i] <= 'z' ? static_cast<char>(bytes[i]) : '.';
    }
    WriteLog("%04x:  %-48s    %s\n", offset, hex.c_str(), characters.c_str());
}

} // namespace

bool OpenLogFile()
{
    if (!IsLogFileWanted() && !g_ArgOptions.bLogToErrorOut)
        return true;

    const std::string& configured = g_IniSettings.Log_file.FileName;
    const std::string name = configured.empty() ? kDefaultLogName : configured;
    CloseDebugLogFile();
    g_logFile = File(name, EqualNoCase(name, g_logName) ? "a" : "w");
    if (!g_logFile)
        return false;

    // error.out is closed after each line, so that it survives a hang; the named file stays empty.
    if (g_ArgOptions.bLogToErrorOut)
        CloseDebugLogFile();
    g_logName = name;
    return true;
}

void CloseDebugLogFile()
{
    g_logFile.Close();
}

bool IsLoggingToFile()
{
    return g_logFile && IsLogFileWanted();
}

void WriteLog(const char* format, ...)
{
    if (!IsLogging())
        return;
    va_list arguments;
    va_start(arguments, format);
    WriteLine(FormatV(format, arguments));
    va_end(arguments);
}

void LogToFile(const char* format, ...)
{
    if (!IsLoggingToFile())
        return;
    va_list arguments;
    va_start(arguments, format);
    WriteLine(FormatV(format, arguments));
    va_end(arguments);
}

void LogEnterFunction(const char* name, std::string_view text)
{
    LogFunction("===>", name, text);
}

void LogLeaveFunction(const char* name, std::string_view text)
{
    LogFunction("<===", name, text);
}

void DumpHex(ByteView data)
{
    constexpr uint32_t kBytesPerLine = 16;
    if (!IsLogging())
        return;
    for (uint32_t offset = 0; offset < data.size(); offset += kBytesPerLine)
        DumpLine(Clip(data, offset, kBytesPerLine), offset);
}

void DebugPrint(std::string_view /*text*/) {}
