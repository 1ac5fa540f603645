// The buffered calls of the numbered functions and of the HDCP key.
#include "firmware/calls.h"

#include "firmware/slots.h"
#include "firmware/trigger.h"
#include "lib/heap_block.h"

#include <algorithm>

namespace {

constexpr uint32_t kMinBlockMapSlot = 120;
constexpr uint32_t kRegionTablesSize = 512;

// Set just before such a request is triggered, and never cleared.
bool g_WriteSent = false;

// A block list with one entry: the count, a dword of zeros, then the entry's length and address.
namespace BlockRequest {
constexpr uint32_t kCount = 0;
constexpr uint32_t kLength = 8;
constexpr uint32_t kAddress = 16;
constexpr uint32_t kSize = 4096;
constexpr int kNoHeap = 2;
} // namespace BlockRequest

// How a call uses one slot. Both the request and the answer stand at the slot's start.
struct SlotUse {
    uint64_t size;
    ByteView request;
    ByteSpan answer;
};

SlotUse In(ByteView request)
{
    return {request.size(), request, {}};
}

SlotUse Out(ByteSpan answer)
{
    return {answer.size(), {}, answer};
}

SlotUse InOut(ByteSpan record)
{
    return {record.size(), record, record};
}

SlotUse RequestThenAnswer(ByteView request, ByteSpan answer)
{
    return {uint64_t{request.size()} + answer.size(), request, answer};
}

// Zeros follow a request, so that the tail of a short answer is not whatever the block held.
void CopyIn(const PhysBufferSlot& slot, ByteView request)
{
    if (request.empty())
        return;
    WriteSlot(slot, 0, request);
    ClearSlot(slot, SizeOf(request));
}

// The trigger takes the slot's address.
template <typename Trigger>
int Call(const SlotUse& use, Trigger trigger)
{
    CallSlots slots;
    const PhysBufferSlot* slot = slots.AllocPhysBuffer1(use.size);
    if (slot == nullptr)
        return LIB_OUT_OF_MEMORY;
    CopyIn(*slot, use.request);
    const int status = trigger(slot->address);
    if (status == KOVRA_SUCCESS)
        ReadSlot(*slot, 0, use.answer);
    return status;
}

// The trigger takes the addresses of slot 1 and slot 2.
template <typename Trigger>
int Call(const SlotUse& first, const SlotUse& second, Trigger trigger)
{
    CallSlots slots;
    const PhysBufferSlot* slot1 = slots.AllocPhysBuffer1(first.size);
    const PhysBufferSlot* slot2 = slot1 != nullptr ? slots.AllocPhysBuffer2(second.size) : nullptr;
    if (slot2 == nullptr)
        return LIB_OUT_OF_MEMORY;
    CopyIn(*slot1, first.request);
    CopyIn(*slot2, second.request);
    const int status = trigger(slot1->address, slot2->address);
    if (status == KOVRA_SUCCESS) {
        ReadSlot(*slot1, 0, first.answer);
        ReadSlot(*slot2, 0, second.answer);
    }
    return status;
}

// Two forms of a result. Both keep success 0, so either may stand between a trigger and Call.

int AsRawStatus(uint8_t status)
{
    return status;
}

int ToLibStatus(uint8_t status)
{
    if (status == KOVRA_SUCCESS)
        return LIB_SUCCESS;
    return status == KOVRA_FUN_NOT_SUPPORTED ? LIB_NOT_SUPPORTED : LIB_FAILURE;
}

int QueryPart(ByteSpan partInfo, ByteSpan blockMap, uint8_t partKind, int (*result)(uint8_t))
{
    if (partInfo.data() == nullptr || blockMap.data() == nullptr)
        return LIB_NULL_ARGUMENT;
    const uint32_t mapSlotSize = std::max(SizeOf(blockMap), kMinBlockMapSlot);
    return Call(
        {FlashPartInfo::kSize, {}, partInfo}, {mapSlotSize, {}, blockMap},
        [&](uint32_t slot1, uint32_t slot2) { return result(SmiFn13(slot2, slot1, partKind)); });
}

} // namespace

bool HasWriteBeenSent()
{
    return g_WriteSent;
}

int KovraCall10h(ByteSpan buffer, uint8_t& supported, uint8_t& majorVersion, uint8_t& minorVersion)
{
    if (buffer.data() == nullptr)
        return LIB_NULL_ARGUMENT;
    if (buffer.empty())
        return LIB_BAD_ARGUMENT;
    WriteU8(buffer, ToolVersionRecord::kRevision, ToolVersionRecord::kCurrentRevision);
    return Call(InOut(buffer), [&](uint32_t slot) {
        return SmiFn10(slot, supported, majorVersion, minorVersion);
    });
}

int KovraCall11h(ByteSpan record, ByteSpan extended, uint8_t& features, uint32_t& extendedFeatures)
{
    return Call({kPlatformInfoRecordSize, record, record}, InOut(extended),
                [&](uint32_t slot1, uint32_t slot2) {
                    return SmiFn11(slot1, slot2, features, extendedFeatures);
                });
}

int KovraCall12h(ByteSpan privateList, ByteSpan protectMap)
{
    return Call(Out(privateList), Out(protectMap), SmiFn12);
}

int KovraCall13hRaw(ByteSpan partInfo, ByteSpan blockMap, uint8_t partKind)
{
    return QueryPart(partInfo, blockMap, partKind, AsRawStatus);
}

int KovraCall13h(ByteSpan partInfo, ByteSpan blockMap, uint8_t partKind)
{
    return QueryPart(partInfo, blockMap, partKind, ToLibStatus);
}

int KovraCall14hRaw(ByteSpan destination, uint32_t flashAddress)
{
    return Call(Out(destination),
                [&](uint32_t slot) { return SmiFn14(slot, SizeOf(destination), flashAddress); });
}

int KovraCall14h(ByteSpan destination, uint32_t flashAddress)
{
    return Call(Out(destination), [&](uint32_t slot) {
        const uint8_t status = SmiFn14(slot, SizeOf(destination), flashAddress);
        return status == KOVRA_ME_LOCKED ? LIB_LOCKED : ToLibStatus(status);
    });
}

int KovraCall15hEx(ByteView source, uint32_t flashAddress, uint16_t flag)
{
    return Call(In(source), [&](uint32_t slot) {
        g_WriteSent = true;
        return SmiFn15(slot, SizeOf(source), flashAddress, flag);
    });
}

int KovraCall15h(uint32_t flashAddress, ByteView source)
{
    return Call(In(source), [&](uint32_t slot) {
        g_WriteSent = true;
        return ToLibStatus(SmiFn15(slot, SizeOf(source), flashAddress, 0));
    });
}

int KovraCall16h(uint8_t clearCmos, uint8_t action, const FlashCompleteRecord& record)
{
    if (clearCmos > 1 || action > COMPLETE_RESTART)
        return LIB_BAD_ARGUMENT;
    return Call(In(record), [&](uint32_t slot) { return SmiFn16(clearCmos, action, slot); });
}

int KovraCall17h(ByteView table, ByteSpan answer)
{
    return Call(Out(answer), In(table), [&](uint32_t slot1, uint32_t slot2) {
        return SmiFn17(slot1, slot2, SizeOf(table));
    });
}

int KovraCall17hDefault(ByteVector& answer)
{
    answer.assign(kRegionTablesSize, 0);
    const int status = Call(InOut(answer), [](uint32_t slot) {
        return ToLibStatus(SmiFn17(slot, slot, kRegionTablesSize));
    });
    if (status != LIB_SUCCESS)
        answer.clear();
    return status;
}

int KovraCall19h(ByteSpan words)
{
    return Call(InOut(words), SmiFn19);
}

int KovraCall1Ah(uint8_t cl, uint8_t ch)
{
    return SmiFn1A(cl, ch);
}

int KovraCall1Bh(ByteView data, uint32_t flashAddress)
{
    return Call(In(data), [&](uint32_t slot) { return SmiFn1B(SizeOf(data), slot, flashAddress); });
}

int KovraCall1Ch(uint8_t& state)
{
    return SmiFn1C(state);
}

int KovraCall1Dh(ByteView text)
{
    return Call(In(text), SmiFn1D);
}

int KovraCall1Eh(ByteSpan buffer)
{
    return Call(InOut(buffer), SmiFn1E);
}

int KovraCall1Fh(uint32_t subCode)
{
    return ToLibStatus(SmiFn1F(subCode));
}

int KovraCall20h(ByteView data, uint8_t action, uint8_t blockIndex)
{
    return Call(In(data), [&](uint32_t slot) {
        g_WriteSent = true;
        return SmiFn20(slot, SizeOf(data), action, blockIndex);
    });
}

int KovraCall21h(uint8_t& sizeCode, ByteSpan buffer)
{
    return Call(InOut(buffer), [&](uint32_t slot) { return SmiFn21(sizeCode, slot, sizeCode); });
}

int KovraCall22h(ByteView request, ByteSpan data, uint32_t& sizeInKilobytes)
{
    if (request.data() == nullptr || data.data() == nullptr)
        return LIB_NULL_ARGUMENT;
    return Call(In(request), InOut(data), [&](uint32_t slot1, uint32_t slot2) {
        return SmiFn22(slot1, slot2, sizeInKilobytes);
    });
}

int KovraCall30h(uint8_t imageSizeCode, ByteSpan buffer, uint8_t& areaSizeCode)
{
    return Call(InOut(buffer),
                [&](uint32_t slot) { return SmiFn30(imageSizeCode, slot, areaSizeCode); });
}

int KovraCall31h(ByteView data, uint8_t action, uint8_t blockIndex)
{
    return Call(In(data), [&](uint32_t slot) {
        g_WriteSent = true;
        return SmiFn31(slot, SizeOf(data), action, blockIndex);
    });
}

int KovraCall41h(ByteView request, ByteSpan answer)
{
    return Call(RequestThenAnswer(request, answer), SmiFn41);
}

int KovraCall42h(uint8_t action, ByteView data, uint8_t blockIndex)
{
    return Call(In(data), [&](uint32_t slot) {
        g_WriteSent = true;
        return SmiFn42(action, SizeOf(data), slot, blockIndex);
    });
}

int KovraCall43h(ByteSpan record)
{
    return Call(InOut(record), SmiFn43);
}

int KovraCall44h(ByteView items, ByteView switches, ByteSpan answer)
{
    return Call(In(items), {std::max(switches.size(), answer.size()), switches, answer}, SmiFn44);
}

int KovraCall45h(ByteView request, ByteSpan answer)
{
    return Call(RequestThenAnswer(request, answer), SmiFn45);
}

int KovraCall46h(uint32_t& ecx, ByteSpan first, ByteSpan second)
{
    return Call(Out(first), Out(second),
                [&](uint32_t slot1, uint32_t slot2) { return SmiFn46(slot1, slot2, ecx); });
}

int KovraCall48h(ByteView blockList, ByteSpan extension, uint32_t imageSize, uint32_t& ecx)
{
    return Call(In(blockList), InOut(extension), [&](uint32_t slot1, uint32_t slot2) {
        g_WriteSent = g_WriteSent || imageSize != 0;
        return SmiFn48(slot1, slot2, imageSize, ecx);
    });
}

int KovraCall48hBlock(ByteView request, uint32_t imageSize)
{
    using namespace BlockRequest;
    HeapBlock list;
    if (!list.Allocate(kSize))
        return kNoHeap;
    WriteU32(list.Bytes(), kCount, ReadU32(request, kCount));
    WriteU64(list.Bytes(), kLength, ReadU64(request, kLength));
    WriteU64(list.Bytes(), kAddress, ReadU64(request, kAddress));
    uint32_t unused = 0;
    return Call(In(list.Bytes()), [&](uint32_t slot) {
        g_WriteSent = g_WriteSent || imageSize != 0;
        return ToLibStatus(SmiFn48(slot, 0, imageSize, unused));
    });
}

int KovraCall4Ch(ByteView blockList, uint32_t mode, uint32_t& ecx, uint8_t& ah)
{
    return Call(In(blockList), [&](uint32_t slot) {
        g_WriteSent = g_WriteSent || mode == OEM_SECURE_RUN;
        return SmiFn4C(slot, SizeOf(blockList), mode, ecx, ah);
    });
}

int KovraCall4Eh(uint32_t& esi, uint32_t& ecx)
{
    return SmiFn4E(esi, ecx);
}

int KovraCall50h(ByteView block, uint32_t& ecx)
{
    return Call(In(block), [&](uint32_t slot) { return SmiFn50(slot, SizeOf(block), ecx); });
}

int KovraCall50hCount(uint32_t blockCount, uint32_t& ecx)
{
    return SmiFn50(0, blockCount, ecx);
}

int KovraCall51h(uint32_t imageOffset, uint32_t flashAddress, uint32_t size, uint8_t& cl)
{
    g_WriteSent = true;
    return SmiFn51(imageOffset, flashAddress, size, cl);
}

int KovraCallHdcpRead(ByteSpan key)
{
    return Call(Out(key), SmiHdcpKeyRead);
}

int KovraCallHdcpWrite(ByteView key)
{
    return Call(In(key), SmiHdcpKeyWrite);
}
