// The processor clock and the calendar.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

// Processor time, in ticks of GetClocksPerSecond.
uint32_t GetClockTicks();
uint32_t GetClocksPerSecond();

// Also stores the time, when given a place for it.
std::time_t GetTime(std::time_t* time = nullptr);
// From local time.
std::time_t MakeTime(std::tm calendar);
double DiffTime(std::time_t later, std::time_t earlier);

// Nothing for a time that the calendar cannot hold.
std::optional<std::tm> ToUtcCalendar(std::time_t time);
std::optional<std::tm> ToLocalCalendar(std::time_t time);

// As in "Sun Sep  9 01:46:40 2001\n".
std::string TimeToText(const std::tm& calendar);
// In local time; empty when the calendar cannot hold it.
std::string TimeValueToText(std::time_t time);
