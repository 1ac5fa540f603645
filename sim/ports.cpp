// Decodes I/O ports, a byte at a time.
#include "sim/ports.h"

namespace sim {
namespace {

constexpr uint16_t kCmosIndexPort = 0x70;
constexpr uint16_t kCmosDataPort = 0x71;
constexpr uint16_t kCmosHighIndexPort = 0x72;
constexpr uint16_t kCmosHighDataPort = 0x73;
constexpr uint16_t kSmiDataPort = 0xB3;
constexpr uint16_t kPciAddressPort = 0xCF8;
constexpr uint16_t kResetPort = 0xCF9;
constexpr uint16_t kPciDataPort = 0xCFC;

constexpr uint8_t kResetCpu = 0x04;
constexpr uint8_t kFloatingBus = 0xFF;

constexpr size_t kPm1StatusLength = 2;
// In the high byte of the PM1 control register.
constexpr uint8_t kSleepEnable = 0x20;
constexpr uint8_t kSleepTypeMask = 0x1C;
constexpr int kSleepTypeShift = 2;

bool IsAmong(uint16_t port, uint16_t first, size_t count)
{
    return port >= first && port < first + count;
}

} // namespace

uint32_t Ports::In(uint16_t port, int width) const
{
    if (port == kPciAddressPort && width == 4)
        return pciAddress_;
    uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value |= uint32_t{InByte(port + i)} << 8 * i;
    return value;
}

std::optional<Ending> Ports::Out(uint16_t port, int width, uint32_t value)
{
    // Only a whole dword reaches the address register, and it passes the reset register by.
    if (port == kPciAddressPort && width == 4) {
        pciAddress_ = value;
        return std::nullopt;
    }
    for (int i = 0; i < width; ++i)
        if (const std::optional<Ending> ending = OutByte(port + i, value >> 8 * i))
            return ending;
    return std::nullopt;
}

uint8_t Ports::InByte(uint16_t port) const
{
    if (const auto given = board_.io.find(port); given != board_.io.end())
        return given->second;
    if (port == kCmosDataPort || port == kCmosHighDataPort)
        return cmos_.Read(cmosCell_[port == kCmosHighDataPort]);
    if (port == kSmiDataPort)
        return smiData;
    if (IsAmong(port, kPm1EventPort, pm1.size()))
        return pm1[port - kPm1EventPort];
    if (IsAmong(port, kPciDataPort, sizeof(uint32_t))) {
        const auto dword = board_.pci.find(pciAddress_ & kPciDwordMask);
        if (dword != board_.pci.end())
            return dword->second >> 8 * (port - kPciDataPort);
    }
    return kFloatingBus;
}

std::optional<Ending> Ports::OutByte(uint16_t port, uint8_t value)
{
    if (port == kCmosIndexPort)
        cmosCell_[0] = value % Cmos::kBankSize;
    else if (port == kCmosHighIndexPort)
        cmosCell_[1] = Cmos::kBankSize + value % Cmos::kBankSize;
    else if (port == kCmosDataPort || port == kCmosHighDataPort)
        cmos_.Write(cmosCell_[port == kCmosHighDataPort], value);
    else if (port == kSmiDataPort)
        smiData = value;
    else if (port == kResetPort && (value & kResetCpu))
        return Ending::Restart;
    else if (IsAmong(port, kPm1EventPort, pm1.size()))
        return WritePm1(port - kPm1EventPort, value);
    return std::nullopt;
}

std::optional<Ending> Ports::WritePm1(size_t index, uint8_t value)
{
    if (index < kPm1StatusLength) {
        pm1[index] &= ~value;
    } else if (index + 1 < pm1.size()) {
        pm1[index] = value;
    } else {
        pm1[index] = value & ~kSleepEnable;
        const int sleepType = (value & kSleepTypeMask) >> kSleepTypeShift;
        if ((value & kSleepEnable) && sleepType == board_.sleepType)
            return Ending::PowerOff;
    }
    return std::nullopt;
}

} // namespace sim
