// A physical range that is mapped for as long as the guard lives.
#pragma once

#include "machine/machine.h"

inline constexpr uint64_t kAddressSpaceSize = uint64_t{1} << 32;

inline bool FitsAddressSpace(uint32_t address, uint64_t size)
{
    return size <= kAddressSpaceSize - address;
}

class PhysicalMapping {
public:
    PhysicalMapping(uint32_t address, uint32_t size) : linear_(MachineMapPhysical(address, size)) {}
    PhysicalMapping(const PhysicalMapping&) = delete;
    PhysicalMapping& operator=(const PhysicalMapping&) = delete;
    ~PhysicalMapping()
    {
        if (linear_)
            MachineUnmapPhysical(*linear_);
    }

    // Nothing when the host refused.
    std::optional<uint32_t> Linear() const { return linear_; }

private:
    std::optional<uint32_t> linear_;
};
