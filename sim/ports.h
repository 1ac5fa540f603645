// The chipset's I/O ports: CMOS, PCI configuration, the ACPI PM1 registers and the reset register.
#pragma once

#include "sim/cmos.h"
#include "sim/trace.h"

namespace sim {

constexpr uint16_t kPm1EventPort = 0x400;
constexpr uint8_t kPm1EventLength = 4;
constexpr uint16_t kPm1ControlPort = 0x404;
constexpr uint8_t kPm1ControlLength = 2;

constexpr uint32_t kPciEnable = 0x80000000;
constexpr uint32_t kPciDwordMask = ~uint32_t{3};

class Ports {
public:
    Ports(const Board& board, Cmos& cmos) : board_(board), cmos_(cmos) {}

    // Widths count bytes.
    uint32_t In(uint16_t port, int width) const;
    // Tells how the write ends the run, if it does.
    std::optional<Ending> Out(uint16_t port, int width, uint32_t value);

    // Status, enable and control, two bytes each.
    std::array<uint8_t, kPm1EventLength + kPm1ControlLength> pm1{0, 0, 0, 0, 1, 0};
    // Port B3h, through which a program and an SMI handler pass a byte.
    uint8_t smiData = 0xFF;

private:
    uint8_t InByte(uint16_t port) const;
    std::optional<Ending> OutByte(uint16_t port, uint8_t value);
    std::optional<Ending> WritePm1(size_t index, uint8_t value);

    const Board& board_;
    Cmos& cmos_;
    std::array<uint8_t, 2> cmosCell_{0, Cmos::kBankSize};
    uint32_t pciAddress_ = 0;
};

} // namespace sim
