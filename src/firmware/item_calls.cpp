// Setup items: the item-list call, and functions 52h and 53h.
#include "firmware/item_calls.h"

#include "firmware/kovra_status.h"
#include "firmware/slots.h"
#include "firmware/trigger.h"
#include "lib/variable_status.h"

#include <algorithm>
#include <array>

namespace {

// Both the item list and the status area begin with their count.
constexpr uint32_t kCountSize = 4;
constexpr uint32_t kItemValueSize = 2;

namespace StatusEntry {
constexpr uint32_t kStatus = 2;
constexpr uint32_t kSize = 4;
} // namespace StatusEntry

namespace ItemRecord {
constexpr uint32_t kResultIndex = 1;
constexpr uint32_t kLength = 5;
constexpr uint32_t kHeadSize = 7;
} // namespace ItemRecord

// Two of these follow the record of function 52h.
namespace UveRecord {
constexpr std::string_view kTag = "$UVE";
constexpr uint32_t kTagOffset = 16;
constexpr uint32_t kSize = 20;
} // namespace UveRecord

constexpr uint32_t kLastSubFunction = 5;

uint16_t ReadItemStatus(const PhysBufferSlot& slot, uint32_t statusArea, uint32_t index)
{
    std::array<uint8_t, StatusEntry::kSize> entry{};
    ReadSlot(slot, statusArea + kCountSize + index * StatusEntry::kSize, entry);
    return ReadU16(entry, StatusEntry::kStatus);
}

ItemSummary Summarize(const PhysBufferSlot& slot, uint32_t statusArea, uint32_t itemCount)
{
    std::array<uint8_t, kCountSize> reported{};
    ReadSlot(slot, statusArea, reported);
    ItemSummary summary = ITEMS_DONE;
    for (uint32_t i = 0; i < std::min(ReadU32(reported, 0), itemCount); ++i) {
        const uint16_t status = ReadItemStatus(slot, statusArea, i);
        if (status == ITEMS_DONE_WITH_WARNING)
            summary = ITEMS_DONE_WITH_WARNING;
        else if (status != ITEMS_DONE)
            return ITEMS_FAILED;
    }
    return summary;
}

struct ItemOutcome {
    int status;
    int summary;
};

// One slot holds the buffer, the list and the status area. The trigger takes the addresses of the
// list, the buffer and the status area.
template <typename Trigger>
ItemOutcome SendItems(ByteView list, ByteSpan buffer, CallSlots::OnFailure onFailure,
                      Trigger trigger)
{
    const std::optional<uint32_t> listSize = GetItemListSize(list);
    if (!listSize)
        return {ITEMS_FAILED, ITEMS_FAILED};
    const uint32_t itemCount = ReadU32(list, 0);
    CallSlots slots(onFailure);
    const PhysBufferSlot* slot =
        slots.AllocPhysBuffer1(uint64_t{buffer.size()} + *listSize + kCountSize +
                               uint64_t{itemCount} * StatusEntry::kSize);
    if (slot == nullptr)
        return {LIB_OUT_OF_MEMORY, LIB_OUT_OF_MEMORY};

    const uint32_t listOffset = SizeOf(buffer);
    const uint32_t statusArea = listOffset + *listSize;
    WriteSlot(*slot, 0, buffer);
    WriteSlot(*slot, listOffset, list.first(*listSize));
    ClearSlot(*slot, statusArea);
    const int status =
        trigger(slot->address + listOffset, slot->address, slot->address + statusArea);

    ItemSummary summary = Summarize(*slot, statusArea, itemCount);
    // A firmware that refuses the whole call reports on no item.
    if (status != KOVRA_SUCCESS && summary == ITEMS_DONE)
        summary = ITEMS_FAILED;
    if (summary != ITEMS_FAILED)
        ReadSlot(*slot, 0, buffer);
    return {status, summary};
}

} // namespace

std::optional<uint32_t> GetItemListSize(ByteView list)
{
    if (!Holds(list, 0, kCountSize))
        return std::nullopt;
    size_t size = kCountSize;
    for (uint32_t left = ReadU32(list, 0); left != 0; --left) {
        const size_t nameEnd = AsText(list).find('\0', size + kItemValueSize);
        if (nameEnd == std::string_view::npos)
            return std::nullopt;
        size = nameEnd + 1;
    }
    return static_cast<uint32_t>(size);
}

int AppendOptionItem(ByteVector& list, uint16_t value, std::string_view name)
{
    const std::optional<uint32_t> size = list.empty() ? kCountSize : GetItemListSize(list);
    if (!size || name.find('\0') != std::string_view::npos)
        return -1;
    list.resize(*size + kItemValueSize + name.size() + 1);
    WriteU32(list, 0, ReadU32(list, 0) + 1);
    WriteU16(list, *size, value);
    WriteTag(list, *size + kItemValueSize, name);
    list.back() = 0;
    return 0;
}

int KovraItemListCall(ByteView list, ByteSpan buffer, uint8_t command)
{
    const auto trigger = [command](uint32_t items, uint32_t data, uint32_t statusArea) {
        return SmiItemListCall(items, data, statusArea, command);
    };
    return SendItems(list, buffer, CallSlots::PRINT_FAILURE, trigger).status;
}

int KovraCall52hList(ByteView list, ByteSpan buffer)
{
    return SendItems(list, buffer, CallSlots::STAY_QUIET, SmiFn52).summary;
}

int KovraCall52hRecord(ByteSpan record)
{
    if (record.data() == nullptr)
        return LIB_NULL_ARGUMENT;
    const uint32_t length = ReadU16(record, ItemRecord::kLength);
    if (length < ItemRecord::kHeadSize || length > record.size())
        return LIB_BAD_ARGUMENT;
    CallSlots slots(CallSlots::STAY_QUIET);
    const PhysBufferSlot* slot = slots.AllocPhysBuffer1(length + 2 * UveRecord::kSize);
    if (slot == nullptr)
        return LIB_OUT_OF_MEMORY;

    const uint32_t firstUve = length;
    const uint32_t secondUve = length + UveRecord::kSize;
    WriteSlot(*slot, 0, record.first(length));
    ClearSlot(*slot, firstUve);
    for (const uint32_t uve : {firstUve, secondUve})
        WriteSlot(*slot, uve + UveRecord::kTagOffset, AsBytes(UveRecord::kTag));
    const int status = SmiFn52(slot->address, slot->address + firstUve, slot->address + secondUve);
    if (status == KOVRA_FUN_NOT_SUPPORTED || status == KOVRA_RECORD_NOT_SUPPORTED)
        return LIB_NOT_SUPPORTED;

    ReadSlot(*slot, 0, record.first(length));
    WriteU32(record, ItemRecord::kResultIndex,
             MapVariableStatus(ReadU32(record, ItemRecord::kResultIndex)));
    return status;
}

int KovraCall53h(uint32_t subFunction, ByteSpan record)
{
    const uint32_t length = ReadU32(record, 0);
    if (subFunction == 0 || subFunction > kLastSubFunction || length < sizeof(length) ||
        length > record.size())
        return LIB_BAD_ARGUMENT;
    CallSlots slots(CallSlots::STAY_QUIET);
    const PhysBufferSlot* slot = slots.AllocPhysBuffer1(length);
    if (slot == nullptr)
        return LIB_OUT_OF_MEMORY;
    WriteSlot(*slot, 0, record);
    const int status = SmiFn53(slot->address, subFunction);
    if (subFunction % 2 != 0)
        ReadSlot(*slot, 0, record);
    return status == KOVRA_FUN_NOT_SUPPORTED ? LIB_NOT_SUPPORTED : status;
}
