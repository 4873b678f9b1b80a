#pragma once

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

    void upsampleMono (double* sample) { *sample = step (history_[interpLeftIn], history_[interpLeftOut], *sample); }
    void downsampleMono (double* sample) { *sample = step (history_[decimLeftIn], history_[decimLeftOut], *sample); }

    void upsampleStereo (double* left, double* right)
    {
        *left = step (history_[interpLeftIn], history_[interpLeftOut], *left);
        *right = step (history_[interpRightIn], history_[interpRightOut], *right);
    }

    void downsampleStereo (double* left, double* right)
    {
        *left = step (history_[decimLeftIn], history_[decimLeftOut], *left);
        *right = step (history_[decimRightIn], history_[decimRightOut], *right);
    }

    const Block& getNumerator() const { return b_; }
    const Block& getDenominator() const { return a_; }

private:
    enum HistoryIndex
    {
        interpLeftIn,
        interpLeftOut,
        decimLeftIn,
        decimLeftOut,
        interpRightIn,
        interpRightOut,
        decimRightIn,
        decimRightOut,
        numHistories
    };

    static constexpr double denormalGuard = 1.0e-20;

    // Inputs: [1..14] the last inputs, newest first, [0] a copy of the newest.
    // Outputs: [1..14] the last outputs, newest first, [0] scratch.
    double step (Block& in, Block& out, double x) const
    {
        // The numerator is symmetric: fold the taps pairwise.
        double s = (x + in[14]) * b_[0];
        for (int i = 1; i < 7; ++i)
            s += (in[(std::size_t) i] + in[(std::size_t) (order - i)]) * b_[(std::size_t) i];
        s += in[7] * b_[7];
        for (int i = 1; i <= order; ++i)
            s -= a_[(std::size_t) i] * out[(std::size_t) i];

        const double t = s + denormalGuard;
        out[0] = t;
        const double y = t - denormalGuard;

        for (int i = order; i > 1; --i)
        {
            in[(std::size_t) i] = in[(std::size_t) i - 1];
            out[(std::size_t) i] = out[(std::size_t) i - 1];
        }
        in[1] = x;
        in[0] = x;
        out[1] = y;
        return y;
    }

    Block b_{};
    Block a_{};
    std::array<Block, numHistories> history_{};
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

    void upsampleMono (double* sample)
    {
        if (enabled_)
            filters_.upsampleMono (sample);
    }

    void downsampleMono (double* sample)
    {
        if (enabled_)
            filters_.downsampleMono (sample);
    }

    void upsampleStereo (double* left, double* right)
    {
        if (enabled_)
            filters_.upsampleStereo (left, right);
    }

    void downsampleStereo (double* left, double* right)
    {
        if (enabled_)
            filters_.downsampleStereo (left, right);
    }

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
