#pragma once

#include "dsp/DspBase.h"
#include "dsp/Oversampling.h"
#include "dsp/StereoLanes.h"

#include <array>
#include <atomic>

// Dry path of the preamp: the chains' zero-stuffing, interpolation and
// decimation with nothing in between, so the dry copy gets the wet path's
// delay and band limit and a dry/wet mix does not comb-filter. Passes blocks
// through untouched at index 0.
//
// Nothing nonlinear lies between the two filters, so the path runs as its
// equivalent at the host rate: the decimated response of the two cascades,
// exactly a constant plus, for each of their seven pole pairs raised to the
// factor's power, a first- and a second-order (double-pole) term. The terms
// are fitted once in quadruple precision; the path then costs a fraction of
// the oversampled filters and stays within a rounding of their output.
//
// Its owner may stop it while none of its output is heard. A restart clears
// the histories; after settlingLength() samples of input the output equals a
// run that never stopped to far below single precision.
class OversamplingAlignment : public FxModuleBase
{
public:
    OversamplingAlignment();

    void clearState() override;
    void setDefaults() override;
    // Takes over the requested index, capped by the sample rate like the
    // chains' index, and loads its terms.
    void update() override;
    void processStereo (float* left, float* right, int n) override;
    void processMono (float* samples, int n) override;

    // Any thread; takes effect at the next update(). Clamped to 0..3.
    void setOversamplingIndex (int index);
    int getOversamplingIndex() const { return requestedIndex_.load (std::memory_order_relaxed); }
    int getActiveIndex() const { return activeIndex_; }

    // Audio thread. Cleared histories count as running: they stand for a
    // silent past, as a cleared chain's do.
    bool isRunning() const { return running_; }
    void stop() { running_ = false; }
    // Input samples after a restart until the output is right: the impulse
    // response's tail beyond them sums to less than settlingTail.
    int settlingLength() const { return settlingLength_; }
    static constexpr double settlingTail = 1.0e-12;

    static constexpr int numPairs = OversamplingFilters::numSections;

    // One pole pair's terms: w = x / D and u = w / D with
    // D = 1 + d1 z^-1 + d2 z^-2; the pair adds a0 w + a1 w[-1] + b1 u[-1]
    // + b2 u[-2] + b3 u[-3].
    struct Pair
    {
        double d1, d2, a0, a1, b1, b2, b3;
    };

    struct Terms
    {
        double direct; // the constant's weight on the input
        std::array<Pair, numPairs> pairs;
    };

    // The terms for indices 1, 2 and 3, fitted once (thread-safe, on first
    // use; the library's load makes that first use).
    static const std::array<Terms, 3>& terms();

private:
    template <typename Sample>
    struct History
    {
        // w[-1], w[-2], u[-1], u[-2], u[-3] per pair
        std::array<std::array<Sample, 5>, numPairs> z{};
    };

    template <typename Sample>
    forcedinline Sample step (History<Sample>& h, Sample x) const
    {
        Sample out = terms_.direct * x;
        for (int s = 0; s < numPairs; ++s)
        {
            const Pair& p = terms_.pairs[(size_t) s];
            auto& z = h.z[(size_t) s];
            const Sample w = x - p.d1 * z[0] - p.d2 * z[1];
            const Sample u = w - p.d1 * z[2] - p.d2 * z[3];
            out += p.a0 * w + p.a1 * z[0] + p.b1 * z[2] + p.b2 * z[3] + p.b3 * z[4];
            z[1] = z[0];
            z[0] = w;
            z[4] = z[3];
            z[3] = z[2];
            z[2] = u;
        }
        return out;
    }

    int measureSettlingLength() const;

    std::atomic<int> requestedIndex_{ 0 };
    int activeIndex_ = 0;
    int settlingLength_ = 0;
    bool running_ = true;
    Terms terms_{};
    History<Lanes> history_;
};
