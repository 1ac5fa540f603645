// Translates DOS paths, matching each name without regard to case.
#include "sim/dos_files.h"

#include "sim/host_file.h"

#include <cctype>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {
namespace {

constexpr std::string_view kSeparators = "\\/";

char Upper(char character)
{
    return static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
}

bool SameName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return Upper(x) == Upper(y); });
}

std::string Join(const std::string& folder, std::string_view name)
{
    return folder + (folder == "/" ? "" : "/") + std::string(name);
}

std::string Parent(const std::string& path)
{
    return path.substr(0, std::max<size_t>(path.rfind('/'), 1));
}

std::string MatchName(const std::string& folder, std::string_view name)
{
    std::string exact = Join(folder, name);
    if (!Exists(exact))
        for (const std::string& entry : ListFolder(folder))
            if (SameName(entry, name))
                return Join(folder, entry);
    return exact;
}

// ".." never leads above `root`.
std::string Walk(std::string path, const std::string& root, std::string_view names)
{
    while (!names.empty()) {
        const std::string_view name = names.substr(0, names.find_first_of(kSeparators));
        names.remove_prefix(std::min(name.size() + 1, names.size()));
        if (name == "..")
            path = path == root ? root : Parent(path);
        else if (!name.empty() && name != ".")
            path = MatchName(path, name);
    }
    return path;
}

} // namespace

DosFiles::DosFiles(const std::string& driveFolder, const std::string& workingFolder,
                   const std::string& programFile)
    : driveFolder_(RealPath(driveFolder.empty() ? "/" : driveFolder)),
      workingFolder_(workingFolder.empty() ? "." : workingFolder),
      programFile_(RealPath(programFile.empty() ? "/proc/self/exe" : programFile)),
      programDosPath_(OnDriveC(programFile_)
                          .value_or("D:\\" + programFile_.substr(programFile_.rfind('/') + 1)))
{}

std::string DosFiles::WorkingFolder() const
{
    return RealPath(workingFolder_);
}

std::optional<std::string> DosFiles::OnDriveC(const std::string& hostPath) const
{
    if (hostPath == driveFolder_)
        return "C:\\";
    const std::string prefix = Join(driveFolder_, "");
    if (!hostPath.starts_with(prefix))
        return std::nullopt;
    std::string path = "C:\\" + hostPath.substr(prefix.size());
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::optional<std::string> DosFiles::DriveRoot(char letter) const
{
    if (letter == 'C')
        return driveFolder_;
    if (letter == 'D' && programDosPath_.starts_with('D'))
        return Parent(programFile_);
    if (letter == 'E' && !OnDriveC(WorkingFolder()))
        return WorkingFolder();
    return std::nullopt;
}

std::optional<std::string> DosFiles::CurrentDirectory() const
{
    const std::string folder = WorkingFolder();
    if (folder.empty())
        return std::nullopt;
    return OnDriveC(folder).value_or("E:\\");
}

std::optional<std::string> DosFiles::HostPath(std::string_view dosPath) const
{
    if (dosPath.empty())
        return std::nullopt;
    // Even a neighbour that matches the upper-cased name exactly must not hide the program.
    if (SameName(dosPath, programDosPath_))
        return programFile_;

    const bool hasDrive = dosPath.size() >= 2 && dosPath[1] == ':';
    const char letter = hasDrive ? Upper(dosPath[0]) : 'C';
    const std::string_view names = dosPath.substr(hasDrive ? 2 : 0);
    const std::optional<std::string> root = DriveRoot(letter);
    if (!root || root->empty())
        return std::nullopt;
    if (letter != 'C' || names.find_first_of(kSeparators) == 0)
        return Walk(*root, *root, names);

    const std::string folder = WorkingFolder();
    if (folder.empty())
        return std::nullopt;
    if (OnDriveC(folder))
        return Walk(folder, *root, names);
    return hasDrive ? Walk(*root, *root, names) : Walk(folder, "/", names);
}

std::FILE* DosFiles::Open(std::string_view path, const char* mode) const
{
    const std::optional<std::string> file = HostPath(path);
    return file && !IsFolder(*file) ? std::fopen(file->c_str(), mode) : nullptr;
}

bool DosFiles::PathExists(std::string_view path) const
{
    const std::optional<std::string> file = HostPath(path);
    return file && Exists(*file);
}

bool DosFiles::Remove(std::string_view path) const
{
    const std::optional<std::string> file = HostPath(path);
    return file && unlink(file->c_str()) == 0;
}

bool DosFiles::Rename(std::string_view from, std::string_view to) const
{
    const std::optional<std::string> source = HostPath(from);
    const std::optional<std::string> target = HostPath(to);
    return source && target && !Exists(*target) &&
           std::rename(source->c_str(), target->c_str()) == 0;
}

bool DosFiles::MakeDirectory(std::string_view path) const
{
    const std::optional<std::string> folder = HostPath(path);
    return folder && (mkdir(folder->c_str(), 0777) == 0 || IsFolder(*folder));
}

} // namespace sim
