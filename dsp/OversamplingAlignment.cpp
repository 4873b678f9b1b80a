#include "dsp/OversamplingAlignment.h"

OversamplingAlignment::OversamplingAlignment()
{
    OversamplingAlignment::clearState();
    OversamplingAlignment::setDefaults();
}

void OversamplingAlignment::clearState() { filters_.clearHistories(); }

void OversamplingAlignment::setDefaults() { filters_.zeroCoefficients(); }

void OversamplingAlignment::update()
{
    activeIndex_ = limitOversamplingIndex (requestedIndex_.load (std::memory_order_relaxed), sampleRate_);
    filters_.load (activeIndex_);
}

void OversamplingAlignment::setOversamplingIndex (int index)
{
    requestedIndex_.store (index < 0 ? 0 : (index > 3 ? 3 : index), std::memory_order_relaxed);
}

// The first of 2^k decimated outputs is kept, as in the chains.
void OversamplingAlignment::processMono (float* samples, int n)
{
    run (
        n, [samples] (int i) { return (double) samples[i]; }, [samples] (int i, double y) { samples[i] = (float) y; });
}

void OversamplingAlignment::processStereo (float* left, float* right, int n)
{
    run (
        n,
        [left, right] (int i) {
            return Lanes{ (double) left[i], (double) right[i] };
        },
        [left, right] (int i, Lanes y)
        {
            left[i] = (float) y[0];
            right[i] = (float) y[1];
        });
}
