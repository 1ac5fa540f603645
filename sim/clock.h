// The virtual clock: a delay advances it and takes no real time.
#pragma once

#include <cstdint>
#include <ctime>

namespace sim {

class Clock {
public:
    explicit Clock(std::time_t start) : start_(start) {}

    void Delay(uint32_t microseconds) { microseconds_ += microseconds; }
    uint64_t Microseconds() const { return microseconds_; }
    uint64_t Milliseconds() const { return microseconds_ / 1000; }
    std::time_t Now() const { return start_ + static_cast<std::time_t>(Milliseconds() / 1000); }

private:
    std::time_t start_;
    uint64_t microseconds_ = 0;
};

} // namespace sim
