// The two write paths on which the firmware checks a signed image and flashes it by itself.
#pragma once

#include <cstdint>

enum class OemSecureOutcome { Flashed, Failed, WriteOrdinarily };

// The firmware writes all that a signed image holds, so a run that asks for less is refused.
bool CheckWholeImageWanted();

bool RunSecureCapsuleFlash();
OemSecureOutcome RunOemSecureFlash();
// Ends the firmware's flash sequence with the action of its after-flash code, or of the override.
bool SecureFlashShutDown(uint32_t code);

// What the firmware needs to know of the run when it flashes after the restart.
void WriteKeshCommandToVariable();
bool WriteFlashINISettingsVariable();
