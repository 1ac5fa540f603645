// The program's heap.
#include "sim/heap.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace sim {
namespace {

constexpr int kHostFailureStatus = 70;

int g_atWork = 0;
bool g_full = false;
// Since the heap ran full: what was taken less what was freed, by the program and the simulator
// alike. The program gets a block only while this stays at or below 0.
int64_t g_growth = 0;

void* Take(size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr || !g_full)
        return block;
    const auto taken = static_cast<int64_t>(malloc_usable_size(block));
    if (g_atWork == 0 && g_growth + taken > 0) {
        std::free(block);
        return nullptr;
    }
    g_growth += taken;
    return block;
}

// The program cannot be asked to make room while the machine is in the middle of its work.
[[noreturn]] void FailAsHost()
{
    std::fputs("simulated PC: the host has no memory left\n", stderr);
    std::_Exit(kHostFailureStatus);
}

} // namespace

SimulatorAtWork::SimulatorAtWork()
{
    ++g_atWork;
}

SimulatorAtWork::~SimulatorAtWork()
{
    --g_atWork;
}

void FillProgramHeap()
{
    g_full = true;
    g_growth = 0;
}

void* NewBlock(size_t size)
{
    for (;;) {
        if (void* block = Take(size))
            return block;
        if (g_atWork > 0)
            FailAsHost();
        const std::new_handler handler = std::get_new_handler();
        // As a program without exceptions would end on its std::bad_alloc.
        if (handler == nullptr) {
            std::fputs("simulated PC: the program's heap is full, and it has no new-handler\n",
                       stderr);
            std::abort();
        }
        handler();
    }
}

void* NewBlockOrNull(size_t size)
{
    for (;;) {
        if (void* block = Take(size))
            return block;
        if (g_atWork > 0)
            FailAsHost();
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
            return nullptr;
        handler();
    }
}

void DeleteBlock(void* block)
{
    if (block != nullptr && g_full)
        g_growth -= static_cast<int64_t>(malloc_usable_size(block));
    std::free(block);
}

} // namespace sim
