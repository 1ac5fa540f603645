// The tool's own access to ports, PCI configuration, CMOS and the processor's registers.
// Every access but a CMOS write and CPUID is followed by a wait of 10 ms.
#pragma once

#include "machine/machine.h"

// What goes into and comes out of a software SMI or a CPUID instruction.
using RegisterImage = CpuRegisters;

uint8_t IoReadByte(uint16_t port);
void IoWriteByte(uint16_t port, uint8_t value);
uint32_t ReadPciConfigDword(uint8_t bus, uint8_t device, uint8_t function, uint8_t offset);

uint8_t CmosReadByte(uint8_t index);
void CmosWriteByte(uint8_t index, uint8_t value);
// The upper bank. The index reaches the port as it is given.
uint8_t CmosHighReadByte(uint8_t index);
void CmosHighWriteByte(uint8_t index, uint8_t value);

void ReadMsr(uint32_t number, uint32_t& low, uint32_t& high);
void WriteMsr(uint32_t number, uint32_t low, uint32_t high);
RegisterImage CpuId(uint32_t leaf);
RegisterImage CpuIdEx(uint32_t leaf, uint32_t subLeaf);

// The readers behind the MULTI_FD conditions. The width is 1, 2 or 4 bytes.
uint32_t ReadIoValue(uint16_t port, uint8_t width);
uint32_t ReadPciValue(uint8_t bus, uint8_t device, uint8_t function, uint8_t offset);
