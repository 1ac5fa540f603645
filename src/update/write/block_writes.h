// The ordinary write path: every block that differs goes through function 15h.
#pragma once

#include "update/flash/block_table.h"

// Completes each block that is written only in part with the flash's own bytes. False, after a
// message, when the plan cannot be carried out; nothing has been written then.
bool ReProcessBlock();
bool UpdateRomBlocks();

// With -BEEP, the speaker sounds while every sixteenth block is written.
class BlockBeep {
public:
    explicit BlockBeep(uint32_t blockNumber);
    BlockBeep(const BlockBeep&) = delete;
    BlockBeep& operator=(const BlockBeep&) = delete;
    ~BlockBeep();

private:
    bool sounding_;
};

void ShowBlockInProgress(const char* label, const FlashBlockEntry& block);
// Message 100 for a block that carried data needs and that the firmware skipped. False.
bool RefuseSkippedCarrier(uint32_t address);
