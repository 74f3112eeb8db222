#pragma once

#include <cstddef>

// Sanitizers replace malloc themselves; counting is off in those builds.
// GCC names them with macros, clang with __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define ORVANT_ALLOCATION_COUNTING_DISABLED 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define ORVANT_ALLOCATION_COUNTING_DISABLED 1
 #endif
#endif

#ifndef ORVANT_ALLOCATION_COUNTING_DISABLED
 #define ORVANT_ALLOCATION_COUNTING_DISABLED 0
#endif

/** Counts heap allocations made by the current thread while a scope is alive.
    The test binary replaces the global operator new to feed it. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    std::size_t count() const noexcept;

    /** False in sanitizer builds, where the counter sees nothing. */
    static bool isAvailable() noexcept;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    std::size_t startCount;
    bool wasCounting;
};
