// The trace of a run: into the log file ([Log_file] Flag, -DB) or line by line into error.out
// (-DBP).
#pragma once

#include "lib/bytes.h"

// False when a log is wanted and its file cannot be created. A second call keeps what is written.
bool OpenLogFile();
void CloseDebugLogFile();
bool IsLoggingToFile();

// No line end is added.
[[gnu::format(printf, 1, 2)]] void WriteLog(const char* format, ...);
// For the lines that only the log file gets, never error.out.
[[gnu::format(printf, 1, 2)]] void LogToFile(const char* format, ...);
void LogEnterFunction(const char* name, std::string_view text = "");
void LogLeaveFunction(const char* name, std::string_view text = "");
void DumpHex(ByteView data);
// A hook for a debugger or a serial console. It does nothing here.
void DebugPrint(std::string_view text);

// Writes a function's entry line now and its leave line on every way out.
class LogScope {
public:
    explicit LogScope(const char* name) : name_(name) { LogEnterFunction(name_); }
    LogScope(const LogScope&) = delete;
    LogScope& operator=(const LogScope&) = delete;
    ~LogScope() { LogLeaveFunction(name_, leaveText_); }

    // Sets the text of the leave line.
    void Leave(std::string text) { leaveText_ = std::move(text); }
    // The same, for `return log.Fail("why");`.
    bool Fail(std::string text)
    {
        Leave(std::move(text));
        return false;
    }

private:
    const char* name_;
    std::string leaveText_;
};
