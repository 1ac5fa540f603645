// Busy waits.
#pragma once

#include <cstdint>

void DelayMs(uint32_t milliseconds);
void SleepSeconds(uint32_t seconds);
