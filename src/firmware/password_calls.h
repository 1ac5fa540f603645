// The OEM password interface, which speaks in register blocks. Each call gives a LibStatus, and
// LIB_NOT_SUPPORTED when the firmware has no such interface.
#pragma once

#include "lib/status.h"

#include <cstdint>
#include <string_view>

// LIB_NOT_FOUND when the interface is there but offers nothing.
int PwdSmiQuery();
// The state is set on success only; it is not 0 when a password is set.
int PwdSmiGetState(uint32_t& state);
// LIB_SUCCESS for the right password, LIB_LOCKED when no more tries are allowed.
int PwdSmiVerify(std::string_view password);
