// Setup items: the item-list call, and functions 52h and 53h.
//
// An item list is a 32-bit count, then for each item a 16-bit value and a NUL-terminated name.
#pragma once

#include "lib/bytes.h"

// What the firmware's results for the single items add up to.
enum ItemSummary : int { ITEMS_FAILED = -1, ITEMS_DONE = 0, ITEMS_DONE_WITH_WARNING = 2 };

// Nothing when the data does not hold all the items that it counts.
std::optional<uint32_t> GetItemListSize(ByteView list);
// An empty vector is an empty list. 0, or -1 for a damaged list or a name with a NUL in it.
int AppendOptionItem(ByteVector& list, uint16_t value, std::string_view name);

// Both bring the buffer back unless an item failed, and refuse a damaged list with -1.
// Gives the firmware's status.
int KovraItemListCall(ByteView list, ByteSpan buffer, uint8_t command);
// Gives an ItemSummary, or LIB_OUT_OF_MEMORY.
int KovraCall52hList(ByteView list, ByteSpan buffer);

// These records state their own length; one that is longer than its span is LIB_BAD_ARGUMENT.
// The result is the firmware's status, or LIB_NOT_SUPPORTED.

// The record comes back with its result index turned into a LibStatus.
int KovraCall52hRecord(ByteSpan record);
// The sub-function is 1 to 5. The odd ones answer in the record, whatever their status.
int KovraCall53h(uint32_t subFunction, ByteSpan record);
