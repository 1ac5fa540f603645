// The text form of a GUID: 8-4-4-4-12 hexadecimal digits.
#pragma once

#include "lib/guid.h"
#include "lib/status.h"

// The text must have 36 characters, though any dash may be missing. On LIB_FAILURE the GUID is
// untouched.
LibStatus ParseGuidString(const char* text, Guid& guid);
// A new upper-case string, to release with LibFree. Null for a null GUID or no memory.
char* GuidToString(const Guid* guid);
// To the console, with a line end. A null GUID prints nothing.
void PrintGuid(const Guid* guid);
void PrintGuidValue(Guid guid);
