// CMOS dump and restore. The file holds the lower bank, then the upper one.
#pragma once

#include <cstdint>
#include <string>

inline constexpr uint32_t kCmosFileSize = 256;

bool CMOSRead(const std::string& path);
bool CMOSWrite(const std::string& path);
