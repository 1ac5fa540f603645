// The OEM password interface.
#include "firmware/password_calls.h"

#include "firmware/slots.h"
#include "firmware/trigger.h"
#include "machine/firmware_ids.h"

namespace {

constexpr uint8_t kPasswordCommandByte = 0x40;
constexpr uint32_t kPasswordSlotSize = 64;

struct PasswordRequest {
    uint8_t function;
    uint32_t subCommand;
};

constexpr PasswordRequest kGetState = {0, 0x80};
constexpr PasswordRequest kQuery = {1, 0};
constexpr PasswordRequest kPrepare = {1, 1};
constexpr PasswordRequest kVerify = {1, 5};

// A bit of EAX after the call. In each table the first bit that is set decides.
struct ResultBit {
    int bit;
    LibStatus status;
};

constexpr ResultBit kNoInterface = {31, LIB_NOT_SUPPORTED};
constexpr ResultBit kCommonBits[] = {kNoInterface};
constexpr ResultBit kStateBits[] = {kNoInterface, {3, LIB_NOT_FOUND}};
constexpr ResultBit kVerifyBits[] = {
    kNoInterface, {2, LIB_BAD_ARGUMENT}, {1, LIB_LOCKED}, {0, LIB_ITEM_RESULT_3}};

int Send(PasswordRequest request, SmiRegisterBlock& block, std::span<const ResultBit> bits)
{
    block.eax =
        uint32_t{kPasswordGuard} << 16 | uint32_t{request.function} << 8 | kPasswordCommandByte;
    block.ebx = request.subCommand;
    const uint32_t eax = SmiRegisterBlockCall(block);
    for (const ResultBit& result : bits) {
        if ((eax >> result.bit & 1) != 0)
            return result.status;
    }
    return eax == 0 ? LIB_SUCCESS : LIB_FAILURE;
}

} // namespace

int PwdSmiQuery()
{
    SmiRegisterBlock block{};
    const int status = Send(kQuery, block, kCommonBits);
    return status == LIB_SUCCESS && block.ecx == 0 ? LIB_NOT_FOUND : status;
}

int PwdSmiGetState(uint32_t& state)
{
    SmiRegisterBlock block{};
    const int status = Send(kGetState, block, kStateBits);
    if (status == LIB_SUCCESS)
        state = block.ecx;
    return status;
}

int PwdSmiVerify(std::string_view password)
{
    CallSlots slots;
    const PhysBufferSlot* slot = slots.AllocPhysBuffer1(kPasswordSlotSize);
    if (slot == nullptr)
        return LIB_OUT_OF_MEMORY;
    ClearSlot(*slot, 0);
    WriteSlot(*slot, 0, AsBytes(password));

    SmiRegisterBlock prepare{.esi = slot->address};
    SmiRegisterBlock verify{.edi = slot->address};
    const int status = Send(kPrepare, prepare, kCommonBits);
    return status == LIB_SUCCESS ? Send(kVerify, verify, kVerifyBits) : status;
}
