// Reads and writes of physical memory.
#include "platform/physical_memory.h"

#include "app/report/messages.h"
#include "lib/runtime.h"
#include "lib/status.h"
#include "platform/mapping.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint32_t kConventionalEnd = kMegabyte;

class Descriptor {
public:
    Descriptor(uint32_t linear, uint32_t size) : selector_(MachineAllocDescriptor(linear, size)) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (selector_)
            MachineFreeDescriptor(*selector_);
    }

    std::optional<uint16_t> Selector() const { return selector_; }

private:
    std::optional<uint16_t> selector_;
};

struct Reading {
    using Data = ByteSpan;
    static constexpr auto kConventional = MachineReadConventional;
    static constexpr auto kFar = MachineFarRead;
};

struct Writing {
    using Data = ByteView;
    static constexpr auto kConventional = MachineWriteConventional;
    static constexpr auto kFar = MachineFarWrite;
};

template <typename Direction>
bool TransferLinear(uint32_t linear, typename Direction::Data data)
{
    const Descriptor descriptor(linear, SizeOf(data));
    const std::optional<uint16_t> selector = descriptor.Selector();
    if (selector)
        Direction::kFar(*selector, 0, data);
    return selector.has_value();
}

// The part above 1 MB goes first: only that can fail, and a failure must transfer nothing.
template <typename Direction>
bool Transfer(uint32_t address, typename Direction::Data data)
{
    if (!FitsAddressSpace(address, data.size()))
        return false;
    const uint32_t lowSize =
        address < kConventionalEnd ? std::min(SizeOf(data), kConventionalEnd - address) : 0;
    const auto high = data.subspan(lowSize);
    if (!high.empty()) {
        const PhysicalMapping mapping(address + lowSize, SizeOf(high));
        const std::optional<uint32_t> linear = mapping.Linear();
        if (!linear || !TransferLinear<Direction>(*linear, high))
            return false;
    }
    if (lowSize != 0)
        Direction::kConventional(address, data.first(lowSize));
    return true;
}

template <typename Direction>
bool TransferOrPrint(uint64_t address, typename Direction::Data data)
{
    const bool done = Transfer<Direction>(static_cast<uint32_t>(address), data);
    if (!done)
        LibPrintf("Error: AllocateLDTDescriptor\n");
    return done;
}

} // namespace

bool AccessPhysicalMemory(bool read, uint32_t address, ByteSpan data)
{
    const bool done = read ? Transfer<Reading>(address, data) : Transfer<Writing>(address, data);
    if (!done)
        ShowMessage(MESSAGE_ALLOC_PHY_MEM_FAILED);
    return done;
}

bool TransferPhysicalMemory(bool read, uint32_t address, ByteSpan data)
{
    return read ? ReadPhysicalMemory(address, data) : WritePhysicalMemory(address, data);
}

bool ReadPhysicalMemory(uint64_t address, ByteSpan data)
{
    return TransferOrPrint<Reading>(address, data);
}

bool WritePhysicalMemory(uint64_t address, ByteView data)
{
    return TransferOrPrint<Writing>(address, data);
}

int CopyFromPhysical(ByteSpan data, uint32_t address)
{
    return CopyFromPhysical64(data, address);
}

int CopyFromPhysical64(ByteSpan data, uint64_t address)
{
    return ReadPhysicalMemory(address, data) ? 0 : -1;
}

int ReadPhysicalBlock(uint32_t address, HeapBlock& block, uint32_t size)
{
    if (!FitsAddressSpace(address, size))
        return LIB_FAILURE;
    HeapBlock copy;
    if (!copy.Allocate(size))
        return LIB_OUT_OF_MEMORY;
    if (!ReadPhysicalMemory(address, copy.Bytes()))
        return LIB_FAILURE;
    block = std::move(copy);
    return LIB_SUCCESS;
}

void FreePhysicalBlock(HeapBlock& block)
{
    block.Free();
}

std::optional<uint32_t> TryReadPhysDword(uint64_t address)
{
    std::array<uint8_t, sizeof(uint32_t)> bytes{};
    if (address >= kAddressSpaceSize || !Transfer<Reading>(static_cast<uint32_t>(address), bytes))
        return std::nullopt;
    return ReadU32(bytes, 0);
}

uint32_t ReadPhysDword(uint32_t base, uint32_t index)
{
    return TryReadPhysDword(base + uint64_t{index} * sizeof(uint32_t)).value_or(UINT32_MAX);
}

void WritePhysMem(uint32_t base, uint32_t offset, uint32_t value, uint32_t width)
{
    if ((width != 1 && width != 2 && width != 4) || offset > UINT32_MAX - base)
        return;
    std::array<uint8_t, sizeof(value)> bytes{};
    WriteU32(bytes, 0, value);
    Transfer<Writing>(base + offset, Clip(bytes, 0, width));
}

std::optional<uint32_t> MapPhysicalWindow(uint32_t address, uint32_t size)
{
    const uint32_t offset = address & kWindowOffsetMask;
    if (!FitsAddressSpace(address - offset, size))
        return std::nullopt;
    const std::optional<uint32_t> linear = MachineMapPhysical(address - offset, size);
    if (!linear)
        return std::nullopt;
    return *linear + offset;
}

bool WriteLinear(uint32_t linear, ByteView data)
{
    return data.empty() ||
           (FitsAddressSpace(linear, data.size()) && TransferLinear<Writing>(linear, data));
}
