// Physical memory: a flat first megabyte, RAM pages on demand above it, the flash below 4 GB.
#pragma once

#include "sim/flash_part.h"

#include <cstdlib>
#include <functional>
#include <memory>

namespace sim {

constexpr uint32_t kPageSize = 4 * kKiB;

class Memory {
public:
    explicit Memory(const FlashPart& flash);

    Buffer FirstMegabyte() { return {low_.get(), kMiB}; }

    // What nobody has written above 1 MB reads FFh, as does whatever lies past 4 GB.
    void Read(uint32_t address, Buffer data) const;
    // Has no effect on the flash.
    void Write(uint32_t address, View data);
    // Like Write, but also hides the flash beneath.
    void LayOver(const MemoryOverlay& overlay);
    // Gives the pages of a range back to the host.
    void Discard(Range range);

    // Called when E0000h-FFFFFh is read, which is how a program looks for firmware.
    std::function<void()> onBiosAreaRead;

private:
    using Page = std::array<uint8_t, kPageSize>;

    uint64_t FlashWindowStart() const;
    // Each serves the front of `data` and gives the number of bytes it served.
    size_t ReadPiece(uint64_t address, Buffer data) const;
    size_t WritePiece(uint64_t address, View data);
    void ReadFlashWindow(uint32_t address, Buffer data) const;

    const FlashPart& flash_;
    std::unique_ptr<uint8_t, void (*)(void*)> low_;
    std::map<uint32_t, Page> pages_;
    std::vector<MemoryOverlay> flashOverlays_;
};

// Ends the process as a protection fault would end a DOS program.
[[noreturn]] void ProtectionFault(const char* what, uint32_t where);

} // namespace sim
