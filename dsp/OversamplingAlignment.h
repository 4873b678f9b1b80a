#pragma once

#include "dsp/DspBase.h"
#include "dsp/Oversampling.h"

#include <atomic>

// Dry path of the preamp: the same zero-stuffing, interpolation and
// decimation filters as the stage chains with nothing in between, so the dry
// copy gets the wet path's delay and band limit and a dry/wet mix does not
// comb-filter. Passes blocks through untouched at index 0.
class OversamplingAlignment : public FxModuleBase
{
public:
    OversamplingAlignment();

    void clearState() override;
    void setDefaults() override;
    // Takes over the requested index, capped by the sample rate like the
    // chains' index, and loads its filter set.
    void update() override;
    void processStereo (float* left, float* right, int n) override;
    void processMono (float* samples, int n) override;

    // Any thread; takes effect at the next update(). Clamped to 0..3.
    void setOversamplingIndex (int index);
    int getOversamplingIndex() const { return requestedIndex_.load (std::memory_order_relaxed); }
    int getActiveIndex() const { return activeIndex_; }

private:
    std::atomic<int> requestedIndex_{ 0 };
    int activeIndex_ = 0;
    OversamplingFilters filters_;
};
