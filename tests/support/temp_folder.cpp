// Temporary folders and their files.
#include "support/temp_folder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace support {

namespace fs = std::filesystem;

Bytes ReadHostFile(const fs::path& path)
{
    Bytes data(fs::file_size(path));
    std::ifstream file(path, std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(data.data()), std::ssize(data)))
        throw std::runtime_error("cannot read " + path.string());
    return data;
}

void WriteHostFile(const fs::path& path, const Bytes& data)
{
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    if (!file.write(reinterpret_cast<const char*>(data.data()), std::ssize(data)).flush())
        throw std::runtime_error("cannot write " + path.string());
}

TempFolder::TempFolder()
{
    std::string pattern = fs::temp_directory_path() / "k4r-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make " + pattern);
    path_ = fs::canonical(pattern);
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string TempFolder::Write(std::string_view name, const Bytes& data) const
{
    WriteHostFile(Path(name), data);
    return Path(name);
}

std::string TempFolder::WriteText(std::string_view name, std::string_view text) const
{
    return Write(name, TextBytes(text));
}

std::string TempFolder::WriteProgram(std::string_view name, const Bytes& data) const
{
    fs::permissions(Write(name, data), fs::perms::owner_exec, fs::perm_options::add);
    return Path(name);
}

std::string TempFolder::ReadText(std::string_view name) const
{
    const Bytes data = Read(name);
    return {data.begin(), data.end()};
}

std::vector<std::string> TempFolder::Files() const
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path_))
        if (!entry.is_directory())
            names.push_back(entry.path().lexically_relative(path_));
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace support
