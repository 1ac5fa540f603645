// The conventional-memory buffers of one call.
#include "firmware/slots.h"

#include "lib/runtime.h"
#include "machine/machine.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint32_t kParagraphSize = 16;
constexpr uint32_t kMaxSlotSize = UINT16_MAX * kParagraphSize;

// Every block that is taken, so that a run which ends in the middle of a call can still free the
// blocks of that call. A call takes two, and only the call that ends such a run comes on top.
constexpr size_t kMaxTakenBlocks = 8;
std::array<uint16_t, kMaxTakenBlocks> g_TakenSelectors;
size_t g_TakenCount = 0;

bool NoteTaken(uint16_t selector)
{
    if (g_TakenCount == g_TakenSelectors.size())
        return false;
    g_TakenSelectors[g_TakenCount++] = selector;
    return true;
}

bool ForgetTaken(uint16_t selector)
{
    const auto taken = std::span(g_TakenSelectors).first(g_TakenCount);
    const auto found = std::ranges::find(taken, selector);
    if (found == taken.end())
        return false;
    *found = taken.back();
    --g_TakenCount;
    return true;
}

size_t RoomIn(const PhysBufferSlot& slot, uint32_t offset, size_t wanted)
{
    return offset < slot.size ? std::min<size_t>(wanted, slot.size - offset) : 0;
}

} // namespace

std::optional<PhysBufferSlot> AllocPhysMemory(uint64_t size)
{
    if (size > kMaxSlotSize)
        return std::nullopt;
    // An empty record still needs an address, and not every host gives a block of no size.
    const uint64_t paragraphs = std::max<uint64_t>((size + kParagraphSize - 1) / kParagraphSize, 1);
    const std::optional<ConventionalBlock> block =
        MachineAllocConventional(static_cast<uint16_t>(paragraphs));
    if (!block)
        return std::nullopt;
    if (!NoteTaken(block->selector)) {
        MachineFreeConventional(block->selector);
        return std::nullopt;
    }
    return PhysBufferSlot{block->selector, block->segment * kParagraphSize,
                          static_cast<uint32_t>(size)};
}

void FreePhysMemory(const PhysBufferSlot& slot)
{
    if (ForgetTaken(slot.selector))
        MachineFreeConventional(slot.selector);
}

void FreeAllPhysMemory()
{
    while (g_TakenCount > 0)
        MachineFreeConventional(g_TakenSelectors[--g_TakenCount]);
}

void WriteSlot(const PhysBufferSlot& slot, uint32_t offset, ByteView data)
{
    if (const size_t size = RoomIn(slot, offset, data.size()))
        MachineWriteConventional(slot.address + offset, data.first(size));
}

void ReadSlot(const PhysBufferSlot& slot, uint32_t offset, ByteSpan data)
{
    if (const size_t size = RoomIn(slot, offset, data.size()))
        MachineReadConventional(slot.address + offset, data.first(size));
}

void ClearSlot(const PhysBufferSlot& slot, uint32_t offset)
{
    static constexpr uint8_t kZeros[kKilobyte] = {};
    for (; offset < slot.size; offset += sizeof(kZeros))
        WriteSlot(slot, offset, kZeros);
}

CallSlots::~CallSlots()
{
    FreePhysBuffer1();
    FreePhysBuffer2();
}

const PhysBufferSlot* CallSlots::Take(std::optional<PhysBufferSlot>& slot, uint64_t size) const
{
    Release(slot);
    slot = AllocPhysMemory(size);
    if (slot)
        return &*slot;
    if (onFailure_ == PRINT_FAILURE) {
        LibPrintf("Allocate physical memory with size 0x%x failed! \n",
                  static_cast<unsigned>(std::min<uint64_t>(size, UINT32_MAX)));
    }
    return nullptr;
}

void CallSlots::Release(std::optional<PhysBufferSlot>& slot)
{
    if (slot)
        FreePhysMemory(*slot);
    slot.reset();
}
