// The lines that name a BIOS by its model, version and build.
#pragma once

#include "update/image/bvdt.h"

void ShowCurrentBiosId(const BiosIdentity& current);
void ShowNewBiosId(const BiosIdentity& update);
// Side by side, without what -DI or the firmware hides.
void ShowBothBiosIds(const BiosIdentity& current, const BiosIdentity& update);
