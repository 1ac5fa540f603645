// Data of this machine that an update takes from one place of the flash to another, and where it
// stands when the update begins. The order of writes that keeps it findable is in write_order.h.
#pragma once

#include "update/flash/block_table.h"
#include "update/flash/private_regions.h"

// Where a move's data stands now. Only the first two let the update go on.
enum class CarrySource {
    OldPlace, // copy it from the old place to the new one
    NewPlace, // an earlier run has moved it: keep the new place as it is and free the old one
    Neither,  // an earlier run was cut off where neither place holds it whole
    Firmware, // the old place is data of the firmware's own, which it names: keep both places
};

struct CarriedData {
    CarryOver places;
    bool tagged = false; // an area that follows its tag, else a private region
    CarrySource source = CarrySource::OldPlace;
};

// The moves of this update, private regions first, with where each one's data stands. Filled
// by JudgeCarriedData; empty when nothing moves.
extern std::vector<CarriedData> g_CarriedData;
// Set when the flash's list of private regions already equals the image's while the firmware
// still names other places: an earlier run has written the lists.
extern bool g_bListsWritten;
// Set when the flash will go on naming the old places after this update, because the image's
// list is not written or the flash's would still be found first. The old places are then kept.
extern bool g_bKeepOldPlaces;

// A write that a first run of this update makes: the block, by its index in g_FlashBlockTable,
// and the bytes that the write sets to the new image's where the flash had its own until then.
// The last write of a block sets the old places that it frees, and what an earlier held write of
// the block kept, the flash's list among them. None are given for the write that switches the
// lists, nor for one that ends early: where the first fails, or a later block of the lists is
// skipped, the block is written back in its held form, and those bytes stay as they were.
struct FirstRunWrite {
    size_t block;
    RangeSet freed;
};

// Fills g_CarriedData with the moves of this update, each with its data at the old place, as a
// first run finds it. Returns the places that stay, which hold the flash's own bytes whether or
// not their block was written.
RangeSet ListCarriedData(const std::vector<CarryOver>& privateMoves,
                         const std::vector<CarryOver>& taggedMoves);
// Judges every move of g_CarriedData from what the flash holds, what the new image holds and the
// ranges that the firmware keeps. A place is judged block by block: an old place whose blocks an
// earlier run has not freed is the source; one that it has freed leaves the data at the new
// place, if that place's blocks were written. `firstRun` holds the writes of a first run of this
// update, in its order.
void JudgeCarriedData(const RangeSet& kept, const std::vector<FirstRunWrite>& firstRun);

// The flash holds the new image's bytes over the ranges, but for as few as a write that failed its
// read-back for good leaves wrong, where enough bytes are compared to tell.
bool FlashHoldsImageButForAFew(const RangeSet& ranges);

// Puts the flash's own bytes into the new image at every place of private regions, or of tagged
// areas, that carried data leaves as it is: so they stay whatever rule decides which blocks are
// written, -FF and the secure-data options too.
void CopyPlacesThatStay(bool tagged);
// The moves whose data is copied from the old place to a new one by this update.
std::vector<CarryOver> MovesToCopy();
