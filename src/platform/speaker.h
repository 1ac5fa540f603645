// The PC speaker.
#pragma once

#include <cstdint>

// The frequency is in hertz; 0 is silence.
void StartSpeaker(uint32_t frequency);
void StopSpeaker();
