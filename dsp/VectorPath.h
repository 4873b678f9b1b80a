#pragma once

// The oversampled path runs in one of two builds of the same code: one for
// any x86-64 processor and one for processors with AVX2, where a register
// holds four doubles. The choice is made per block; both give the same
// results to the bit (the same operations on each lane, no fused ones).

// True when the processor has AVX2 (and the build targets x86-64).
bool isVectorPathAvailable();

// The wide build runs when available and not switched off (benchmarks and
// tests compare the two). Any thread.
bool isVectorPathOn();
void setVectorPathAllowed (bool allowed);

// Lambdas inside the block routines: a function built for AVX2 would call a
// lambda built for the baseline instead of inlining it.
#define KLAVOR_INLINE_LAMBDA __attribute__ ((always_inline))

#if defined(__x86_64__) && defined(__GNUC__)
#define KLAVOR_VECTOR_TARGET __attribute__ ((target ("avx2")))
#define KLAVOR_HAS_VECTOR_TARGET 1
#else
#define KLAVOR_VECTOR_TARGET
#define KLAVOR_HAS_VECTOR_TARGET 0
#endif
