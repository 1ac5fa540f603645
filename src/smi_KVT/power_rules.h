// Whether the AC adapter and the battery allow an update. Each vendor has rules of its own.
#pragma once

#include "CommFunc/common.h"

using AcBatteryStatus = OsPowerStatus;

// A refusal has shown its box and set the return code.
bool CheckAcAdapter(AcBatteryStatus power);
