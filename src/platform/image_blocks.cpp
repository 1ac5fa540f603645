// Memory blocks that carry the pieces of a signed image to the firmware.
#include "platform/image_blocks.h"

#include "platform/mapping.h"
#include "platform/physical_memory.h"

#include <algorithm>

namespace {

// A node of the list owns the memory record of its block; the vector links the nodes.
using ImageBlockNode = PhysMemInfo;

std::vector<ImageBlockNode> g_ImageBlocks;

// The firmware takes the block's address as a physical one, so that is where the data must go.
bool FillBlock(uint32_t address, ByteView data)
{
    const PhysicalMapping mapping(address, SizeOf(data));
    const std::optional<uint32_t> linear = mapping.Linear();
    if (!linear)
        return false;
    // Some hosts refuse to lock a physical mapping, which they never page anyway.
    const bool locked = MachineLockLinear(*linear, SizeOf(data));
    const bool copied = WriteLinear(*linear, data);
    if (locked)
        MachineUnlockLinear(*linear, SizeOf(data));
    return copied;
}

} // namespace

std::optional<uint32_t> AllocPhysicalImageBlock(ByteView data)
{
    const std::optional<PhysMemInfo> block = MachineAllocMemoryBlock(SizeOf(data));
    if (!block)
        return std::nullopt;
    if (!FillBlock(block->address, data)) {
        MachineFreeMemoryBlock(block->handle);
        return std::nullopt;
    }
    g_ImageBlocks.push_back(*block);
    return block->address;
}

bool FreePhysicalImageBlock(uint32_t address)
{
    const auto block = std::ranges::find(g_ImageBlocks, address, &ImageBlockNode::address);
    if (block == g_ImageBlocks.end() || !MachineFreeMemoryBlock(block->handle))
        return false;
    g_ImageBlocks.erase(block);
    return true;
}
