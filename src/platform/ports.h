// The library's port layer. It never waits.
#pragma once

#include "lib/bytes.h"

// Primitives. An output takes the value first.

uint8_t InPort8(uint16_t port);
uint16_t InPort16(uint16_t port);
uint32_t InPort32(uint16_t port);
void OutPort8(uint8_t value, uint16_t port);
void OutPort16(uint16_t value, uint16_t port);
void OutPort32(uint32_t value, uint16_t port);

// Every element comes from, or goes to, the same port.
void InPortString8(uint16_t port, std::span<uint8_t> values);
void InPortString16(uint16_t port, std::span<uint16_t> values);
void InPortString32(uint16_t port, std::span<uint32_t> values);
void OutPortString8(uint16_t port, std::span<const uint8_t> values);
void OutPortString16(uint16_t port, std::span<const uint16_t> values);
void OutPortString32(uint16_t port, std::span<const uint32_t> values);

// The interface above them. An output takes the port first.

uint8_t PortRead8(uint16_t port);
uint16_t PortRead16(uint16_t port);
uint32_t PortRead32(uint16_t port);
uint64_t PortRead64(uint16_t port);
void PortWrite8(uint16_t port, uint8_t value);
void PortWrite16(uint16_t port, uint16_t value);
void PortWrite32(uint16_t port, uint32_t value);
void PortWrite64(uint16_t port, uint32_t low, uint32_t high);

// The element at offset k of the data belongs to port + k. Each gives the data's size.
uint32_t PortReadBlock8(uint16_t port, ByteSpan data);
uint32_t PortReadBlock16(uint16_t port, ByteSpan data);
uint32_t PortReadBlock32(uint16_t port, ByteSpan data);
uint32_t PortWriteBlock8(uint16_t port, ByteView data);
uint32_t PortWriteBlock16(uint16_t port, ByteView data);
uint32_t PortWriteBlock32(uint16_t port, ByteView data);
