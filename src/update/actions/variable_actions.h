// The actions that read, write and erase the firmware variables that the user names.
#pragma once

#include <string>

bool ReadVariable_KVT(const std::string& name);
bool WriteVariable_KVT(const std::string& name);
bool EraseVariable(const std::string& name);
// Each line is a name, or a name, a comma and a GUID. A name that cannot be erased is only
// reported; the result is false when the list cannot be read.
bool EraseVariablesFromFile(const std::string& path);
// The value for -WB:.
bool ReadExternalBinaryFile(const std::string& path, std::string& data);
