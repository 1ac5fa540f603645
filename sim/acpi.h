// The ACPI tables and the interface signature that a firmware leaves in memory.
#pragma once

#include "sim/memory.h"

namespace sim {

constexpr uint32_t kRsdpAddress = 0xF6A00;
constexpr uint32_t kSignatureAddress = 0xF6B00;
constexpr uint32_t kRsdtAddress = 0x7FF00000;
constexpr uint32_t kXsdtAddress = 0x7FF00100;
constexpr uint32_t kMadtAddress = 0x7FF00200;
constexpr uint32_t kFadtAddress = 0x7FF00300;
constexpr uint32_t kFacsAddress = 0x7FF00400;
constexpr uint32_t kDsdtAddress = 0x7FF00500;

// The CMOS cells that the FADT names.
constexpr uint8_t kDayAlarmCell = 0x7D;
constexpr uint8_t kMonthAlarmCell = 0x7E;
constexpr uint8_t kCenturyCell = 0x32;

void PlaceFirmwareTables(const Board& board, Memory& memory);

} // namespace sim
