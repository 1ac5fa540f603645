// The program's operators new and delete, which take their blocks from the simulated PC's heap.
//
// The forms with an alignment are left to the runtime: they pair with their own deletes.
#include "sim/heap.h"

#include <new>

void* operator new(std::size_t size)
{
    return sim::NewBlock(size);
}

void* operator new[](std::size_t size)
{
    return sim::NewBlock(size);
}

void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept
{
    return sim::NewBlockOrNull(size);
}

void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept
{
    return sim::NewBlockOrNull(size);
}

void operator delete(void* block) noexcept
{
    sim::DeleteBlock(block);
}

void operator delete[](void* block) noexcept
{
    sim::DeleteBlock(block);
}

void operator delete(void* block, std::size_t /*size*/) noexcept
{
    sim::DeleteBlock(block);
}

void operator delete[](void* block, std::size_t /*size*/) noexcept
{
    sim::DeleteBlock(block);
}

void operator delete(void* block, const std::nothrow_t& /*tag*/) noexcept
{
    sim::DeleteBlock(block);
}

void operator delete[](void* block, const std::nothrow_t& /*tag*/) noexcept
{
    sim::DeleteBlock(block);
}
