// DOS paths and file services over the host's file system.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

// C: is one folder of the host. When the program or the working folder lies outside of it,
// D: is the program's folder and E: the working folder.
class DosFiles {
public:
    // Empty texts stand for the host's root, the process's folder and the process's program.
    DosFiles(const std::string& driveFolder, const std::string& workingFolder,
             const std::string& programFile);

    // A name that matches no file stays as it was given. Nothing for an unknown drive.
    std::optional<std::string> HostPath(std::string_view dosPath) const;
    const std::string& ProgramPath() const { return programDosPath_; }
    std::optional<std::string> CurrentDirectory() const;

    std::FILE* Open(std::string_view path, const char* mode) const;
    bool PathExists(std::string_view path) const;
    bool Remove(std::string_view path) const;
    bool Rename(std::string_view from, std::string_view to) const;
    bool MakeDirectory(std::string_view path) const;

private:
    std::string WorkingFolder() const;
    std::optional<std::string> OnDriveC(const std::string& hostPath) const;
    std::optional<std::string> DriveRoot(char letter) const;

    std::string driveFolder_;
    std::string workingFolder_;
    std::string programFile_;
    std::string programDosPath_;
};

} // namespace sim
