// A stack of bytes that grows as needed.
#include "lib/byte_stack.h"

#include "lib/buffers.h"
#include "lib/runtime.h"

#include <algorithm>
#include <utility>

namespace {

constexpr uint32_t kFirstCapacity = 32;
constexpr uint32_t kGrowthFactor = 4;

bool Grow(ByteStack& stack)
{
    if (stack.dwCapacity > UINT32_MAX / kGrowthFactor)
        return false;
    const uint32_t capacity = std::max(stack.dwCapacity * kGrowthFactor, kFirstCapacity);
    auto* data = LibNewArray<uint8_t>(capacity);
    if (data == nullptr)
        return false;
    CopyBuffer(stack.pbyData, stack.dwCount, data);
    LibFree(std::exchange(stack.pbyData, data));
    stack.dwCapacity = capacity;
    return true;
}

} // namespace

void ByteStackInit(ByteStack* stack)
{
    if (stack == nullptr)
        return;
    *stack = {};
    Grow(*stack);
}

void ByteStackFree(ByteStack* stack)
{
    if (stack != nullptr)
        LibFree(std::exchange(*stack, {}).pbyData);
}

uint8_t ByteStackPeek(const ByteStack* stack)
{
    return stack->dwCount == 0 ? kByteStackEmpty : stack->pbyData[stack->dwCount - 1];
}

uint8_t ByteStackPop(ByteStack* stack)
{
    return stack->dwCount == 0 ? kByteStackEmpty : stack->pbyData[--stack->dwCount];
}

ByteStack* ByteStackPush(ByteStack* stack, uint8_t value)
{
    if (stack->dwCount == stack->dwCapacity && !Grow(*stack))
        return nullptr;
    stack->pbyData[stack->dwCount++] = value;
    return stack;
}
