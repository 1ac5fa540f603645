// The action of -EDT: files, texts and numbers go to the firmware as customize data.
#pragma once

#include "app/config/options.h"

// Every item is read and checked before the first one is sent.
bool UpdateAllCustomizeData(const std::vector<CustomizeData>& items);
bool WriteCustomizeDataItem(uint8_t type, ByteView data);
