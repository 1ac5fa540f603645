// Data of this machine that an update takes from one place of the flash to another: where it
// stands when the update begins, and in which order the blocks go out so that a second run of the
// same command finds it whichever write fails.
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

// Judges every move from what the flash holds, what the new image holds and the ranges that
// the firmware keeps. A place is judged block by block: an old place whose blocks an earlier run
// has not freed is the source; one that it has freed leaves the data at the new place, if that
// place's blocks were written.
void JudgeCarriedData(const std::vector<CarryOver>& privateMoves,
                      const std::vector<CarryOver>& taggedMoves, const RangeSet& kept);

// Puts the flash's own bytes into the new image at every place of private regions, or of tagged
// areas, that carried data leaves as it is: so they stay whatever rule decides which blocks are
// written, -FF and the secure-data options too.
void CopyPlacesThatStay(bool tagged);
// The moves whose data is copied from the old place to a new one by this update.
std::vector<CarryOver> MovesToCopy();

// The block's own bytes, or the bytes that it holds while the old places in it are still needed.
enum class WriteForm { Final, Held };

// New places go out in the first turn, the lists and the start of the version table in the
// second, and old places are freed in the third.
enum class WriteTurn { NewPlaces, Tables, OldPlaces };

struct PlannedWrite {
    size_t block; // in g_FlashBlockTable
    WriteForm form;
    WriteTurn turn;
    // A block that holds a new place or a list: should the firmware skip it, nothing of a later
    // turn may go out.
    bool carries;
    // Held before the flash names the image's list: the flash's own list stays with the old places.
    bool keepsFlashList;
    // Written as it ends before the lists, where a new place lies on its own old place: if the
    // lists cannot follow, its held form puts the old place back.
    bool endsEarly = false;
    // The write after which the flash names the image's list.
    bool switchesLists = false;
    // Held with both lists as the flash had them: the block as it stands before the switch.
    bool keepsLists = false;
};

struct WriteOrder {
    std::vector<PlannedWrite> writes;
    // Empty, or the block whose writes wait on each other: no order can save the data then.
    std::optional<FlashRange> deadlock;
};

// The blocks that the plan writes, in the order that keeps carried data where a second run finds
// it: new places first, then the lists and the start of the version table, old places last. A
// block that holds an old place together with a new place or a list goes out twice: first with
// the old places it holds kept, then as it ends up.
WriteOrder OrderBlockWrites();
// Whether the block holds a new place of data that this update copies, or a list that names it.
bool HoldsCarriedPlace(FlashRange block);
// A block's bytes in the held form: those of the new image, with the old places that the update
// frees, and the flash's list where the write keeps it, taken from the flash as it was.
ByteVector HeldBytesOf(const PlannedWrite& write);
