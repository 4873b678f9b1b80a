#pragma once

#include "dsp/StereoLanes.h"

#include <array>
#include <atomic>
#include <cstddef>

// Oversampling index 0..3 (1x, 2x, 4x, 8x) capped by the host rate, so that
// the inner rate stays below about 545 kHz.
int limitOversamplingIndex (int index, float baseSampleRate);

// The fourteenth-order low-pass pair shared by the stage chains and the dry
// path: an interpolation and a decimation filter per channel, both on one
// fixed coefficient set per factor.
class OversamplingFilters
{
public:
    static constexpr int order = 14;
    static constexpr int numTaps = order + 1;
    using Block = std::array<double, numTaps>;

    struct CoefficientSet
    {
        Block b; // numerator, symmetric
        Block a; // denominator, a0 = 1
    };

    // The sets for indices 1, 2 and 3 (2x, 4x, 8x).
    static const std::array<CoefficientSet, 3> sets;

    // Loads the set of index 1..3; any other index zeroes the coefficients.
    void load (int index);
    void zeroCoefficients();
    void clearHistories();

    forcedinline void upsampleMono (double* sample) { *sample = step<LeftLane> (interp_, interp_.leftPos, *sample); }
    forcedinline void downsampleMono (double* sample) { *sample = step<LeftLane> (decim_, decim_.leftPos, *sample); }

    forcedinline Lanes upsampleStereo (Lanes x) { return stepStereo (interp_, x); }
    forcedinline Lanes downsampleStereo (Lanes x) { return stepStereo (decim_, x); }

    forcedinline void upsampleStereo (double* left, double* right)
    {
        storeLanes (upsampleStereo (Lanes{ *left, *right }), left, right);
    }

    forcedinline void downsampleStereo (double* left, double* right)
    {
        storeLanes (downsampleStereo (Lanes{ *left, *right }), left, right);
    }

    const Block& getNumerator() const { return b_; }
    const Block& getDenominator() const { return a_; }

private:
    static constexpr double denormalGuard = 1.0e-20;

    // Inputs and outputs of one filter for both channels. Reading from the
    // channel's position, slot i - 1 holds the value of i steps back; every
    // value is stored twice, order slots apart, so a step reads its taps in
    // one contiguous run and never shifts them. A mono step moves only the
    // left position.
    struct History
    {
        std::array<Lanes, 2 * order> in;
        std::array<Lanes, 2 * order> out;
        int leftPos = 0;
        int rightPos = 0;
    };

    template <typename Lane>
    forcedinline typename Lane::Value step (History& h, int& pos, typename Lane::Value x) const
    {
        const Lanes* in = h.in.data() + pos;
        const Lanes* out = h.out.data() + pos;

        // The numerator is symmetric: fold the taps pairwise.
        const auto b = [this] (int i) { return Lane::get (bLanes_[(std::size_t) i]); };
        const auto a = [this] (int i) { return Lane::get (aLanes_[(std::size_t) i]); };
        auto s = (x + Lane::get (in[order - 1])) * b (0);
        for (int i = 1; i < 7; ++i)
            s += (Lane::get (in[i - 1]) + Lane::get (in[order - i - 1])) * b (i);
        s += Lane::get (in[6]) * b (7);
        for (int i = 1; i <= order; ++i)
            s -= a (i) * Lane::get (out[i - 1]);

        const auto t = s + denormalGuard;
        const auto y = t - denormalGuard;

        pos = pos == 0 ? order - 1 : pos - 1;
        Lane::set (h.in[(std::size_t) pos], x);
        Lane::set (h.in[(std::size_t) pos + order], x);
        Lane::set (h.out[(std::size_t) pos], y);
        Lane::set (h.out[(std::size_t) pos + order], y);
        return y;
    }

    forcedinline Lanes stepStereo (History& h, Lanes x) const
    {
        if (h.rightPos != h.leftPos)
            alignRightLane (h);
        const Lanes y = step<BothLanes> (h, h.leftPos, x);
        h.rightPos = h.leftPos;
        return y;
    }

    // After mono steps the right channel's values sit at another position:
    // moves them to the left channel's, unchanged.
    static void alignRightLane (History& h);

    Block b_{};
    Block a_{};
    // The same, each coefficient in both lanes.
    std::array<Lanes, numTaps> bLanes_{};
    std::array<Lanes, numTaps> aLanes_{};
    History interp_{};
    History decim_{};
};

// Oversampling part of a stage chain: the requested factor, its cap by the
// host rate, the oversampled rate and the filters at head and tail of the chain.
//
// The index may be requested from the parameter thread; the rate, the loaded
// set and the histories change only while the owner keeps the audio thread
// away from the filters.
class OversamplingBase2
{
public:
    OversamplingBase2();
    virtual ~OversamplingBase2() = default;

    virtual void initialise();
    virtual void clearState();
    virtual void resetTransition();
    virtual void setOversamplingIndex (int index);
    virtual void updateOversampledRate();
    virtual void loadFilterCoefficients();

    void setBaseSampleRate (float fs);

    float getBaseSampleRate() const { return baseSampleRate_; }
    float getOversampledRate() const { return oversampledRate_; }
    int getOversamplingIndex() const { return oversamplingIndex_.load (std::memory_order_relaxed); }
    // The index whose filters are loaded: the chain runs 2^k sub-samples per sample.
    int getActiveIndex() const { return activeIndex_; }
    bool isEnabled() const { return enabled_; }

    forcedinline void upsampleMono (double* sample)
    {
        if (enabled_)
            filters_.upsampleMono (sample);
    }

    forcedinline void downsampleMono (double* sample)
    {
        if (enabled_)
            filters_.downsampleMono (sample);
    }

    forcedinline void upsampleStereo (double* left, double* right)
    {
        if (enabled_)
            filters_.upsampleStereo (left, right);
    }

    forcedinline void downsampleStereo (double* left, double* right)
    {
        if (enabled_)
            filters_.downsampleStereo (left, right);
    }

    forcedinline Lanes upsampleStereo (Lanes x) { return enabled_ ? filters_.upsampleStereo (x) : x; }
    forcedinline Lanes downsampleStereo (Lanes x) { return enabled_ ? filters_.downsampleStereo (x) : x; }

    const OversamplingFilters& getFilters() const { return filters_; }

private:
    std::atomic<int> oversamplingIndex_{ 0 };
    int activeIndex_ = 0;
    int rateIndex_ = 0;
    bool enabled_ = false;
    float baseSampleRate_ = 44100.0f;
    float oversampledRate_ = 44100.0f;
    OversamplingFilters filters_;
};
