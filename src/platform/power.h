// Reset and soft-off by the tool itself, and the platform layer's start and end hooks.
#pragma once

enum PowerMode : int { POWER_MODE_OFF = 1, POWER_MODE_RESET = 2 };

void ResetSystemByCf9();
// Returns only when there is no FADT or the chipset does not act.
void AcpiSoftOff();
// Any other mode only waits.
void PowerOffOrReset(int mode);

int InitPlatformLib();
void ExitPlatformLib();
