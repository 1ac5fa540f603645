// The direct write path: the firmware writes each block from its own copy of the image.
#pragma once

#include "lib/bytes.h"
#include "update/flash/block_table.h"

// Skipped: the firmware answered that it leaves the block as it is.
enum class DirectBlock { Done, Skipped, Failed, Mismatch };

// The firmware writes a signed image as the file has it, so carried data must be there already.
// Asked before any question; refuses with message 51.
bool CheckSignedImageCarries();
// The blocks must have been completed by ReProcessBlock.
bool DirectFlashROM();
bool DirectFlash_InformBiosImage(ByteView data);
// The image address is the flash address of the first byte that the firmware was given.
bool DirectFlash_InformBiosWriteImage(uint32_t imageAddress);
DirectBlock DirectFlash_InformBiosWriteBlock(uint32_t blockNumber, uint32_t imageAddress);
