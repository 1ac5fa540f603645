// The software SMI of each interface function.
#include "firmware/trigger.h"

#include "firmware/discovery.h"
#include "machine/firmware_ids.h"
#include "platform/delay.h"
#include "platform/hardware.h"

#include <algorithm>

namespace {

constexpr uint16_t kPostCodePort = 0x80;
constexpr uint32_t kTriggerWaitMs = 10;

constexpr int kNoPostCode = -1;
constexpr int kPostTheStatus = -2;

// What follows the SMI.
struct Aftermath {
    int postCode = kNoPostCode;
    bool wait = true;
};

struct FunctionRow {
    uint8_t function;
    Aftermath aftermath;
};

// A function that is not listed writes no POST code, and waits.
constexpr FunctionRow kFunctions[] = {
    {0x00, {0x70}},          {0x01, {0x71}},          {0x10, {0x60}}, {0x11, {0x61}},
    {0x12, {0x62}},          {0x13, {0x63}},          {0x14, {0x64}}, {0x15, {0x65}},
    {0x16, {0x66}},          {0x17, {0x67}},          {0x19, {0x70}}, {0x1A, {0x71}},
    {0x1B, {0x6B}},          {0x1C, {0x7C}},          {0x20, {0x65}}, {0x22, {0x60}},
    {0x30, {0x80}},          {0x31, {0x81}},          {0x40, {0x90}}, {0x44, {kPostTheStatus}},
    {0x46, {.wait = false}}, {0x51, {.wait = false}},
};

constexpr uint8_t kHdcpReadCommand = 0x53;
constexpr uint8_t kHdcpWriteCommand = 0x51;
constexpr Aftermath kAfterHdcp = {0x70};

uint8_t LowByte(uint32_t value)
{
    return static_cast<uint8_t>(value);
}

uint8_t HighByte(uint32_t value)
{
    return static_cast<uint8_t>(value >> 8);
}

uint32_t Word(uint8_t high, uint8_t low)
{
    return uint32_t{high} << 8 | low;
}

uint8_t StatusOf(const RegisterImage& registers)
{
    return LowByte(registers.eax);
}

RegisterImage Trigger(RegisterImage registers, Aftermath aftermath = {})
{
    registers.edx |= GetSmiPort();
    MachineSoftwareSmi(registers);
    if (aftermath.postCode == kPostTheStatus)
        MachineOut8(kPostCodePort, StatusOf(registers));
    else if (aftermath.postCode != kNoPostCode)
        MachineOut8(kPostCodePort, static_cast<uint8_t>(aftermath.postCode));
    if (aftermath.wait)
        DelayMs(kTriggerWaitMs);
    return registers;
}

RegisterImage CallFunction(uint8_t function, RegisterImage registers)
{
    registers.eax = Word(function, LowByte(GetSmiValue()));
    registers.ebx = kInterfaceSignature;
    const auto* row = std::ranges::find(kFunctions, function, &FunctionRow::function);
    return Trigger(registers, row != std::end(kFunctions) ? row->aftermath : Aftermath{});
}

uint8_t CallHdcp(uint8_t command, uint32_t buffer)
{
    return StatusOf(
        Trigger({.eax = command, .ebx = kHdcpGuard, .ecx = 1, .esi = buffer}, kAfterHdcp));
}

} // namespace

uint8_t SmiFn00(uint32_t nameRecord, uint32_t tableRecord)
{
    return StatusOf(CallFunction(0x00, {.esi = nameRecord, .edi = tableRecord}));
}

uint8_t SmiFn01(uint32_t nameRecord, uint32_t tableRecord)
{
    return StatusOf(CallFunction(0x01, {.esi = nameRecord, .edi = tableRecord}));
}

uint8_t SmiFn10(uint32_t buffer, uint8_t& ah, uint8_t& ch, uint8_t& cl)
{
    const RegisterImage out = CallFunction(0x10, {.edi = buffer});
    ah = HighByte(out.eax);
    ch = HighByte(out.ecx);
    cl = LowByte(out.ecx);
    return StatusOf(out);
}

uint8_t SmiFn11(uint32_t record, uint32_t extended, uint8_t& ah, uint32_t& ecx)
{
    const RegisterImage out = CallFunction(0x11, {.esi = extended, .edi = record});
    ah = HighByte(out.eax);
    ecx = out.ecx;
    return StatusOf(out);
}

uint8_t SmiFn11Basic(uint32_t record, uint8_t& ah, uint32_t& ecx)
{
    return SmiFn11(record, 0, ah, ecx);
}

uint8_t SmiFn12(uint32_t privateList, uint32_t protectMap)
{
    return StatusOf(CallFunction(0x12, {.esi = privateList, .edi = protectMap}));
}

uint8_t SmiFn13(uint32_t blockMap, uint32_t partInfo, uint8_t partKind)
{
    return StatusOf(CallFunction(0x13, {.ecx = partKind, .esi = blockMap, .edi = partInfo}));
}

uint8_t SmiFn14(uint32_t buffer, uint32_t size, uint32_t flashAddress)
{
    return StatusOf(CallFunction(0x14, {.ecx = size, .esi = buffer, .edi = flashAddress}));
}

uint8_t SmiFn15(uint32_t buffer, uint32_t size, uint32_t flashAddress, uint16_t flag)
{
    return StatusOf(CallFunction(
        0x15, {.ecx = size, .edx = uint32_t{flag} << 16, .esi = buffer, .edi = flashAddress}));
}

uint8_t SmiFn16(uint8_t clearCmos, uint8_t action, uint32_t record)
{
    return StatusOf(CallFunction(0x16, {.ecx = Word(clearCmos, action), .esi = record}));
}

uint8_t SmiFn17(uint32_t answer, uint32_t table, uint32_t tableSize)
{
    return StatusOf(CallFunction(0x17, {.ecx = tableSize, .esi = table, .edi = answer}));
}

uint8_t SmiFn19(uint32_t buffer)
{
    return StatusOf(CallFunction(0x19, {.ecx = 1, .edi = buffer}));
}

uint8_t SmiFn1A(uint8_t cl, uint8_t ch)
{
    return StatusOf(CallFunction(0x1A, {.ecx = Word(ch, cl)}));
}

uint8_t SmiFn1B(uint32_t size, uint32_t buffer, uint32_t flashAddress)
{
    return StatusOf(CallFunction(0x1B, {.ecx = size, .esi = buffer, .edi = flashAddress}));
}

uint8_t SmiFn1C(uint8_t& cl)
{
    const RegisterImage out = CallFunction(0x1C, {});
    cl = LowByte(out.ecx);
    return StatusOf(out);
}

uint8_t SmiFn1D(uint32_t buffer)
{
    return StatusOf(CallFunction(0x1D, {.esi = buffer}));
}

uint8_t SmiFn1E(uint32_t buffer)
{
    return StatusOf(CallFunction(0x1E, {.edi = buffer}));
}

uint8_t SmiFn1F(uint32_t subCode)
{
    return StatusOf(CallFunction(0x1F, {.ecx = subCode}));
}

uint8_t SmiFn20(uint32_t buffer, uint32_t size, uint8_t action, uint8_t blockIndex)
{
    return StatusOf(
        CallFunction(0x20, {.ecx = Word(blockIndex, action), .esi = buffer, .edi = size}));
}

uint8_t SmiFn21(uint8_t sizeCode, uint32_t buffer, uint8_t& cl)
{
    const RegisterImage out = CallFunction(0x21, {.ecx = Word(sizeCode, 0), .esi = buffer});
    cl = LowByte(out.ecx);
    return StatusOf(out);
}

uint8_t SmiFn22(uint32_t request, uint32_t data, uint32_t& ecx)
{
    const RegisterImage out = CallFunction(0x22, {.ecx = request, .esi = data});
    ecx = out.ecx;
    return StatusOf(out);
}

uint8_t SmiFn30(uint8_t sizeCode, uint32_t buffer, uint8_t& cl)
{
    const RegisterImage out = CallFunction(0x30, {.ecx = Word(sizeCode, 0), .edi = buffer});
    cl = LowByte(out.ecx);
    return StatusOf(out);
}

uint8_t SmiFn31(uint32_t buffer, uint32_t size, uint8_t action, uint8_t blockIndex)
{
    return StatusOf(
        CallFunction(0x31, {.ecx = Word(blockIndex, action), .esi = buffer, .edi = size}));
}

uint8_t SmiFn40(uint8_t& cl)
{
    const RegisterImage out = CallFunction(0x40, {});
    cl = LowByte(out.ecx);
    return StatusOf(out);
}

uint8_t SmiFn41(uint32_t buffer)
{
    return StatusOf(CallFunction(0x41, {.ecx = buffer}));
}

uint8_t SmiFn42(uint8_t action, uint32_t size, uint32_t buffer, uint8_t blockIndex)
{
    return StatusOf(
        CallFunction(0x42, {.ecx = Word(blockIndex, action), .esi = buffer, .edi = size}));
}

uint8_t SmiFn43(uint32_t buffer)
{
    return StatusOf(CallFunction(0x43, {.ecx = buffer}));
}

uint8_t SmiFn44(uint32_t items, uint32_t switches)
{
    return StatusOf(CallFunction(0x44, {.esi = items, .edi = switches}));
}

uint8_t SmiFn45(uint32_t buffer)
{
    return StatusOf(CallFunction(0x45, {.ecx = buffer}));
}

uint8_t SmiFn46(uint32_t first, uint32_t second, uint32_t& ecx)
{
    const RegisterImage out = CallFunction(0x46, {.esi = first, .edi = second});
    ecx = out.ecx;
    return StatusOf(out);
}

uint8_t SmiFn48(uint32_t blockList, uint32_t extension, uint32_t imageSize, uint32_t& ecx)
{
    const RegisterImage out =
        CallFunction(0x48, {.ecx = imageSize, .esi = blockList, .edi = extension});
    ecx = out.ecx;
    return StatusOf(out);
}

uint8_t SmiFn4C(uint32_t blockList, uint32_t size, uint32_t mode, uint32_t& ecx, uint8_t& ah)
{
    const RegisterImage out = CallFunction(0x4C, {.ecx = size, .esi = blockList, .edi = mode});
    ecx = size - LowByte(size) + LowByte(out.ecx);
    ah = HighByte(out.eax);
    return StatusOf(out);
}

uint8_t SmiFn4E(uint32_t& esi, uint32_t& ecx)
{
    const RegisterImage out = CallFunction(0x4E, {});
    esi = out.esi;
    ecx = out.ecx;
    return StatusOf(out);
}

uint8_t SmiFn50(uint32_t buffer, uint32_t sizeOrCount, uint32_t& ecx)
{
    const RegisterImage out = CallFunction(0x50, {.ecx = sizeOrCount, .edi = buffer});
    ecx = out.ecx;
    return StatusOf(out);
}

uint8_t SmiFn51(uint32_t imageOffset, uint32_t flashAddress, uint32_t size, uint8_t& cl)
{
    const RegisterImage out =
        CallFunction(0x51, {.ecx = flashAddress, .esi = imageOffset, .edi = size});
    cl = LowByte(out.ecx);
    return StatusOf(out);
}

uint8_t SmiFn52(uint32_t edi, uint32_t esi, uint32_t ecx)
{
    return StatusOf(CallFunction(0x52, {.ecx = ecx, .esi = esi, .edi = edi}));
}

uint8_t SmiFn53(uint32_t buffer, uint32_t subFunction)
{
    return StatusOf(CallFunction(0x53, {.ecx = subFunction, .edi = buffer}));
}

uint8_t SmiHdcpKeyRead(uint32_t buffer)
{
    return CallHdcp(kHdcpReadCommand, buffer);
}

uint8_t SmiHdcpKeyWrite(uint32_t buffer)
{
    return CallHdcp(kHdcpWriteCommand, buffer);
}

uint8_t SmiItemListCall(uint32_t itemList, uint32_t buffer, uint32_t statusArea, uint8_t command)
{
    return StatusOf(Trigger({.eax = command,
                             .ebx = kItemListGuard,
                             .ecx = statusArea,
                             .esi = buffer,
                             .edi = itemList}));
}

uint8_t SmiSignatureCall(uint32_t guard, uint8_t command, uint32_t buffer)
{
    return StatusOf(Trigger({.eax = command, .ebx = guard, .esi = buffer}));
}

uint32_t SmiRegisterBlockCall(SmiRegisterBlock& block)
{
    const RegisterImage out = Trigger(
        {.eax = block.eax, .ebx = block.ebx, .esi = block.esi, .edi = block.edi}, {.wait = false});
    block.eax = out.eax;
    block.ecx = out.ecx;
    block.esi = out.esi;
    return out.eax;
}
