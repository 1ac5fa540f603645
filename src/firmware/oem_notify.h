// The notification that the firmware of OEM Morrow expects, outside the KOVRA interface.
#pragma once

// True when the handler left a status other than 0.
bool NotifyOemSmi74();
