// The conventional-memory buffers through which one call exchanges its records with the firmware.
#pragma once

#include "lib/bytes.h"

struct PhysBufferSlot {
    uint16_t selector;
    uint32_t address; // physical
    uint32_t size;
};

// The block's contents are undefined. FreePhysMemory gives it back.
std::optional<PhysBufferSlot> AllocPhysMemory(uint64_t size);
// Nothing for a block that is free already.
void FreePhysMemory(const PhysBufferSlot& slot);
// Frees every block that is still taken: for a run that ends without unwinding the guards that
// hold them.
void FreeAllPhysMemory();

// What would lie outside the slot is not copied.
void WriteSlot(const PhysBufferSlot& slot, uint32_t offset, ByteView data);
void ReadSlot(const PhysBufferSlot& slot, uint32_t offset, ByteSpan data);
// From the offset to the slot's end.
void ClearSlot(const PhysBufferSlot& slot, uint32_t offset);

// The two slots of one call. Whatever was taken is freed when the call ends.
class CallSlots {
public:
    enum OnFailure { PRINT_FAILURE, STAY_QUIET };

    explicit CallSlots(OnFailure onFailure = PRINT_FAILURE) : onFailure_(onFailure) {}
    CallSlots(const CallSlots&) = delete;
    CallSlots& operator=(const CallSlots&) = delete;
    ~CallSlots();

    // Null when conventional memory is short.
    const PhysBufferSlot* AllocPhysBuffer1(uint64_t size) { return Take(slot1_, size); }
    const PhysBufferSlot* AllocPhysBuffer2(uint64_t size) { return Take(slot2_, size); }
    void FreePhysBuffer1() { Release(slot1_); }
    void FreePhysBuffer2() { Release(slot2_); }

private:
    const PhysBufferSlot* Take(std::optional<PhysBufferSlot>& slot, uint64_t size) const;
    static void Release(std::optional<PhysBufferSlot>& slot);

    OnFailure onFailure_;
    std::optional<PhysBufferSlot> slot1_;
    std::optional<PhysBufferSlot> slot2_;
};
