// The actions that print a version or a map.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The tool's interface version, and the firmware's when it is given.
void ShowKOVRAVersion(std::optional<uint32_t> firmwareVersion);
// The regions of the flash descriptor.
bool DumpExternalRomMap();
// The protected areas in the version tables of a file and of the flash.
bool DumpBvdtProtectMap(const std::string& path);
