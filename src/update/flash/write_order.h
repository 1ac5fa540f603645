// The order in which the blocks go out while data is carried, so that a second run of the same
// command finds it whichever write fails.
#pragma once

#include "update/flash/carried_data.h"

#include <optional>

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
    // Written as it ends before the lists, where a new place lies on its own old place: where a
    // later block of the lists is skipped, its held form puts the old place back.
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
// What the firmware's skip of a block that carries stops: every write of a later turn, and in
// the first turn every block that holds the old place of a move whose new place lay in a skipped
// block, as that data then has no copy but its old place. The run fails naming the first such
// block.
class SkippedCarriers {
public:
    bool Stops(const PlannedWrite& write) const;
    void Note(const PlannedWrite& write); // one that the firmware skipped
    std::optional<uint32_t> First() const { return first_; }

private:
    std::optional<uint32_t> first_;
    RangeSet stranded_;
};
// The bytes of the block that its held form takes from the flash: the old places that the update
// frees, and the flash's list where the write keeps it. Its final write sets them.
RangeSet HeldKeeps(const PlannedWrite& write);
// A block's bytes in the held form: those of the new image, with those that it keeps taken from
// the flash as it was.
ByteVector HeldBytesOf(const PlannedWrite& write);
// The old places that the update writes over.
RangeSet FreedOldPlaces();
