// A private copy of a program's arguments.
#pragma once

#include "lib/status.h"

// The copy of the program's path, the first argument, has '\' in place of each '/'.
LibStatus CopyArgumentList(int count, const char* const* arguments, int* copyCount, char*** copy);
// A null list is ignored.
void FreeArgumentList(int count, char** arguments);
