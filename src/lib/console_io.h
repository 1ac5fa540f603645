// Small console services: a spinner, a dump of a firmware variable, and waiting for the user.
#pragma once

#include "lib/bytes.h"
#include "lib/guid.h"

void ShowSpinner(uint32_t step);
// Gives the size of the data. The last line is left open.
uint32_t DumpVariable(std::u16string_view name, const Guid& guid, uint32_t attributes,
                      ByteView data);

// The first character of the next line, whose rest is dropped; 0 when the input has ended.
char ReadConsoleChar();
void WaitForEscKey();
void PauseConsole();
