// Takes a fuzzer's input apart. Past its end it gives zeros, so that every input is a valid one.
#pragma once

#include "support/data.h"

#include <algorithm>
#include <span>
#include <utility>

namespace fuzz {

using namespace support;

class Input {
public:
    Input(const uint8_t* bytes, size_t size) : rest_(bytes, size) {}

    bool Ended() const { return rest_.empty(); }

    Bytes Take(size_t most)
    {
        const auto taken = rest_.first(std::min(most, rest_.size()));
        rest_ = rest_.subspan(taken.size());
        return {taken.begin(), taken.end()};
    }

    uint8_t Byte() { return Ended() ? 0 : Take(1).front(); }

    uint16_t Word()
    {
        const uint8_t low = Byte();
        return Byte() << 8 | low;
    }

    // As many bytes as the next one says, up to 64.
    Bytes Counted() { return Take(Byte() % 64 + 1); }

    // An input of several texts has form feeds between them.
    std::string Text()
    {
        const Bytes text = Take(std::find(rest_.begin(), rest_.end(), '\f') - rest_.begin());
        Byte();
        return {text.begin(), text.end()};
    }

    template <typename Table>
    const auto& OneOf(const Table& table)
    {
        return table[Byte() % std::size(table)];
    }

private:
    std::span<const uint8_t> rest_;
};

// What does not fit is dropped.
inline void Overwrite(std::span<uint8_t> bytes, size_t offset, const Bytes& patch)
{
    if (offset < bytes.size())
        std::copy_n(patch.begin(), std::min(patch.size(), bytes.size() - offset), &bytes[offset]);
}

} // namespace fuzz
