// The firmware's option filter: each bit permits one option or one group of settings.
// An empty filter permits everything.
#pragma once

#include "lib/bytes.h"

// Refuses the first option that is not permitted, with a message; else runs ChkFilterTblIni.
bool ChkFilterTbl(ByteView filter, std::span<const std::string> tokens);
bool ChkFilterTblArgv(ByteView filter, std::span<const std::string> tokens, std::string& rejected);
// Forces the settings that are not permitted. To be run again whenever the settings were read anew.
void ChkFilterTblIni(ByteView filter);
