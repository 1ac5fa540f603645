// The five stages of a run, in their order.
#pragma once

#include "update/image/bvdt.h"

enum class StageResult {
    GoOn,
    Done,   // the run has done what it was asked
    Failed, // the reason has been shown
};

// What one stage leaves for a later one.
struct RunState {
    std::vector<std::string> arguments; // the program's name first
    std::vector<std::string> optionTokens;
    ByteVector optionFilter;
};

StageResult MainFlow1_InitAndFunctionWithoutKOVRA(RunState& run);
StageResult MainFlow2_InitAndFunctionWithKOVRA(RunState& run);
StageResult MainFlow3_CheckBeforeFlash(RunState& run);
StageResult MainFlow4_FlashRomInit(RunState& run);
StageResult MainFlow5_FlashRomRun(RunState& run);

// Steps of stages 1, 2 and 4.
StageResult DoFuncBeforeKovra(bool help);
StageResult DoFuncCMOS(bool read, bool write, const std::string& path);
// False when the firmware refuses the image's version.
bool CheckBiosVersionByBIOS(const BiosIdentity& current);
// Whether there is a file name: `other` with useOther, else `name`, which falls back on the
// settings. When there is none, the user is told.
bool CheckImageFileArgument(bool useOther, std::string& name, const std::string& other);

// Ways to stop. Each writes the stage's leave line.

StageResult StopStage(const char* stage, const char* reason = "");
// With the return code for ErrorBeforeFlash.
StageResult StopBeforeFlash(const char* stage, const char* reason = "");
// After telling the firmware that its flash sequence has ended.
StageResult StopSequence(const char* stage, const char* reason = "");
