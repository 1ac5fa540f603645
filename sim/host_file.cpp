// Files of the host, read and written in place.
#include "sim/host_file.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace sim {
namespace {

constexpr uint32_t kChunkSize = 64 * kKiB;

} // namespace

HostFile::HostFile(int descriptor) : descriptor_(descriptor)
{
    struct stat status {};
    if (descriptor_ < 0)
        return;
    if (fstat(descriptor_, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= UINT32_MAX)
        size_ = static_cast<uint32_t>(status.st_size);
    else
        close(std::exchange(descriptor_, -1));
}

HostFile::HostFile(HostFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), size_(std::exchange(other.size_, 0))
{}

HostFile& HostFile::operator=(HostFile&& other) noexcept
{
    std::swap(descriptor_, other.descriptor_);
    std::swap(size_, other.size_);
    return *this;
}

HostFile::~HostFile()
{
    if (descriptor_ >= 0)
        close(descriptor_);
}

HostFile HostFile::Open(const std::string& path)
{
    const int descriptor = open(path.c_str(), O_RDWR | O_CLOEXEC);
    return HostFile(descriptor >= 0 ? descriptor : open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

HostFile HostFile::Create(const std::string& path)
{
    if (const size_t slash = path.rfind('/'); slash != std::string::npos)
        mkdir(path.substr(0, slash).c_str(), 0777);
    return HostFile(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

bool HostFile::Read(uint32_t offset, Buffer data) const
{
    return data.empty() ||
           std::cmp_equal(pread(descriptor_, data.data(), data.size(), offset), data.size());
}

bool HostFile::Write(uint32_t offset, View data)
{
    if (data.empty())
        return descriptor_ >= 0;
    if (!std::cmp_equal(pwrite(descriptor_, data.data(), data.size(), offset), data.size()))
        return false;
    size_ = std::max(size_, offset + static_cast<uint32_t>(data.size()));
    return true;
}

bool HostFile::CopyFrom(const HostFile& source, Range range, uint32_t offset)
{
    Bytes chunk;
    for (uint32_t done = 0; done < range.size; done += chunk.size()) {
        chunk.resize(std::min(kChunkSize, range.size - done));
        if (!source.Read(range.offset + done, chunk) || !Write(offset + done, chunk))
            return false;
    }
    return true;
}

// In both searches a chunk reaches into the next by a tag's length less one.

std::optional<uint32_t> HostFile::FindFirst(std::string_view tag) const
{
    Bytes chunk;
    for (uint64_t start = 0; start < size_; start += kChunkSize) {
        chunk.resize(std::min<uint64_t>(kChunkSize + tag.size() - 1, size_ - start));
        if (!Read(start, chunk))
            break;
        if (const size_t found = AsText(chunk).find(tag); found != std::string_view::npos)
            return start + found;
    }
    return std::nullopt;
}

std::optional<uint32_t> HostFile::FindLast(std::string_view tag, uint32_t limit) const
{
    Bytes chunk;
    for (uint32_t end = std::min(limit, size_); end > 0;) {
        const uint32_t start = end - std::min(end, kChunkSize);
        chunk.resize(std::min<uint64_t>(end - start + tag.size() - 1, size_ - start));
        if (!Read(start, chunk))
            break;
        // find() skips ahead with memchr and rfind() does not, so it sorts out the chunks first.
        if (AsText(chunk).find(tag) != std::string_view::npos)
            return start + AsText(chunk).rfind(tag);
        end = start;
    }
    return std::nullopt;
}

std::optional<Bytes> LoadFile(const std::string& path)
{
    const HostFile file = HostFile::Open(path);
    Bytes data(file.Size());
    if (!file || !file.Read(0, data))
        return std::nullopt;
    return data;
}

bool StoreFile(const std::string& path, View data)
{
    return HostFile::Create(path).Append(data);
}

bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

bool IsFolder(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::vector<std::string> ListFolder(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* folder = opendir(path.c_str())) {
        while (const dirent* entry = readdir(folder)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..")
                names.emplace_back(name);
        }
        closedir(folder);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? resolved : "";
}

} // namespace sim
