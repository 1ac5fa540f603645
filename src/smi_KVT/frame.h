// What every wrapper shares: the loop of tries, and the report after the last of them.
#pragma once

#include "firmware/calls.h"

#include <functional>
#include <initializer_list>

// The interface versions at which a protocol changed; each rule applies above its version.
inline constexpr uint32_t kInterfaceWithoutAntiTheft = 0x1804;
inline constexpr uint32_t kInterfaceWithoutPrechecks = 0x1805;
inline constexpr uint32_t kInterfaceWithoutLastBlockAction = 0x1807;

// The action byte of the functions that take an image block by block.
enum BlockAction : uint8_t {
    BLOCK_ACTION_NONE = 0,
    BLOCK_ACTION_RESTART = 3,
    BLOCK_ACTION_POWER_OFF = 4,
    BLOCK_ACTION_MORE_FOLLOW = 0xEF,
};

// What the last block of a part carries when nothing follows it: -N, else -S, else the end that
// the settings ask for, so that a run set to stay in DOS is not restarted by it.
BlockAction RunEndBlockAction();

inline constexpr uint32_t kTransferBlockSize = 64 * kKilobyte;

inline uint32_t CountBlocks(uint32_t size, uint32_t blockSize = kTransferBlockSize)
{
    return size / blockSize + (size % blockSize != 0 ? 1 : 0);
}

// A count of tries from the settings. Whatever it says, there is one.
uint32_t AtLeastOneTry(uint32_t setting);

// Calls until the status is one of the answers, with a pause after each other status, and gives
// the last status.
int CallWithRetry(uint8_t function, const std::function<int()>& call,
                  std::initializer_list<int> answers = {KOVRA_SUCCESS}, uint32_t extraTries = 0);
// The same, with the full report when the call does not succeed.
bool CallAndReport(uint8_t function, const std::function<int()>& call);

// MESSAGE_KOVRA with the function number. Both give false, for `return`.
bool ShowKovraFailure(uint8_t function);
// The same, followed by the explanation of the status.
bool ReportKovraFailure(uint8_t function, int status);
void ShowKovraErrorCode(int status);
void ReportSmiStatus(int status, const char* suffix);

bool IsSmiSuccess(int status);
bool IsSmiSuccessOrContinue(int status);
