// The update of the embedded controller, after the BIOS or by itself.
#pragma once

#include "lib/bytes.h"

// Both load [UpdateEC] EC_Path unless the EC image is there already.
bool EcForceFlash();
bool EcForceFlashWithPercentage();
// Whether the EC holds these bytes.
bool CompareEc(ByteView data);
