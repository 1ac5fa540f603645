// The actions that save firmware to a file. All is read before the file is touched: the file that
// is there may be the only backup.
#pragma once

#include <string>

bool SaveRomToFile(const std::string& path);
bool SaveBiosRegionToFile(const std::string& path);
bool EcReadFeature(const std::string& path);
