/*
 * Tests for AVX2 once, at static initialisation; the path is on while that fixed answer and a
 * run-time switch both hold.
 */
#include "dsp/VectorPath.h"

#include <atomic>

namespace
{
bool detect()
{
#if KLAVOR_HAS_VECTOR_TARGET
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
#else
    return false;
#endif
}

const bool available = detect();
// Relaxed access is enough: the flag publishes no other data.
std::atomic<bool> allowed{ true };
} // namespace

bool isVectorPathAvailable() { return available; }

bool isVectorPathOn() { return available && allowed.load (std::memory_order_relaxed); }

void setVectorPathAllowed (bool allow) { allowed.store (allow, std::memory_order_relaxed); }
