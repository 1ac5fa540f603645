// The progress display of the block loops.
#pragma once

#include <cstdint>

// Shows how far the end of this block lies into a flash part that ends at 4 GB.
void ShowFlashProgress(const char* label, uint32_t address, uint32_t size, uint32_t partSize);
