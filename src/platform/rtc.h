// The real-time clock, and its alarm as an ACPI wake event.
#pragma once

#include <cstdint>
#include <ctime>

// The lower CMOS bank, without a wait.
uint8_t ReadCmos(uint8_t index);
void WriteCmos(uint8_t index, uint8_t value);

// Each gives 0, or -1 with no register touched when there is no usable FADT.
int SetRtcTime(const std::tm& time);
int SetRtcWakeAlarm(const std::tm& time);
int SetRtcWakeAlarmAt(std::time_t time);
int SetRtcWakeAfter(uint32_t seconds);
