// Reuses the tool's image buffers and the PC's first megabyte from one input to the next.
//
// AddressSanitizer takes ten times as long to hand out those 61 MB as a small update takes. They
// are reached through spans, which are checked all the same. The linker puts these two functions
// in place of calloc and free.
#include "update/flash/image_buffers.h"

#include <cstring>
#include <sys/mman.h>

namespace {

struct Block {
    size_t size;
    void* memory = nullptr;
    bool inUse = false;
};

Block g_blocks[] = {
    {kMegabyte}, {kDefaultImageBufferSize}, {kDefaultImageBufferSize}, {kDefaultImageBufferSize}};

void* TakeZeroed(Block& block)
{
    block.inUse = true;
    if (block.memory == nullptr)
        block.memory =
            mmap(nullptr, block.size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    else if (block.size == kMegabyte)
        std::memset(block.memory, 0, block.size);
    else
        madvise(block.memory, block.size, MADV_DONTNEED);
    return block.memory;
}

} // namespace

extern "C" {

void* __real_calloc(size_t count, size_t size);
void __real_free(void* memory);

void* __wrap_calloc(size_t count, size_t size)
{
    for (Block& block : g_blocks)
        if (!block.inUse && count == block.size && size == 1)
            return TakeZeroed(block);
    return __real_calloc(count, size);
}

void __wrap_free(void* memory)
{
    for (Block& block : g_blocks)
        if (block.inUse && block.memory == memory) {
            block.inUse = false;
            return;
        }
    __real_free(memory);
}

} // extern "C"
