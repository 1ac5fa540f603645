// Operating-system services in their DOS form: a command that runs at the next start.
#pragma once

#include "lib/status.h"

#include <cstddef>
#include <cstdint>
#include <span>

// With its terminator. A longer path or current directory is refused, never cut.
inline constexpr size_t kStartFilePathSize = 80;

enum StartFile : uint8_t { START_FILE = 0, START_FILE_BACKUP = 1 };

// The name in the root of the current drive. LIB_BAD_DIRECTORY leaves the path untouched.
LibStatus GetAutoexecPath(StartFile which, std::span<char, kStartFilePathSize> path);
// Replaces the file with one that changes to the current directory and runs the command.
// LIB_NULL_ARGUMENT for a null path or command.
LibStatus WriteAutoexecCommand(const char* path, const char* command);

// A null path means the start file of the current drive. The user's own file is set aside as the
// backup, and survives any sequence of these two. Restore removes the installed command also when
// the backup has been deleted since. Install gives 0 or -1; restore always gives 0.
int InstallAutoexecCommand(const char* path, const char* command);
int RestoreAutoexec(const char* path);

// DOS counts as a 16-bit system, whatever mode the tool runs in.
inline int GetOsBitness()
{
    return 16;
}

// Services that DOS has no counterpart for.

inline int OsStubReturnZero()
{
    return 0;
}

inline int OsStubClearByte(uint8_t& value)
{
    value = 0;
    return 0;
}
