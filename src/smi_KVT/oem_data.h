// The identity of this machine in the OEM-binary area, held against what the user typed.
#pragma once

#include "lib/bytes.h"
#include "update/flash/ranges.h"

// Shows the outcome of each compare that the options ask for. A mismatch is no failure.
bool CompareOemData(FlashRange oemBinary);

std::optional<ByteVector> ParseGuidDataText(std::string_view text);
std::optional<ByteVector> ParseSerialNumberText(std::string_view text);
