// Function 19h: tool and firmware exchange lists of words, and the answer names the board's type.
#pragma once

#include "lib/bytes.h"

enum OemCustomInput { OEM_INPUT_ECCMD, OEM_INPUT_OEMOACMD, OEM_INPUT_MFG, OEM_CUSTOM_INPUT_MAX };
enum OemCustomOutput { OEM_BOARD_SERVER, OEM_BOARD_DCS, OEM_BOARD_MFG, OEM_BOARD_COMMERCIAL };

// Sets the board-type flags of the option record. A failure is silent.
void DetectSpecialBoardType();

// These two are false when the buffer is full.
bool AddOemCustomInput(ByteSpan buffer, uint32_t& used, OemCustomInput word);
bool EndOemCustomInput(ByteSpan buffer, uint32_t& used);
// The word at the position, which then moves behind it. Nothing at any other word, or the end.
std::optional<OemCustomOutput> ParseOemCustomOutput(ByteView buffer, uint32_t& position);
