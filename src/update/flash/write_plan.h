// Which bytes of the flash an update writes, and which it keeps.
//
// The loader says what the file provides and what the run asked for; the firmware says what must
// be kept. From these comes one set of bytes to write, and from that set the block flags: a block
// is written when it holds any such byte, after its other bytes were merged in from the flash.
#pragma once

#include "update/flash/private_regions.h"

enum class LoadMode { Image, ProtectedArea, UpdateBlock };

struct LoadedImage {
    LoadMode mode = LoadMode::Image;
    RangeSet provided; // the bytes for which the file gives a value
    RangeSet selected; // those of them that the run asked for
    std::vector<CarryOver> regionMoves;
};

struct ReservedRanges {
    RangeSet privateRegions;
    RangeSet protectedAreas;
};

// Both are empty on a platform without Secure Boot.
struct SecureBootRanges {
    FlashRange nvStorage;
    FlashRange factoryCopy;
};

struct SecureDataMapEntry {
    uint8_t type;
    FlashRange range;
};

extern LoadedImage g_LoadedImage;
extern ReservedRanges g_ReservedRanges;
extern SecureBootRanges g_SecureBootRanges;
// The areas that -SPN, -SPO, -SPV and -SP: chose.
extern std::vector<SecureDataMapEntry> g_SecureDataMap;

// What the run asks to have written, before any keep rule.
RangeSet RequestedRanges();
// Settles the bytes to write and the block flags, by the rule that the run's options select.
void PlanBlockWrites();
// Valid once the writes are planned.
const RangeSet& RangesToWrite();

// The rule of an ordinary update: what was asked for, less the reserved and Secure Boot ranges.
void MarkReservedBlock();
// The rule of the secure-data options: the chosen areas, whatever protects them.
void ProcessSecureDataBlock();

// The new image's list of private regions, when they move and the image has one.
FlashRange NewPrivateRegionTable();
