// The list of model names that -PMCAF: names.
#pragma once

#include <string>
#include <vector>

// Replaces the list. A file that cannot be read shows a message and gives false.
bool LoadPlatformNameList(const std::string& path);
void FreePlatformNameList();
const std::vector<std::string>& PlatformNameList();
