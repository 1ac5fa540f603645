// Function 16h: the end of the firmware's flash sequence, and what the machine does next.
#pragma once

#include "firmware/records.h"

enum class RunEnd {
    Failed,
    ActionDone,       // a one-shot action: nothing was updated
    UpdatedStayInDos, // an update that is to have no after-action
    Updated,
};

// Chooses the after-action, makes the call, and reports a restart that is still due through the
// return code. False when the firmware refused the call.
bool FlashComplete_KVT(RunEnd end);
// Gives the status. With an after-action, the firmware normally does not come back.
int SMI_FlashComplete(uint8_t action, bool clearCmos);

// From the answer of the presence check to the completion call, the firmware holds a flash
// sequence open. A run that ends in another way must still close it.
void BeginFlashSequence();
bool IsFlashSequenceOpen();

// Whether the options or the settings ask for the CMOS to be cleared after an update.
bool IsCmosClearRequested();
bool ClearCmos();
