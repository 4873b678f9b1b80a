#include "dsp/OversamplingAlignment.h"

#include <algorithm>
#include <cmath>

OversamplingAlignment::OversamplingAlignment()
{
    OversamplingAlignment::clearState();
    OversamplingAlignment::setDefaults();
}

void OversamplingAlignment::clearState()
{
    filters_.clearHistories();
    pending_ = Lanes{};
    running_ = true;
}

void OversamplingAlignment::setDefaults() { filters_.zeroCoefficients(); }

void OversamplingAlignment::update()
{
    activeIndex_ = limitOversamplingIndex (requestedIndex_.load (std::memory_order_relaxed), sampleRate_);
    filters_.load (activeIndex_);
    settlingLength_ = measureSettlingLength();
}

// From the impulse response of a copy: the tail is bounded by the largest
// sample of its last stretch over (1 - decay), the decay being measured from
// stretch to stretch; the filters' poles lie well inside the unit circle, so
// a few hundred samples at the host rate suffice.
int OversamplingAlignment::measureSettlingLength() const
{
    if (activeIndex_ == 0)
        return 0;

    OversamplingAlignment probe;
    probe.activeIndex_ = activeIndex_;
    probe.filters_ = filters_;
    probe.filters_.clearHistories();

    constexpr int stretch = 32;
    constexpr int longest = 1 << 14;
    double previousPeak = 0.0;
    for (int start = 0; start < longest; start += stretch)
    {
        double peak = 0.0;
        for (int i = 0; i < stretch; ++i)
        {
            double y = start + i == 0 ? 1.0 : 0.0;
            probe.run (
                1, [&y] (int) KLAVOR_INLINE_LAMBDA { return y; },
                [&y] (int, double out) KLAVOR_INLINE_LAMBDA { y = out; });
            peak = std::max (peak, std::abs (y));
        }
        // The tail after this stretch, as a geometric series of stretch peaks.
        if (start > 0 && peak < previousPeak)
        {
            const double ratio = peak / previousPeak;
            if (peak * stretch * (1.0 + ratio / (1.0 - ratio)) < settlingTail)
                return start + stretch;
        }
        previousPeak = std::max (peak, 1.0e-300);
    }
    return longest;
}

void OversamplingAlignment::setOversamplingIndex (int index)
{
    requestedIndex_.store (index < 0 ? 0 : (index > 3 ? 3 : index), std::memory_order_relaxed);
}

// The first of 2^k decimated outputs is kept, as in the chains.
void OversamplingAlignment::processMono (float* samples, int n)
{
    if (isVectorPathOn())
        processMonoWide (samples, n);
    else
        processMonoNarrow (samples, n);
    clearDecayed();
}

void OversamplingAlignment::processStereo (float* left, float* right, int n)
{
    if (isVectorPathOn())
        processStereoWide (left, right, n);
    else
        processStereoNarrow (left, right, n);
    clearDecayed();
}

void OversamplingAlignment::processMonoWide (float* samples, int n)
{
    run (
        n, [samples] (int i) KLAVOR_INLINE_LAMBDA { return (double) samples[i]; },
        [samples] (int i, double y) KLAVOR_INLINE_LAMBDA { samples[i] = (float) y; });
}

void OversamplingAlignment::processMonoNarrow (float* samples, int n)
{
    run (
        n, [samples] (int i) KLAVOR_INLINE_LAMBDA { return (double) samples[i]; },
        [samples] (int i, double y) KLAVOR_INLINE_LAMBDA { samples[i] = (float) y; });
}

void OversamplingAlignment::processStereoWide (float* left, float* right, int n)
{
    run (
        n,
        [left, right] (int i) KLAVOR_INLINE_LAMBDA {
            return Lanes{ (double) left[i], (double) right[i] };
        },
        [left, right] (int i, Lanes y) KLAVOR_INLINE_LAMBDA
        {
            left[i] = (float) y[0];
            right[i] = (float) y[1];
        });
}

void OversamplingAlignment::processStereoNarrow (float* left, float* right, int n)
{
    run (
        n,
        [left, right] (int i) KLAVOR_INLINE_LAMBDA {
            return Lanes{ (double) left[i], (double) right[i] };
        },
        [left, right] (int i, Lanes y) KLAVOR_INLINE_LAMBDA
        {
            left[i] = (float) y[0];
            right[i] = (float) y[1];
        });
}

void OversamplingAlignment::clearDecayed()
{
    filters_.clearDecayedHistories();
    if (std::abs (pending_[0]) < ModuleBase::decayedLevel && std::abs (pending_[1]) < ModuleBase::decayedLevel)
        pending_ = Lanes{};
}
