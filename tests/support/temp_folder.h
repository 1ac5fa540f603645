// A fresh folder that is removed with all its contents at the end of a test.
#pragma once

#include "support/data.h"

#include <filesystem>

namespace support {

// Both throw when the host refuses. Writing makes missing folders.
Bytes ReadHostFile(const std::filesystem::path& path);
void WriteHostFile(const std::filesystem::path& path, const Bytes& data);

// Names are the host's: their case counts, and '/' separates.
class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    std::string Path() const { return path_; }
    std::string Path(std::string_view name) const { return path_ / name; }

    // Each gives the file's host path.
    std::string Write(std::string_view name, const Bytes& data) const;
    std::string WriteText(std::string_view name, std::string_view text) const;
    std::string WriteProgram(std::string_view name, const Bytes& data) const;

    Bytes Read(std::string_view name) const { return ReadHostFile(Path(name)); }
    std::string ReadText(std::string_view name) const;
    bool Has(std::string_view name) const { return std::filesystem::exists(Path(name)); }
    // Every file at any depth, sorted.
    std::vector<std::string> Files() const;

private:
    std::filesystem::path path_;
};

} // namespace support
