// The allocation-counting test program's global operator new and delete:
// malloc and free, with a count of this thread's allocations while a
// CAllocationCounter lives. Every form that a program's own code calls is
// replaced (plain, array, sized and no-throw), so that each allocation and
// its release meet the same pair; the aligned forms stay the library's, a
// pair of their own. The pair hides a block released by the wrong form
// (new[] then delete) from the sanitizer: the program holds the tests that
// count and nothing else.
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local u64* t_Counting = nullptr;

void* CountedAllocate(std::size_t size) noexcept
{
    if (t_Counting != nullptr)
        ++*t_Counting;
    return std::malloc(size != 0 ? size : 1);
}

void* CountedAllocateOrThrow(std::size_t size)
{
    if (void* block = CountedAllocate(size))
        return block;
    throw std::bad_alloc();
}
} // namespace

CAllocationCounter::CAllocationCounter() : m_Outer(t_Counting)
{
    t_Counting = &m_Count;
}

CAllocationCounter::~CAllocationCounter()
{
    t_Counting = m_Outer;
}

void* operator new(std::size_t size)
{
    return CountedAllocateOrThrow(size);
}

void* operator new[](std::size_t size)
{
    return CountedAllocateOrThrow(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return CountedAllocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return CountedAllocate(size);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
