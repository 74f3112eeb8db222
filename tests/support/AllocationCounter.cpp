#include "AllocationCounter.h"

#include <cstdlib>

// glibc's own entry points, so the test binary can count every heap allocation:
// JUCE's buffers use malloc directly and operator new ends in malloc too.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
}

namespace
{
    thread_local bool counting = false;
    thread_local std::size_t allocations = 0;
}

#if ! ORVANT_ALLOCATION_COUNTING_DISABLED
namespace
{
    void noteAllocation() noexcept
    {
        if (counting)
            ++allocations;
    }
}

extern "C"
{
    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* memory, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc (memory, size);
    }
}
#endif

AllocationCounter::AllocationCounter() : startCount (allocations), wasCounting (counting)
{
    counting = true;
}

AllocationCounter::~AllocationCounter()
{
    counting = wasCounting;
}

std::size_t AllocationCounter::count() const noexcept
{
    return allocations - startCount;
}

bool AllocationCounter::isAvailable() noexcept
{
    return ! ORVANT_ALLOCATION_COUNTING_DISABLED;
}
