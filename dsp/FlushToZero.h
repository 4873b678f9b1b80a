#pragma once

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// Sets flush-to-zero and denormals-are-zero for its scope and puts the
// previous mode back. The filters carry no denormal guard (it sat on every
// recursion's critical path), so whatever runs them for long, the audio
// thread or a warm-up, keeps their decays out of denormals this way.
class ScopedFlushToZero
{
public:
#if defined(__SSE__)
    ScopedFlushToZero() { _mm_setcsr (previous_ | 0x8040u); }
    ~ScopedFlushToZero() { _mm_setcsr (previous_); }
#else
    ScopedFlushToZero() = default;
#endif
    ScopedFlushToZero (const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator= (const ScopedFlushToZero&) = delete;

private:
#if defined(__SSE__)
    const unsigned previous_ = _mm_getcsr();
#endif
};
