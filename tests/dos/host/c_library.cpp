// The Linux C library with DOS path names, and awkward wherever a DOS library may be.
#include "sim/process.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using sim::CurrentPc;

namespace {

// Empty, which names no file, for an unknown drive.
std::string HostPath(const char* path)
{
    return CurrentPc().files.HostPath(path).value_or("");
}

} // namespace

extern "C" {

std::FILE* DosFopen(const char* path, const char* mode)
{
    return CurrentPc().files.Open(path, mode);
}

int DosAccess(const char* path, int mode)
{
    return access(HostPath(path).c_str(), mode);
}

// Only the kind of file is filled in: the host's other numbers may not fit in 32 bits.
int DosStat(const char* path, struct stat* status)
{
    status->st_mode = sim::IsFolder(HostPath(path)) ? S_IFDIR : S_IFREG;
    return DosAccess(path, F_OK);
}

int DosUnlink(const char* path)
{
    return unlink(HostPath(path).c_str());
}

// Replaces a file that has the new name.
int DosRename(const char* from, const char* to)
{
    return std::rename(HostPath(from).c_str(), HostPath(to).c_str());
}

int DosMkdir(const char* path, mode_t mode)
{
    return mkdir(HostPath(path).c_str(), mode);
}

// With forward slashes.
char* DosGetcwd(char* buffer, size_t size)
{
    std::optional<std::string> path = CurrentPc().files.CurrentDirectory();
    if (!path || path->size() >= size)
        return nullptr;
    std::ranges::replace(*path, '\\', '/');
    return std::strcpy(buffer, path->c_str());
}

std::time_t DosTime(std::time_t* /*copy*/)
{
    return CurrentPc().clock.Now();
}

int DosSystem(const char* command)
{
    if (std::string_view(command) != "pause")
        return -1;
    CurrentPc().screen.Write("Press any key to continue . . .");
    std::getchar();
    CurrentPc().screen.Write("\n");
    return 0;
}

} // extern "C"
