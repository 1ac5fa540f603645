// A zero-filled heap block whose allocation may fail: for buffers the size of an image or a file.
#pragma once

#include "lib/bytes.h"

#include <cstdlib>
#include <utility>

class HeapBlock {
public:
    HeapBlock() = default;
    HeapBlock(HeapBlock&& other) noexcept : bytes_(std::exchange(other.bytes_, {})) {}
    HeapBlock& operator=(HeapBlock&& other) noexcept
    {
        std::swap(bytes_, other.bytes_);
        return *this;
    }
    ~HeapBlock() { Free(); }

    // Replaces the block. When the heap is exhausted the block is empty and the result false.
    [[nodiscard]] bool Allocate(size_t size)
    {
        Free();
        auto* data = static_cast<uint8_t*>(std::calloc(size == 0 ? 1 : size, 1));
        if (data != nullptr)
            bytes_ = {data, size};
        return data != nullptr;
    }

    void Free() { std::free(std::exchange(bytes_, {}).data()); }

    ByteSpan Bytes() { return bytes_; }
    ByteView Bytes() const { return bytes_; }
    uint32_t Size() const { return SizeOf(bytes_); }

private:
    ByteSpan bytes_;
};
