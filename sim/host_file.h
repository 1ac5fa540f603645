// Files of the host. Nothing is cached, so changes reach a board's folder as they happen.
#pragma once

#include "sim/wire.h"

#include <optional>
#include <string>

namespace sim {

class HostFile {
public:
    HostFile() = default;
    HostFile(HostFile&& other) noexcept;
    HostFile& operator=(HostFile&& other) noexcept;
    ~HostFile();

    // For reading only, where the host allows no more.
    static HostFile Open(const std::string& path);
    // Empty, and with its folder made if that is missing.
    static HostFile Create(const std::string& path);

    explicit operator bool() const { return descriptor_ >= 0; }
    uint32_t Size() const { return size_; }

    bool Read(uint32_t offset, Buffer data) const;
    bool Write(uint32_t offset, View data);
    bool Append(View data) { return Write(size_, data); }
    bool CopyFrom(const HostFile& source, Range range, uint32_t offset);

    std::optional<uint32_t> FindFirst(std::string_view tag) const;
    // The last occurrence that starts below `limit`.
    std::optional<uint32_t> FindLast(std::string_view tag, uint32_t limit) const;

private:
    explicit HostFile(int descriptor);

    int descriptor_ = -1;
    uint32_t size_ = 0;
};

std::optional<Bytes> LoadFile(const std::string& path);
bool StoreFile(const std::string& path, View data);
bool Exists(const std::string& path);
bool IsFolder(const std::string& path);
// Sorted, and without "." and "..".
std::vector<std::string> ListFolder(const std::string& path);
// Absolute and free of links; empty when there is no such file.
std::string RealPath(const std::string& path);

} // namespace sim
