// A stack of bytes that grows as needed.
#pragma once

#include <cstdint>

struct ByteStack {
    uint8_t* pbyData;
    uint32_t dwCapacity;
    uint32_t dwCount;
};

// What peek and pop give for an empty stack.
inline constexpr uint8_t kByteStackEmpty = 0xFF;

// These two ignore a null stack.
void ByteStackInit(ByteStack* stack);
void ByteStackFree(ByteStack* stack);

uint8_t ByteStackPeek(const ByteStack* stack);
uint8_t ByteStackPop(ByteStack* stack);
// Gives the stack, or null when it cannot grow; it is then unchanged.
ByteStack* ByteStackPush(ByteStack* stack, uint8_t value);
