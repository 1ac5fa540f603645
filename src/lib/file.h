// An open file that closes itself, and whose reads and writes are all or nothing.
#pragma once

#include "lib/bytes.h"

#include <cstdio>
#include <utility>

class File {
public:
    File() = default;
    File(const std::string& path, const char* mode);
    File(File&& other) noexcept : stream_(std::exchange(other.stream_, nullptr)) {}
    File& operator=(File&& other) noexcept
    {
        std::swap(stream_, other.stream_);
        return *this;
    }
    ~File() { Close(); }

    explicit operator bool() const { return stream_ != nullptr; }
    std::FILE* Stream() const { return stream_; }

    // Leaves the position at the start. Nothing when the size cannot be told or is 2 GB or more.
    std::optional<uint32_t> Size();
    [[nodiscard]] bool Seek(uint32_t offset);
    [[nodiscard]] bool Read(ByteSpan data);
    [[nodiscard]] bool Write(ByteView data);
    // A file that was written is good only when this succeeds: a full disk may show no earlier.
    bool Close();

private:
    std::FILE* stream_ = nullptr;
};
