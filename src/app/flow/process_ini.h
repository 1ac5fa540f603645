// From the settings text to the settings in force.
#pragma once

#include "lib/bytes.h"

// Reads platform.ini and, for a run without arguments, command.ini. A package has its own text.
// False when one of them is there and cannot be read.
bool ReadIniText();
// Makes the INI section of a secure image the settings text.
bool PrepareSecureIniFile(ByteView image);
// Turns the text into settings, opens the log, loads the messages and lays the options on top.
// False when a MULTI_FD rule names a settings file that cannot be read.
bool ProcessIni();
