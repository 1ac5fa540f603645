// Busy waits.
#include "platform/delay.h"

#include "lib/runtime.h"

namespace {

constexpr uint64_t kMicrosecondsPerMillisecond = 1000;
constexpr uint64_t kMicrosecondsPerSecond = 1000 * kMicrosecondsPerMillisecond;

} // namespace

void DelayMs(uint32_t milliseconds)
{
    LibUsleep(milliseconds * kMicrosecondsPerMillisecond);
}

void SleepSeconds(uint32_t seconds)
{
    LibUsleep(seconds * kMicrosecondsPerSecond);
}
