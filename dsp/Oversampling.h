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
// fixed transfer function per factor.
//
// The printed direct-form coefficients are factored once, when the library
// loads, into seven second-order sections that run in cascade: as one
// fourteenth-order recursion the 8x set's poles, crowded near z = 1, turned
// rounding into noise only 72 dB below the signal.
class OversamplingFilters
{
public:
    static constexpr int order = 14;
    static constexpr int numTaps = order + 1;
    static constexpr int numSections = order / 2;
    using Block = std::array<double, numTaps>;

    struct CoefficientSet
    {
        Block b; // numerator, symmetric
        Block a; // denominator, a0 = 1
    };

    // The sets for indices 1, 2 and 3 (2x, 4x, 8x).
    static const std::array<CoefficientSet, 3> sets;

    // y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2
    struct Section
    {
        double b0, b1, b2, a1, a2;
    };
    using Cascade = std::array<Section, numSections>;

    // The sets above as cascades, factored once (thread-safe, on first use;
    // the library's load makes that first use).
    static const std::array<Cascade, 3>& cascades();

    // Loads the set of index 1..3; any other index zeroes the coefficients.
    void load (int index);
    void zeroCoefficients();
    void clearHistories();

    forcedinline void upsampleMono (double* sample) { *sample = step<LeftLane> (interp_, *sample); }
    forcedinline void downsampleMono (double* sample) { *sample = step<LeftLane> (decim_, *sample); }
    forcedinline Lanes upsampleStereo (Lanes x) { return step<BothLanes> (interp_, x); }
    forcedinline Lanes downsampleStereo (Lanes x) { return step<BothLanes> (decim_, x); }

    forcedinline void upsampleStereo (double* left, double* right)
    {
        storeLanes (upsampleStereo (Lanes{ *left, *right }), left, right);
    }

    forcedinline void downsampleStereo (double* left, double* right)
    {
        storeLanes (downsampleStereo (Lanes{ *left, *right }), left, right);
    }

    // Interpolation of a zero-stuffed signal in frames of F steps, at phase P
    // of a frame (x is zero unless P is 0): the same results as upsampleStereo
    // and upsampleMono, without the first section's product with the zero input.
    template <int F, int P>
    forcedinline Lanes upsampleStuffedStereo (Lanes x)
    {
        static_assert (P >= 0 && P < F);
        return step<BothLanes, P == 0> (interp_, x);
    }

    template <int F, int P>
    forcedinline double upsampleStuffedMono (double x)
    {
        static_assert (P >= 0 && P < F);
        return step<LeftLane, P == 0> (interp_, x);
    }

    // The same with the factor 2^k (k 1..3) and the phase (below 2^k) known at run time.
    forcedinline Lanes upsampleStuffedStereo (Lanes x, int, int phase)
    {
        return phase == 0 ? step<BothLanes> (interp_, x) : step<BothLanes, false> (interp_, x);
    }

    forcedinline double upsampleStuffedMono (double x, int, int phase)
    {
        return phase == 0 ? step<LeftLane> (interp_, x) : step<LeftLane, false> (interp_, x);
    }

    const Cascade& getSections() const { return sections_; }

private:
    // Direct form I per section; the output history of one section is the
    // input history of the next. Slot s holds the last two values entering
    // section s (slot numSections: the last two outputs), each channel in its lane.
    struct History
    {
        std::array<Lanes, numSections + 1> z1;
        std::array<Lanes, numSections + 1> z2;
    };

    struct SectionLanes
    {
        Lanes b0, b1, b2, a1, a2;
    };

    template <typename Lane, bool withInput = true>
    forcedinline typename Lane::Value step (History& h, typename Lane::Value x) const
    {
        auto v = x;
        for (std::size_t s = 0; s < (std::size_t) numSections; ++s)
        {
            const auto& c = lanes_[s];
            const auto x1 = Lane::get (h.z1[s]), x2 = Lane::get (h.z2[s]);
            const auto y1 = Lane::get (h.z1[s + 1]), y2 = Lane::get (h.z2[s + 1]);
            typename Lane::Value acc;
            if (withInput || s > 0)
                acc = Lane::get (c.b0) * v + Lane::get (c.b1) * x1 + Lane::get (c.b2) * x2;
            else
                acc = Lane::get (c.b1) * x1 + Lane::get (c.b2) * x2;
            acc -= Lane::get (c.a1) * y1 + Lane::get (c.a2) * y2;
            Lane::set (h.z2[s], x1);
            Lane::set (h.z1[s], v);
            v = acc;
        }
        constexpr auto last = (std::size_t) numSections;
        Lane::set (h.z2[last], Lane::get (h.z1[last]));
        Lane::set (h.z1[last], v);
        return v;
    }

    Cascade sections_{};
    // The same, each coefficient in both lanes.
    std::array<SectionLanes, numSections> lanes_{};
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

    // Interpolation of zero-stuffed frames at the active factor, see OversamplingFilters.
    forcedinline Lanes upsampleStuffedStereo (Lanes x, int phase)
    {
        return enabled_ ? filters_.upsampleStuffedStereo (x, activeIndex_, phase) : x;
    }

    forcedinline double upsampleStuffedMono (double x, int phase)
    {
        return enabled_ ? filters_.upsampleStuffedMono (x, activeIndex_, phase) : x;
    }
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
