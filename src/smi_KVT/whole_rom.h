// Reading the whole flash part into memory.
#pragma once

#include "lib/bytes.h"
#include "update/flash/ranges.h"

// With a progress display, into a buffer of the part's size. Locked blocks come out as zeros.
bool ReadCurrentRom(ByteSpan buffer);

// Fills g_pbyCurrentRom, with no display.
bool ReadCurrentRomImage();
// Whether that copy holds the flash's own bytes in all of the range: none of it was locked.
bool CurrentRomHolds(FlashRange range);
// Whether the firmware keeps the tool from the range, or its bytes cannot be read. The window
// below 4 GB shows locked bytes like any others, so a copy taken from there asks 14h.
bool IsRangeLocked(FlashRange range);
// Whether the read of the whole part found a block of the range locked. From the window nothing
// is known without asking, and this says no.
bool ReadFoundLocked(FlashRange range);
// Copies the window below 4 GB into g_pbyCurrentRom. True only when that is the whole part.
bool ReadMappedRomAndFindBvdt();
