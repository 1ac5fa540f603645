// The one PC that the process runs on, for a binding to stand in front of.
#pragma once

#include "sim/pc.h"

namespace sim {

// Unless one is installed, the first call builds the PC that KOVRA_BOARD and KOVRA_DRIVE describe.
// A board that cannot be used ends the process with status 70.
Pc& CurrentPc();

// Replaces the process's PC, whose run thereby ends. Null only removes it.
void InstallPc(std::unique_ptr<Pc> pc);

} // namespace sim
