// Functions 30h and 31h: size check and block write of the special (ME) area.
#pragma once

#include "lib/bytes.h"

// The block index of the call that follows the last block.
inline constexpr uint8_t kSpecialAreaEndIndex = 0xEF;

// Whether the area can hold the special image. Notes it when the area has that version already.
bool SMI_GetSpecialAreaInfo();
bool SMI_WriteSpecialAreaBlock(uint8_t index, ByteView block, bool last);
