// The software SMI of each interface function: which value travels in which register.
//
// Buffers are given by their physical addresses. Each trigger gives the status byte, and sets its
// outputs whatever that is.
#pragma once

#include <cstdint>

uint8_t SmiFn00(uint32_t nameRecord, uint32_t tableRecord);
uint8_t SmiFn01(uint32_t nameRecord, uint32_t tableRecord);
uint8_t SmiFn10(uint32_t buffer, uint8_t& ah, uint8_t& ch, uint8_t& cl);
uint8_t SmiFn11(uint32_t record, uint32_t extended, uint8_t& ah, uint32_t& ecx);
uint8_t SmiFn11Basic(uint32_t record, uint8_t& ah, uint32_t& ecx);
uint8_t SmiFn12(uint32_t privateList, uint32_t protectMap);
uint8_t SmiFn13(uint32_t blockMap, uint32_t partInfo, uint8_t partKind);
uint8_t SmiFn14(uint32_t buffer, uint32_t size, uint32_t flashAddress);
uint8_t SmiFn15(uint32_t buffer, uint32_t size, uint32_t flashAddress, uint16_t flag);
uint8_t SmiFn16(uint8_t clearCmos, uint8_t action, uint32_t record);
uint8_t SmiFn17(uint32_t answer, uint32_t table, uint32_t tableSize);
uint8_t SmiFn19(uint32_t buffer);
uint8_t SmiFn1A(uint8_t cl, uint8_t ch);
uint8_t SmiFn1B(uint32_t size, uint32_t buffer, uint32_t flashAddress);
uint8_t SmiFn1C(uint8_t& cl);
uint8_t SmiFn1D(uint32_t buffer);
uint8_t SmiFn1E(uint32_t buffer);
uint8_t SmiFn1F(uint32_t subCode);
uint8_t SmiFn20(uint32_t buffer, uint32_t size, uint8_t action, uint8_t blockIndex);
uint8_t SmiFn21(uint8_t sizeCode, uint32_t buffer, uint8_t& cl);
uint8_t SmiFn22(uint32_t request, uint32_t data, uint32_t& ecx);
uint8_t SmiFn30(uint8_t sizeCode, uint32_t buffer, uint8_t& cl);
uint8_t SmiFn31(uint32_t buffer, uint32_t size, uint8_t action, uint8_t blockIndex);
uint8_t SmiFn40(uint8_t& cl);
uint8_t SmiFn41(uint32_t buffer);
uint8_t SmiFn42(uint8_t action, uint32_t size, uint32_t buffer, uint8_t blockIndex);
uint8_t SmiFn43(uint32_t buffer);
uint8_t SmiFn44(uint32_t items, uint32_t switches);
uint8_t SmiFn45(uint32_t buffer);
uint8_t SmiFn46(uint32_t first, uint32_t second, uint32_t& ecx);
uint8_t SmiFn48(uint32_t blockList, uint32_t extension, uint32_t imageSize, uint32_t& ecx);
// Of ecx only the low byte is the firmware's; the rest repeats the size.
uint8_t SmiFn4C(uint32_t blockList, uint32_t size, uint32_t mode, uint32_t& ecx, uint8_t& ah);
uint8_t SmiFn4E(uint32_t& esi, uint32_t& ecx);
uint8_t SmiFn50(uint32_t buffer, uint32_t sizeOrCount, uint32_t& ecx);
uint8_t SmiFn51(uint32_t imageOffset, uint32_t flashAddress, uint32_t size, uint8_t& cl);
uint8_t SmiFn52(uint32_t edi, uint32_t esi, uint32_t ecx);
uint8_t SmiFn53(uint32_t buffer, uint32_t subFunction);

// The calls without a function number, each with a command byte and a guard value of its own.

struct SmiRegisterBlock {
    uint32_t esi; // in and out
    uint32_t edi;
    uint32_t ecx; // out
    uint32_t eax; // in and out
    uint32_t ebx;
};

uint8_t SmiHdcpKeyRead(uint32_t buffer);
uint8_t SmiHdcpKeyWrite(uint32_t buffer);
uint8_t SmiItemListCall(uint32_t itemList, uint32_t buffer, uint32_t statusArea, uint8_t command);
uint8_t SmiSignatureCall(uint32_t guard, uint8_t command, uint32_t buffer);
// Gives EAX as it is after the call.
uint32_t SmiRegisterBlockCall(SmiRegisterBlock& block);
