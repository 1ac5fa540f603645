// A command that runs at the next start of DOS.
//
// While an install is in force, a marker file names the start file and says whether the user had
// one. It is written before the start file is touched and deleted after that is back, so neither
// a repeated call nor an interrupted one can take the user's file for ours.
#include "lib/start_files.h"

#include "lib/file.h"
#include "lib/file_loaders.h"
#include "lib/runtime.h"

#include <algorithm>

namespace {

constexpr const char* kStartName = "autoexec.bat";
constexpr const char* kBackupName = "autoexec.bak";
constexpr const char* kMarkerName = "autoexec.k4r";

// The marker holds one of these, then the start file's full path.
constexpr char kUserHadFile = '1';
constexpr char kUserHadNone = '0';

struct Directory {
    std::string root; // as in "C:\"
    std::string rest;

    std::string Drive() const { return root.substr(0, root.size() - 1); }
    std::string Backup() const { return root + kBackupName; }
    std::string Marker() const { return root + kMarkerName; }
};

std::optional<Directory> CurrentDirectory()
{
    char buffer[kStartFilePathSize];
    if (GetCurrentDir(buffer, sizeof buffer) == nullptr)
        return std::nullopt;
    const std::string text = buffer;
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon + 1 == text.size())
        return std::nullopt;
    return Directory{text.substr(0, colon + 2), text.substr(colon + 2)};
}

// The full path, which still holds when the restore runs in another directory.
std::string StartFilePath(const Directory& current, const char* path)
{
    if (path == nullptr)
        return current.root + kStartName;
    if (LibStrChr(path, ':') != nullptr)
        return path;
    if (*path == '\\' || *path == '/')
        return current.Drive() + path;
    return current.root + current.rest + (current.rest.empty() ? "" : "\\") + path;
}

std::optional<std::string> ReadAll(const std::string& path)
{
    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (ReadWholeFileBinary(path.c_str(), &data, &size) != LIB_SUCCESS)
        return std::nullopt;
    std::string content(AsText({data, size}));
    LibFree(data);
    return content;
}

// Leaves no half-written file.
bool WriteAll(const std::string& path, const char* mode, std::string_view content)
{
    File file(path, mode);
    if (!file)
        return false;
    const bool written = file.Write(AsBytes(content));
    if (file.Close() && written)
        return true;
    LibRemove(path.c_str());
    return false;
}

bool Exists(const std::string& path)
{
    return IsFileExist(path.c_str());
}

bool RemoveIfThere(const std::string& path)
{
    return !Exists(path) || LibRemove(path.c_str()) == 0;
}

// DOS cannot rename from one drive to another.
bool Move(const std::string& from, const std::string& to)
{
    if (LibRename(from.c_str(), to.c_str()) == 0)
        return true;
    const std::optional<std::string> content = ReadAll(from);
    return content && WriteAll(to, "wb", *content) && RemoveIfThere(from);
}

// True when no install is in force afterwards.
bool UndoInstall(const Directory& current)
{
    if (!Exists(current.Marker()))
        return true;
    const std::optional<std::string> marker = ReadAll(current.Marker());
    if (!marker)
        return false;

    const std::string start = marker->empty() ? "" : marker->substr(1);
    bool undone = true;
    if (marker->starts_with(kUserHadNone))
        undone = RemoveIfThere(start);
    else if (marker->starts_with(kUserHadFile) && Exists(current.Backup()))
        undone = RemoveIfThere(start) && Move(current.Backup(), start);
    return undone && RemoveIfThere(current.Marker());
}

bool SetAside(const Directory& current, const std::string& start)
{
    const bool userHasFile = Exists(start);
    return RemoveIfThere(current.Backup()) &&
           WriteAll(current.Marker(), "wb", (userHasFile ? kUserHadFile : kUserHadNone) + start) &&
           (!userHasFile || Move(start, current.Backup()));
}

} // namespace

LibStatus GetAutoexecPath(StartFile which, std::span<char, kStartFilePathSize> path)
{
    const std::optional<Directory> current = CurrentDirectory();
    if (!current)
        return LIB_BAD_DIRECTORY;
    const std::string name = current->root + (which == START_FILE ? kStartName : kBackupName);
    if (name.size() >= path.size())
        return LIB_BAD_DIRECTORY;
    LibStrCpy(path.data(), name.c_str());
    return LIB_SUCCESS;
}

LibStatus WriteAutoexecCommand(const char* path, const char* command)
{
    if (path == nullptr || command == nullptr)
        return LIB_NULL_ARGUMENT;
    std::optional<Directory> current = CurrentDirectory();
    if (!current)
        return LIB_BAD_DIRECTORY;
    std::ranges::replace(current->rest, '/', '\\');
    const std::string text = current->Drive() + "\ncd " + current->rest + "\n" + command;
    RemoveIfThere(path);
    return WriteAll(path, "w+", text) ? LIB_SUCCESS : LIB_FAILURE;
}

int InstallAutoexecCommand(const char* path, const char* command)
{
    const std::optional<Directory> current = CurrentDirectory();
    // Refused before the user's file is set aside.
    if (!current || command == nullptr ||
        (path != nullptr && LibStrLen(path) >= kStartFilePathSize))
        return -1;
    const std::string start = StartFilePath(*current, path);
    const bool installed = UndoInstall(*current) && SetAside(*current, start) &&
                           WriteAutoexecCommand(start.c_str(), command) == LIB_SUCCESS;
    return installed ? 0 : -1;
}

int RestoreAutoexec(const char* path)
{
    const std::optional<Directory> current = CurrentDirectory();
    if (!current || !UndoInstall(*current))
        return 0;
    // A backup that no marker speaks for may fill a gap, but never replaces a file.
    const std::string start = StartFilePath(*current, path);
    if (!Exists(start) && Exists(current->Backup()))
        Move(current->Backup(), start);
    return 0;
}
