/*
 * Replaces the plain global new and delete with malloc and free; new adds to a total shared by the
 * threads while the calling thread's own flag is set.
 */
#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// The replacements pair malloc with free; GCC cannot see that.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace
{
thread_local bool counting = false;
// Never reset, so compare two readings: 5 before and 8 after means 3.
std::atomic<int> allocations{ 0 };
} // namespace

namespace klavortest
{
void startCountingAllocations() { counting = true; }
void stopCountingAllocations() { counting = false; }
int countedAllocations() { return allocations.load(); }
} // namespace klavortest

void* operator new (std::size_t size)
{
    if (counting)
        allocations.fetch_add (1, std::memory_order_relaxed);
    // malloc (0) may return null, which would end in bad_alloc here, so zero bytes become one.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Counted once, in the operator it forwards to.
void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
