// Variable names in the form that the firmware takes.
#pragma once

#include "lib/bytes.h"

// A byte of 80h or above is sign-extended.
std::u16string WidenVariableName(std::string_view name);
// UTF-16LE, with the terminator.
ByteVector WideNameBytes(std::u16string_view name);
