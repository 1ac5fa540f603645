// An open file that closes itself.
#include "lib/file.h"

#include "lib/runtime.h"

namespace {

// What a 32-bit long can tell.
constexpr uint32_t kMaxFileSize = INT32_MAX;

} // namespace

File::File(const std::string& path, const char* mode) : stream_(LibFopen(path.c_str(), mode)) {}

std::optional<uint32_t> File::Size()
{
    if (LibFseek(stream_, 0, SEEK_END) != 0)
        return std::nullopt;
    const long size = LibFtell(stream_);
    LibRewind(stream_);
    if (size < 0 || static_cast<uint64_t>(size) > kMaxFileSize)
        return std::nullopt;
    return static_cast<uint32_t>(size);
}

bool File::Seek(uint32_t offset)
{
    return offset <= kMaxFileSize && LibFseek(stream_, static_cast<long>(offset), SEEK_SET) == 0;
}

bool File::Read(ByteSpan data)
{
    return data.empty() || LibFread(data.data(), 1, data.size(), stream_) == data.size();
}

bool File::Write(ByteView data)
{
    return data.empty() || LibFwrite(data.data(), 1, data.size(), stream_) == data.size();
}

bool File::Close()
{
    return stream_ == nullptr || LibFclose(std::exchange(stream_, nullptr)) == 0;
}
