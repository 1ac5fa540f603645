// The firmware's calls for the special area: its size check (30h) and its block write (31h).
#pragma once

#include "lib/bytes.h"

// The block index of the call that follows the last block.
inline constexpr uint8_t kSpecialAreaEndIndex = 0xEF;

// Whether the area can hold the special image. Notes it when the area has that version already.
bool SMI_GetSpecialAreaInfo();
bool SMI_WriteSpecialAreaBlock(uint8_t index, ByteView block, bool last);
