#pragma once

#include "dsp/StereoLanes.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <type_traits>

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

    forcedinline void upsampleMono (double* sample)
    {
        *sample = step<LeftLane> (interp_, interp_.leftPos, *sample);
        interp_.leftFull = order;
    }

    forcedinline void downsampleMono (double* sample) { *sample = step<LeftLane> (decim_, decim_.leftPos, *sample); }

    forcedinline Lanes upsampleStereo (Lanes x)
    {
        const Lanes y = stepStereo (interp_, x);
        interp_.leftFull = interp_.rightFull = order;
        return y;
    }

    forcedinline Lanes downsampleStereo (Lanes x) { return stepStereo (decim_, x); }

    forcedinline void upsampleStereo (double* left, double* right)
    {
        storeLanes (upsampleStereo (Lanes{ *left, *right }), left, right);
    }

    forcedinline void downsampleStereo (double* left, double* right)
    {
        storeLanes (downsampleStereo (Lanes{ *left, *right }), left, right);
    }

    // Interpolation of a zero-stuffed signal in whole frames of F steps, at
    // phase P of a frame (x is zero unless P is 0): the same results as
    // upsampleStereo and upsampleMono. Once the taps hold nothing but such
    // frames at this factor, only the inputs P, P + F, ... steps back can be
    // non-zero, and the numerator leaves out the taps that hold zeros.
    template <int F, int P>
    forcedinline Lanes upsampleStuffedStereo (Lanes x)
    {
        auto& h = interp_;
        if (h.rightPos != h.leftPos)
            alignRightLane (h);
        takeStuffedFactor (F);
        Lanes y;
        if (h.leftFull == 0 && h.rightFull == 0)
        {
            y = stuffedStep<BothLanes, F, P> (h, h.leftPos, x);
        }
        else
        {
            y = step<BothLanes> (h, h.leftPos, x);
            h.leftFull -= h.leftFull > 0 ? 1 : 0;
            h.rightFull -= h.rightFull > 0 ? 1 : 0;
        }
        h.rightPos = h.leftPos;
        return y;
    }

    template <int F, int P>
    forcedinline double upsampleStuffedMono (double x)
    {
        auto& h = interp_;
        takeStuffedFactor (F);
        if (h.leftFull == 0)
            return stuffedStep<LeftLane, F, P> (h, h.leftPos, x);
        --h.leftFull;
        return step<LeftLane> (h, h.leftPos, x);
    }

    // The same with the factor 2^k (k 1..3) and the phase (below 2^k) known at run time.
    forcedinline Lanes upsampleStuffedStereo (Lanes x, int k, int phase)
    {
        return byPhase (k, phase, Stuffed<Lanes>{ *this, x });
    }

    forcedinline double upsampleStuffedMono (double x, int k, int phase)
    {
        return byPhase (k, phase, Stuffed<double>{ *this, x });
    }

    const Block& getNumerator() const { return b_; }
    const Block& getDenominator() const { return a_; }

private:
    static constexpr double denormalGuard = 1.0e-20;

    template <int N>
    using Int = std::integral_constant<int, N>;

    template <typename Value>
    struct Stuffed
    {
        OversamplingFilters& filters;
        Value x;

        template <typename F, typename P>
        forcedinline Value operator() (F, P) const
        {
            if constexpr (std::is_same_v<Value, Lanes>)
                return filters.upsampleStuffedStereo<F::value, P::value> (x);
            else
                return filters.upsampleStuffedMono<F::value, P::value> (x);
        }
    };

    // Calls run with the factor and the phase as compile-time constants.
    template <typename Value>
    static forcedinline Value byPhase (int k, int phase, const Stuffed<Value>& run)
    {
        switch ((k << 3) | phase)
        {
            case 8:
                return run (Int<2>(), Int<0>());
            case 9:
                return run (Int<2>(), Int<1>());
            case 16:
                return run (Int<4>(), Int<0>());
            case 17:
                return run (Int<4>(), Int<1>());
            case 18:
                return run (Int<4>(), Int<2>());
            case 19:
                return run (Int<4>(), Int<3>());
            case 24:
                return run (Int<8>(), Int<0>());
            case 25:
                return run (Int<8>(), Int<1>());
            case 26:
                return run (Int<8>(), Int<2>());
            case 27:
                return run (Int<8>(), Int<3>());
            case 28:
                return run (Int<8>(), Int<4>());
            case 29:
                return run (Int<8>(), Int<5>());
            case 30:
                return run (Int<8>(), Int<6>());
            default:
                return run (Int<8>(), Int<7>());
        }
    }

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
        // Interpolation: the steps each channel still takes with the whole
        // numerator, until its taps hold nothing but zero-stuffed frames at
        // stuffedFactor (0 while they hold nothing but zeros).
        int leftFull = 0;
        int rightFull = 0;
        int stuffedFactor = 0;
    };

    // Frames at another factor than the taps hold: their phases do not line up.
    forcedinline void takeStuffedFactor (int factor)
    {
        auto& h = interp_;
        if (h.stuffedFactor == factor)
            return;
        if (h.stuffedFactor != 0)
            h.leftFull = h.rightFull = order;
        h.stuffedFactor = factor;
    }

    template <typename Lane>
    forcedinline typename Lane::Value step (History& h, int& pos, typename Lane::Value x) const
    {
        const Lanes* in = h.in.data() + pos;

        // The numerator is symmetric: fold the taps pairwise.
        const auto b = [this] (int i) { return Lane::get (bLanes_[(std::size_t) i]); };
        auto s = (x + Lane::get (in[order - 1])) * b (0);
        for (int i = 1; i < 7; ++i)
            s += (Lane::get (in[i - 1]) + Lane::get (in[order - i - 1])) * b (i);
        s += Lane::get (in[6]) * b (7);
        return finishStep<Lane> (h, pos, x, s);
    }

    // The step of an interpolation filter fed a zero-stuffed signal at factor
    // F, at phase P of a frame: only the inputs P, P + F, ... steps back (and
    // x itself at P = 0) can be non-zero, so the numerator leaves out the
    // taps that hold zeros. Their terms would add nothing, and the live ones
    // are summed in the same order: the result equals step().
    template <typename Lane, int F, int P>
    forcedinline typename Lane::Value stuffedStep (History& h, int& pos, typename Lane::Value x) const
    {
        const Lanes* in = h.in.data() + pos;
        const auto tap = [in, x] (int i) { return i == 0 ? x : Lane::get (in[i - 1]); };
        const auto term = [this, &tap] (auto pair)
        {
            constexpr int i = decltype (pair)::value;
            const auto b = Lane::get (bLanes_[(std::size_t) i]);
            if constexpr (i == 7)
                return tap (7) * b;
            else if constexpr (isLive (F, P, i) && isLive (F, P, order - i))
                return (tap (i) + tap (order - i)) * b;
            else if constexpr (isLive (F, P, i))
                return tap (i) * b;
            else
                return tap (order - i) * b;
        };

        constexpr int first = firstLivePair (F, P);
        auto s = term (Int<first>());
        addLiveTerms<F, P, first + 1> (s, term);
        return finishStep<Lane> (h, pos, x, s);
    }

    static constexpr bool isLive (int f, int p, int tap) { return tap % f == p; }
    static constexpr bool isLivePair (int f, int p, int i)
    {
        return isLive (f, p, i) || (i < 7 && isLive (f, p, order - i));
    }
    static constexpr int firstLivePair (int f, int p)
    {
        int i = 0;
        while (!isLivePair (f, p, i))
            ++i;
        return i;
    }

    template <int F, int P, int I, typename Value, typename Term>
    static forcedinline void addLiveTerms (Value& s, const Term& term)
    {
        if constexpr (I <= 7)
        {
            if constexpr (isLivePair (F, P, I))
                s += term (Int<I>());
            addLiveTerms<F, P, I + 1> (s, term);
        }
    }

    // The feedback, the denormal guard and the history update, after the numerator s.
    template <typename Lane>
    forcedinline typename Lane::Value finishStep (History& h, int& pos, typename Lane::Value x,
                                                  typename Lane::Value s) const
    {
        const Lanes* out = h.out.data() + pos;
        const auto a = [this] (int i) { return Lane::get (aLanes_[(std::size_t) i]); };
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
