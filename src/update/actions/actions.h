// The one-shot actions that need the firmware interface.
#pragma once

enum class ActionResult { None, Done, Failed };

// Performs the first action that the options ask for. With none, the run goes on to flash.
ActionResult CheckOtherFunctions();
