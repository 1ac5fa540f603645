// Functions 1Ah to 1Dh and 1Fh: the hooks through which the firmware follows and vetoes a run.
#pragma once

#include <cstdint>

enum WriteHook : uint8_t { HOOK_BEFORE_WRITE = 1, HOOK_AFTER_WRITE = 2 };
enum WriteOutcome : uint8_t { OUTCOME_NONE_YET = 0, OUTCOME_WRITTEN = 1, OUTCOME_NOT_WRITTEN = 2 };

bool SMI_OemOdmCustom2(WriteHook hook, WriteOutcome outcome);
// Shows the firmware the EC image and the new image until it agrees to skip the model check.
bool SMI_SkipModelCheckVerify();
// False when the anti-theft state forbids an update, or cannot be had.
bool SMI_IsATpSupport();
// A failure is only logged.
void PassPlatformIniSettings();

// The stage notices. True when the firmware took the notice; no caller depends on that.
bool SMI_HookPoint00();
bool SMI_HookPoint01();
bool SMI_HookPoint02();
bool SMI_HookPoint03();
bool SMI_HookPoint04();
bool SMI_HookPoint07Or08(bool beforeQuestion);
