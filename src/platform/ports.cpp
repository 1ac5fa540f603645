// The library's port layer.
#include "platform/ports.h"

#include "machine/machine.h"

namespace {

template <typename Value>
uint32_t ReadBlock(uint16_t port, ByteSpan data, Value (*input)(uint16_t),
                   void (*store)(ByteSpan, uint64_t, Value))
{
    for (uint32_t at = 0; Holds(data, at, sizeof(Value)); at += sizeof(Value))
        store(data, at, input(static_cast<uint16_t>(port + at)));
    return SizeOf(data);
}

template <typename Value>
uint32_t WriteBlock(uint16_t port, ByteView data, void (*output)(uint16_t, Value),
                    Value (*load)(ByteView, uint64_t))
{
    for (uint32_t at = 0; Holds(data, at, sizeof(Value)); at += sizeof(Value))
        output(static_cast<uint16_t>(port + at), load(data, at));
    return SizeOf(data);
}

} // namespace

uint8_t InPort8(uint16_t port)
{
    return MachineIn8(port);
}

uint16_t InPort16(uint16_t port)
{
    return MachineIn16(port);
}

uint32_t InPort32(uint16_t port)
{
    return MachineIn32(port);
}

void OutPort8(uint8_t value, uint16_t port)
{
    MachineOut8(port, value);
}

void OutPort16(uint16_t value, uint16_t port)
{
    MachineOut16(port, value);
}

void OutPort32(uint32_t value, uint16_t port)
{
    MachineOut32(port, value);
}

void InPortString8(uint16_t port, std::span<uint8_t> values)
{
    MachineInString8(port, values);
}

void InPortString16(uint16_t port, std::span<uint16_t> values)
{
    MachineInString16(port, values);
}

void InPortString32(uint16_t port, std::span<uint32_t> values)
{
    MachineInString32(port, values);
}

void OutPortString8(uint16_t port, std::span<const uint8_t> values)
{
    MachineOutString8(port, values);
}

void OutPortString16(uint16_t port, std::span<const uint16_t> values)
{
    MachineOutString16(port, values);
}

void OutPortString32(uint16_t port, std::span<const uint32_t> values)
{
    MachineOutString32(port, values);
}

uint8_t PortRead8(uint16_t port)
{
    return InPort8(port);
}

uint16_t PortRead16(uint16_t port)
{
    return InPort16(port);
}

uint32_t PortRead32(uint16_t port)
{
    return InPort32(port);
}

uint64_t PortRead64(uint16_t port)
{
    const uint32_t low = PortRead32(port);
    const uint32_t high = PortRead32(static_cast<uint16_t>(port + sizeof(low)));
    return uint64_t{high} << 32 | low;
}

void PortWrite8(uint16_t port, uint8_t value)
{
    OutPort8(value, port);
}

void PortWrite16(uint16_t port, uint16_t value)
{
    OutPort16(value, port);
}

void PortWrite32(uint16_t port, uint32_t value)
{
    OutPort32(value, port);
}

void PortWrite64(uint16_t port, uint32_t low, uint32_t high)
{
    PortWrite32(port, low);
    PortWrite32(static_cast<uint16_t>(port + sizeof(low)), high);
}

uint32_t PortReadBlock8(uint16_t port, ByteSpan data)
{
    return ReadBlock(port, data, PortRead8, WriteU8);
}

uint32_t PortReadBlock16(uint16_t port, ByteSpan data)
{
    return ReadBlock(port, data, PortRead16, WriteU16);
}

uint32_t PortReadBlock32(uint16_t port, ByteSpan data)
{
    return ReadBlock(port, data, PortRead32, WriteU32);
}

uint32_t PortWriteBlock8(uint16_t port, ByteView data)
{
    return WriteBlock(port, data, PortWrite8, ReadU8);
}

uint32_t PortWriteBlock16(uint16_t port, ByteView data)
{
    return WriteBlock(port, data, PortWrite16, ReadU16);
}

uint32_t PortWriteBlock32(uint16_t port, ByteView data)
{
    return WriteBlock(port, data, PortWrite32, ReadU32);
}
