// Functions 50h and 51h: the firmware gets the whole image, then is told which blocks to write.
// Each of these makes one call.
#pragma once

#include "lib/bytes.h"

bool SMI_SendImageBlockCount(uint32_t count);
bool SMI_SendImageBlock(ByteView block);
// False, after a message, for a failed call or a bad signature.
bool CheckImageVerifyStatus(int status, uint32_t ecx);
// Gives the status. While the firmware is busy with the block, the call is to be repeated.
int SMI_InformWriteBlock(uint32_t imageOffset, uint32_t address, uint32_t size, bool& busy);

bool SMI_QueryFunction4E(uint32_t& ecx, uint32_t& esi);
