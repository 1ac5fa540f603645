// Functions 14h and 15h: reading a range of the flash, and writing one block with proof.
#pragma once

#include "lib/bytes.h"

// Set when a block goes out, and cleared when one fails. The completion record reports it.
extern bool g_RomWritten;

enum class RomRead { Done, Locked, Failed };

// The destination changes only when the read is done.
RomRead SMI_ReadRom(uint32_t address, ByteSpan destination);
// True when the flash holds the data, or when the firmware has locked or skipped the block.
bool SMI_WriteRom(uint32_t address, ByteView data);
// The same, telling whether the firmware left the block as it was: skipped (status 29h) or locked.
bool SMI_WriteRom(uint32_t address, ByteView data, bool& skipped);

enum class RomCompare { Same, Different, Locked, Failed };

// A failed read shows MESSAGE_READ_FAIL_BEFORE_WRITE and clears g_RomWritten.
RomCompare CompareRom(uint32_t address, ByteView data);
// The proof after a write. Anything but Same has been reported.
RomCompare VerifyRom(uint32_t address, ByteView data);
// False with [Others] DisableCompare: blocks are then written unread and unproven.
bool IsCompareEnabled();
