// The PC speaker, driven by channel 2 of the interval timer.
#include "platform/speaker.h"

#include "platform/ports.h"

#include <algorithm>

namespace {

constexpr uint16_t kTimerChannel2Port = 0x42;
constexpr uint16_t kTimerControlPort = 0x43;
constexpr uint16_t kSystemControlPort = 0x61;

constexpr uint32_t kTimerHertz = 1193180;
constexpr uint8_t kChannel2SquareWave = 0xB6; // the divisor follows, low byte first
constexpr uint8_t kGateAndSpeaker = 0x03;

} // namespace

void StartSpeaker(uint32_t frequency)
{
    if (frequency == 0) {
        StopSpeaker();
        return;
    }
    const uint32_t divisor = std::clamp<uint32_t>(kTimerHertz / frequency, 1, UINT16_MAX);
    PortWrite8(kTimerControlPort, kChannel2SquareWave);
    PortWrite8(kTimerChannel2Port, static_cast<uint8_t>(divisor));
    PortWrite8(kTimerChannel2Port, static_cast<uint8_t>(divisor >> 8));
    PortWrite8(kSystemControlPort, PortRead8(kSystemControlPort) | kGateAndSpeaker);
}

void StopSpeaker()
{
    PortWrite8(kSystemControlPort, PortRead8(kSystemControlPort) & ~kGateAndSpeaker);
}
