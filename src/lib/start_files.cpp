// A command that runs at the next start of DOS.
//
// While an install is in force, a marker file names the start file, says whether the user had
// one, and holds what the install writes there. It is written before the start file is touched
// and deleted after that is back, so neither a repeated call nor an interrupted one can take the
// user's file for ours, and the installed command goes even when the user's backup has gone.
#include "lib/start_files.h"

#include "lib/file.h"
#include "lib/file_loaders.h"
#include "lib/runtime.h"

#include <algorithm>

namespace {

constexpr const char* kStartName = "autoexec.bat";
constexpr const char* kBackupName = "autoexec.bak";
constexpr const char* kMarkerName = "autoexec.k4r";

// The marker holds one of these, the start file's full path and a line end, then our text.
constexpr char kUserHadFile = '1';
constexpr char kUserHadNone = '0';

struct InstallMarker {
    char owner = 0;
    std::string start;
    std::string ours;
};

struct Directory {
    std::string root; // as in "C:\"
    std::string rest;

    std::string Drive() const { return root.substr(0, root.size() - 1); }
    std::string Backup() const { return root + kBackupName; }
    std::string Marker() const { return root + kMarkerName; }
};

// A change to the current drive and folder, then the command.
std::string StartFileText(Directory current, const char* command)
{
    std::ranges::replace(current.rest, '/', '\\');
    return current.Drive() + "\ncd " + current.rest + "\n" + command;
}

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

std::optional<InstallMarker> ReadMarker(const std::string& path)
{
    const std::optional<std::string> content = ReadAll(path);
    if (!content)
        return std::nullopt;
    const std::string_view text = *content;
    const std::string_view line = text.substr(0, text.find('\n'));
    return InstallMarker{text.empty() ? '\0' : text[0],
                         std::string(line.substr(std::min<size_t>(1, line.size()))),
                         std::string(text.substr(std::min(line.size() + 1, text.size())))};
}

// A write in text mode may have put a carriage return before each line feed.
bool HoldsOnly(const std::string& path, std::string_view text)
{
    std::optional<std::string> content = ReadAll(path);
    if (!content)
        return false;
    std::string expected(text);
    std::erase(*content, '\r');
    std::erase(expected, '\r');
    return *content == expected;
}

// True when the start file is what it was before the install, as far as the backup allows.
bool PutStartFileBack(const Directory& current, const InstallMarker& marker)
{
    if (marker.owner == kUserHadNone)
        return RemoveIfThere(marker.start);
    if (marker.owner != kUserHadFile)
        return true;
    if (Exists(current.Backup()))
        return RemoveIfThere(marker.start) && Move(current.Backup(), marker.start);
    // The user's file has gone since, and ours would run at every start. A file that is not ours
    // is the user's, left where it was by an install that stopped before setting it aside.
    return !HoldsOnly(marker.start, marker.ours) || RemoveIfThere(marker.start);
}

// True when no install is in force afterwards.
bool UndoInstall(const Directory& current)
{
    if (!Exists(current.Marker()))
        return true;
    const std::optional<InstallMarker> marker = ReadMarker(current.Marker());
    return marker && PutStartFileBack(current, *marker) && RemoveIfThere(current.Marker());
}

bool SetAside(const Directory& current, const std::string& start, std::string_view ours)
{
    const bool userHasFile = Exists(start);
    const std::string marker =
        std::string(1, userHasFile ? kUserHadFile : kUserHadNone).append(start + '\n').append(ours);
    return RemoveIfThere(current.Backup()) && WriteAll(current.Marker(), "wb", marker) &&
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
    const std::optional<Directory> current = CurrentDirectory();
    if (!current)
        return LIB_BAD_DIRECTORY;
    RemoveIfThere(path);
    return WriteAll(path, "w+", StartFileText(*current, command)) ? LIB_SUCCESS : LIB_FAILURE;
}

int InstallAutoexecCommand(const char* path, const char* command)
{
    const std::optional<Directory> current = CurrentDirectory();
    // Refused before the user's file is set aside.
    if (!current || command == nullptr ||
        (path != nullptr && LibStrLen(path) >= kStartFilePathSize))
        return -1;
    const std::string start = StartFilePath(*current, path);
    const bool installed = UndoInstall(*current) &&
                           SetAside(*current, start, StartFileText(*current, command)) &&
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
