// The tool's own access to ports, PCI configuration, CMOS and the processor's registers.
#include "platform/hardware.h"

#include "app/report/log.h"
#include "platform/delay.h"
#include "platform/rtc.h"

namespace {

constexpr uint32_t kSettleMs = 10;

constexpr uint16_t kHighCmosIndexPort = 0x72;
constexpr uint16_t kHighCmosDataPort = 0x73;

constexpr uint16_t kPciAddressPort = 0xCF8;
constexpr uint16_t kPciDataPort = 0xCFC;
constexpr uint32_t kPciEnable = 0x80000000;
constexpr uint32_t kPciBusStride = 0x10000;
constexpr uint32_t kPciDeviceStride = 0x800;
constexpr uint32_t kPciFunctionStride = 0x100;

template <typename Value>
Value Settled(Value value)
{
    DelayMs(kSettleMs);
    return value;
}

} // namespace

uint8_t IoReadByte(uint16_t port)
{
    return Settled(MachineIn8(port));
}

void IoWriteByte(uint16_t port, uint8_t value)
{
    MachineOut8(port, value);
    DelayMs(kSettleMs);
}

uint32_t ReadPciConfigDword(uint8_t bus, uint8_t device, uint8_t function, uint8_t offset)
{
    MachineOut32(kPciAddressPort, kPciEnable + bus * kPciBusStride + device * kPciDeviceStride +
                                      function * kPciFunctionStride + offset);
    return Settled(MachineIn32(kPciDataPort));
}

uint8_t CmosReadByte(uint8_t index)
{
    return Settled(ReadCmos(index));
}

void CmosWriteByte(uint8_t index, uint8_t value)
{
    WriteCmos(index, value);
}

uint8_t CmosHighReadByte(uint8_t index)
{
    MachineOut8(kHighCmosIndexPort, index);
    return Settled(MachineIn8(kHighCmosDataPort));
}

void CmosHighWriteByte(uint8_t index, uint8_t value)
{
    MachineOut8(kHighCmosIndexPort, index);
    MachineOut8(kHighCmosDataPort, value);
}

void ReadMsr(uint32_t number, uint32_t& low, uint32_t& high)
{
    const uint64_t value = Settled(MachineReadMsr(number));
    low = static_cast<uint32_t>(value);
    high = static_cast<uint32_t>(value >> 32);
}

void WriteMsr(uint32_t number, uint32_t low, uint32_t high)
{
    MachineWriteMsr(number, uint64_t{high} << 32 | low);
    DelayMs(kSettleMs);
}

RegisterImage CpuId(uint32_t leaf)
{
    return CpuIdEx(leaf, 0);
}

RegisterImage CpuIdEx(uint32_t leaf, uint32_t subLeaf)
{
    RegisterImage registers{.eax = leaf, .ecx = subLeaf};
    MachineCpuId(registers);
    return registers;
}

uint32_t ReadIoValue(uint16_t port, uint8_t width)
{
    const LogScope log("ReadIoValue");
    uint32_t value = 0;
    for (uint32_t i = 0; i < width && i < sizeof(value); ++i)
        value |= uint32_t{IoReadByte(static_cast<uint16_t>(port + i))} << (8 * i);
    return value;
}

uint32_t ReadPciValue(uint8_t bus, uint8_t device, uint8_t function, uint8_t offset)
{
    const LogScope log("ReadPciValue");
    return ReadPciConfigDword(bus, device, function, offset);
}
