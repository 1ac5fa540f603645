// The HDCP key that the firmware keeps. A key file holds its bytes and nothing else.
#pragma once

#include "lib/bytes.h"

#include <array>

using HdcpKeyBlock = std::array<uint8_t, 446>;

std::optional<HdcpKeyBlock> SMI_ReadHdcpKey();
bool SMI_ReadHdcpKeyToFile(const std::string& path);
// Proves the write by reading the key back.
bool SMI_WriteHdcpKey(const std::string& path);
