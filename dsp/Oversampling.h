#pragma once

#include "dsp/DspBase.h"
#include "dsp/StereoLanes.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <type_traits>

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

    forcedinline void upsampleMono (double* sample) { *sample = step<InterpLeft> (*sample); }
    forcedinline void downsampleMono (double* sample) { *sample = step<DecimLeft> (*sample); }
    forcedinline Lanes upsampleStereo (Lanes x) { return step<InterpBoth> (x); }
    forcedinline Lanes downsampleStereo (Lanes x) { return step<DecimBoth> (x); }

    forcedinline void upsampleStereo (double* left, double* right)
    {
        storeLanes (upsampleStereo (Lanes{ *left, *right }), left, right);
    }

    forcedinline void downsampleStereo (double* left, double* right)
    {
        storeLanes (downsampleStereo (Lanes{ *left, *right }), left, right);
    }

    // One step of both filters at once, the interpolation's input and output
    // in lanes 0 and 1, the decimation's in lanes 2 and 3: the same results as
    // upsampleStereo and downsampleStereo, in half the vector operations
    // where a register holds four doubles.
    forcedinline Lanes4 stepBoth (Lanes4 x) { return step<AllLanes> (x); }

    // Interpolation of a zero-stuffed signal in frames of F steps, at phase P
    // of a frame (x is zero unless P is 0): the same results as upsampleStereo
    // and upsampleMono, without the first section's product with the zero input.
    template <int F, int P>
    forcedinline Lanes upsampleStuffedStereo (Lanes x)
    {
        static_assert (P >= 0 && P < F);
        return step<InterpBoth, P == 0> (x);
    }

    template <int F, int P>
    forcedinline double upsampleStuffedMono (double x)
    {
        static_assert (P >= 0 && P < F);
        return step<InterpLeft, P == 0> (x);
    }

    // The same with the factor 2^k (k 1..3) and the phase (below 2^k) known at run time.
    forcedinline Lanes upsampleStuffedStereo (Lanes x, int, int phase)
    {
        return phase == 0 ? step<InterpBoth> (x) : step<InterpBoth, false> (x);
    }

    forcedinline double upsampleStuffedMono (double x, int, int phase)
    {
        return phase == 0 ? step<InterpLeft> (x) : step<InterpLeft, false> (x);
    }

    const Cascade& getSections() const { return sections_; }

private:
    // Direct form I per section; the output history of one section is the
    // input history of the next. Slot s holds the last two values entering
    // section s (slot numSections: the last two outputs). Each slot holds both
    // filters: interpolation left and right in lanes 0 and 1, decimation in
    // lanes 2 and 3.
    struct History
    {
        std::array<Lanes4, numSections + 1> z1;
        std::array<Lanes4, numSections + 1> z2;
    };

    struct SectionLanes
    {
        Lanes4 b0, b1, b2, a1, a2;
    };

    // What a step reads and writes of the four lanes; coefficients come in
    // the step's own width.
    template <int First, int Count>
    struct LanesOf
    {
        using Value = std::conditional_t<Count == 1, double, std::conditional_t<Count == 2, Lanes, Lanes4>>;

        static forcedinline Value get (const Lanes4& q)
        {
            if constexpr (Count == 1)
                return q[First];
            else if constexpr (Count == 2)
                return Lanes{ q[First], q[First + 1] };
            else
                return q;
        }

        static forcedinline void set (Lanes4& q, Value v)
        {
            if constexpr (Count == 1)
                q[First] = v;
            else if constexpr (Count == 2)
            {
                q[First] = v[0];
                q[First + 1] = v[1];
            }
            else
                q = v;
        }

        static forcedinline Value coefficient (const Lanes4& q) { return LanesOf<0, Count>::get (q); }
    };

    using InterpLeft = LanesOf<0, 1>;
    using InterpBoth = LanesOf<0, 2>;
    using DecimLeft = LanesOf<2, 1>;
    using DecimBoth = LanesOf<2, 2>;
    using AllLanes = LanesOf<0, 4>;

    template <typename Lane, bool withInput = true>
    forcedinline typename Lane::Value step (typename Lane::Value x)
    {
        auto& h = history_;
        auto v = x;
        for (std::size_t s = 0; s < (std::size_t) numSections; ++s)
        {
            const auto& c = lanes_[s];
            const auto x1 = Lane::get (h.z1[s]), x2 = Lane::get (h.z2[s]);
            const auto y1 = Lane::get (h.z1[s + 1]), y2 = Lane::get (h.z2[s + 1]);
            // The terms in order of their inputs' age: the section's input v,
            // which the previous section has just produced, comes last, so
            // the sections of one step wait for each other only one multiply
            // and one add each.
            auto acc = Lane::coefficient (c.b1) * x1 + Lane::coefficient (c.b2) * x2 - Lane::coefficient (c.a2) * y2;
            acc -= Lane::coefficient (c.a1) * y1;
            if (withInput || s > 0)
                acc += Lane::coefficient (c.b0) * v;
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
    // The same, each coefficient in all four lanes.
    std::array<SectionLanes, numSections> lanes_{};
    History history_{};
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
    forcedinline Lanes4 stepBothFilters (Lanes4 x) { return enabled_ ? filters_.stepBoth (x) : x; }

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
