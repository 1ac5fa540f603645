// Search for a byte pattern on a grid, in a buffer or in physical memory.
#pragma once

#include "lib/bytes.h"

// The first (or, backward, the last) multiple of step at which the whole pattern stands.
// Nothing is found with an empty pattern, or a step that is 0 or not below the data's size.
std::optional<uint32_t> FindSignature(ByteView data, ByteView pattern, uint32_t step = 1,
                                      bool backward = false);
// LIB_SUCCESS with the match's offset from the address, or LIB_NOT_FOUND with offset 0.
int FindPhysicalSignature(uint32_t address, uint32_t size, ByteView pattern, uint32_t step,
                          bool backward, uint32_t& offset);
