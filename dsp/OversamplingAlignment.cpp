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
    if (activeIndex_ < 1 || activeIndex_ > 3)
        return;

    const int factor = 1 << activeIndex_;
    for (int i = 0; i < n; ++i)
    {
        double y = (double) samples[i] * factor;
        filters_.upsampleMono (&y);
        filters_.downsampleMono (&y);
        samples[i] = (float) y;

        for (int j = 1; j < factor; ++j)
        {
            double zero = 0.0;
            filters_.upsampleMono (&zero);
            filters_.downsampleMono (&zero);
        }
    }
}

void OversamplingAlignment::processStereo (float* left, float* right, int n)
{
    if (activeIndex_ < 1 || activeIndex_ > 3)
        return;

    const int factor = 1 << activeIndex_;
    for (int i = 0; i < n; ++i)
    {
        double l = (double) left[i] * factor;
        double r = (double) right[i] * factor;
        filters_.upsampleStereo (&l, &r);
        filters_.downsampleStereo (&l, &r);
        left[i] = (float) l;
        right[i] = (float) r;

        for (int j = 1; j < factor; ++j)
        {
            double zeroL = 0.0, zeroR = 0.0;
            filters_.upsampleStereo (&zeroL, &zeroR);
            filters_.downsampleStereo (&zeroL, &zeroR);
        }
    }
}
