#pragma once

// Counts the allocations made through operator new on the threads that ask
// for it, so a test can show that audio code allocates nothing. The program
// links AllocationCounter.cpp, which replaces the global operator new.
namespace klavortest
{
// Starts or stops counting the calling thread's allocations.
void countAllocationsOnThisThread (bool shouldCount);

// The allocations counted so far, on every thread.
int allocationsCounted();
} // namespace klavortest
