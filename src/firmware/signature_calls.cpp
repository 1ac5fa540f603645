// The signature call: commands 54h to 57h behind the command byte 47h.
#include "firmware/signature_calls.h"

#include "firmware/kovra_status.h"
#include "firmware/slots.h"
#include "firmware/trigger.h"
#include "lib/heap_block.h"
#include "lib/status.h"
#include "machine/firmware_ids.h"

#include <algorithm>

namespace {

constexpr uint8_t kSignatureCommandByte = 0x47;
constexpr uint32_t kCommandWord = 6; // in every request
constexpr uint32_t kMaxDataSize = 32 * kKilobyte;

// The caller's record for SIGNATURE_CONTROL.
namespace ControlRecord {
constexpr uint32_t kHandle = 0;
constexpr uint32_t kControl = 2;
constexpr uint32_t kSize = 3;
} // namespace ControlRecord

// The caller's record for the other commands. The meaning of the other words is the firmware's.
namespace DataRecord {
constexpr uint32_t kDataSize = 4;
constexpr uint32_t kLastInfo = 6; // a dword in the answer to SIGNATURE_GET_INFO
constexpr uint32_t kData = 10;
} // namespace DataRecord

// A word at one offset of the request that stands at another in the caller's record.
struct WordLink {
    uint32_t request;
    uint32_t caller;
};

// A field of the request that holds the physical address of another place in it.
struct Pointer {
    uint32_t field;
    uint32_t target;
};

struct RequestLayout {
    uint32_t size;
    std::vector<WordLink> arguments;
    std::vector<Pointer> pointers;
    std::vector<WordLink> answers;
    uint32_t dataOffset; // of the data block, or of the control byte
};

RequestLayout LayoutOf(SignatureCommand command, ByteView record)
{
    switch (command) {
    case SIGNATURE_CONTROL: {
        RequestLayout layout = {.size = 23, .arguments = {{8, 0}}, .dataOffset = 14};
        if (ReadU16(record, ControlRecord::kHandle) == 0)
            layout.pointers.push_back({10, 19});
        return layout;
    }
    case SIGNATURE_GET_INFO:
        return {.size = 36,
                .pointers = {{8, 26}, {12, 28}, {16, 30}, {20, 32}},
                .answers = {{26, 2}, {28, 4}, {30, 0}, {32, DataRecord::kLastInfo}}};
    case SIGNATURE_READ:
        return {.size = 24 + kMaxDataSize,
                .arguments = {{8, 0}, {18, 6}, {20, 8}},
                .pointers = {{10, 24}, {14, 22}},
                .answers = {{22, 2}},
                .dataOffset = 24};
    case SIGNATURE_WRITE:
        return {.size = 20 + kMaxDataSize,
                .arguments = {{14, 2}, {16, 6}, {18, 8}},
                .pointers = {{10, 20}},
                .dataOffset = 20};
    }
    return {};
}

// The bytes of the caller's record that travel as they are. Nothing when the record is too short.
std::optional<ByteSpan> DataOf(SignatureCommand command, ByteSpan record)
{
    uint32_t offset = DataRecord::kData;
    uint32_t size = std::min<uint32_t>(ReadU16(record, DataRecord::kDataSize), kMaxDataSize);
    if (command == SIGNATURE_CONTROL) {
        offset = ControlRecord::kControl;
        size = 1;
    } else if (command == SIGNATURE_GET_INFO) {
        size = 0;
    }
    if (!Holds(record, offset, size))
        return std::nullopt;
    return record.subspan(offset, size);
}

// The request as the slot at that address is to hold it: the caller's arguments and data, and
// pointers to its own fields.
void BuildRequest(SignatureCommand command, const RequestLayout& layout, ByteView record,
                  ByteView data, uint32_t slotAddress, ByteSpan request)
{
    WriteU16(request, kCommandWord, command);
    for (const WordLink& word : layout.arguments)
        WriteU16(request, word.request, ReadU16(record, word.caller));
    for (const Pointer& pointer : layout.pointers)
        WriteU32(request, pointer.field, slotAddress + pointer.target);
    if (command != SIGNATURE_READ)
        WriteBytes(request, layout.dataOffset, data);
}

// The firmware answers in the request; the caller finds the answer in its record.
void TakeAnswer(SignatureCommand command, const RequestLayout& layout, ByteView request,
                ByteSpan record, ByteSpan data)
{
    for (const WordLink& word : layout.answers)
        WriteU16(record, word.caller, ReadU16(request, word.request));
    if (command == SIGNATURE_READ)
        WriteBytes(data, 0, Clip(request, layout.dataOffset, data.size()));
}

} // namespace

int Smi47hCommand(SignatureCommand command, ByteSpan record)
{
    const RequestLayout layout = LayoutOf(command, record);
    const std::optional<ByteSpan> data = DataOf(command, record);
    if (layout.size == 0 || !data)
        return LIB_BAD_ARGUMENT;
    HeapBlock block;
    if (!block.Allocate(layout.size))
        return kSignatureNoHeap;
    CallSlots slots;
    const PhysBufferSlot* slot = slots.AllocPhysBuffer1(layout.size);
    if (slot == nullptr)
        return kSignatureNoSlot;

    const ByteSpan request = block.Bytes();
    BuildRequest(command, layout, record, *data, slot->address, request);
    WriteSlot(*slot, 0, request);
    const int status = SmiSignatureCall(kSignatureCallGuard, kSignatureCommandByte, slot->address);

    if (command == SIGNATURE_GET_INFO)
        std::ranges::fill(record.first(DataRecord::kData), 0);
    if (status != KOVRA_SUCCESS)
        return status;
    ReadSlot(*slot, 0, request);
    TakeAnswer(command, layout, request, record, *data);
    return status;
}

int Smi47hDefaultControl()
{
    uint8_t record[ControlRecord::kSize] = {0, 0, 1};
    return Smi47hCommand(SIGNATURE_CONTROL, record);
}
