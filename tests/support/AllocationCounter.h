#pragma once

// Counts the heap allocations a thread makes while it says so. Link
// AllocationCounter.cpp into the test program: it replaces the global
// operator new for the whole program.
namespace klavortest
{
// Counts the calling thread's allocations from now until stopCountingAllocations.
void startCountingAllocations();
void stopCountingAllocations();

// All allocations counted so far, by every thread that counted.
int countedAllocations();
} // namespace klavortest
