#pragma once

#include "dsp/DspBase.h"
#include "dsp/Oversampling.h"
#include "dsp/VectorPath.h"

#include <atomic>
#include <utility>

// Dry path of the preamp: the same zero-stuffing, interpolation and
// decimation filters as the stage chains with nothing in between, so the dry
// copy gets the wet path's delay and band limit and a dry/wet mix does not
// comb-filter. Passes blocks through untouched at index 0.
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
    // chains' index, and loads its filter set.
    void update() override;
    void processStereo (float* left, float* right, int n) override;
    void processMono (float* samples, int n) override;

    // Any thread; takes effect at the next update(). Clamped to 0..3.
    void setOversamplingIndex (int index);
    int getOversamplingIndex() const { return requestedIndex_.load (std::memory_order_relaxed); }
    int getActiveIndex() const { return activeIndex_; }

    // One step of the oversampled stream, for a chain that runs the
    // alignment in its own loop: x (the input times the factor) at phase 0
    // of a frame, zero at the others; at phase 1 the frame's output comes back.
    template <typename Sample>
    forcedinline Sample stepStream (Sample x)
    {
        return step (x);
    }

    // After a block run through stepStream.
    void clearDecayedHistories() { clearDecayed(); }

    // Audio thread. Cleared histories count as running: they stand for a
    // silent past, as a cleared chain's do.
    bool isRunning() const { return running_; }
    void stop() { running_ = false; }
    // Input samples after a restart until the output is right: the impulse
    // response's tail beyond them sums to less than settlingTail.
    int settlingLength() const { return settlingLength_; }
    static constexpr double settlingTail = 1.0e-12;

private:
    template <typename Read, typename Write>
    forcedinline void run (int n, const Read& read, const Write& write)
    {
        switch (activeIndex_)
        {
            case 1:
                runAt<2> (n, read, write, std::make_integer_sequence<int, 2>());
                break;
            case 2:
                runAt<4> (n, read, write, std::make_integer_sequence<int, 4>());
                break;
            case 3:
                runAt<8> (n, read, write, std::make_integer_sequence<int, 8>());
                break;
            default:
                break;
        }
    }

    // Zero-stuff with gain F, interpolate, decimate; phase 0 gives the output.
    // Both filters run in one step of four lanes, the decimation one step
    // behind: at phase 1 it takes the interpolation's phase-0 output, so
    // each frame's output comes within its own frame.
    template <int F, typename Read, typename Write, int... P>
    forcedinline void runAt (int n, const Read& read, const Write& write, std::integer_sequence<int, P...>)
    {
        static_assert (F >= 2);
        for (int i = 0; i < n; ++i)
        {
            const auto x = read (i) * (double) F;
            ((P == 1 ? write (i, step (P == 0 ? x : decltype (x){})) : (void) step (P == 0 ? x : decltype (x){})), ...);
        }
    }

    forcedinline Lanes step (Lanes x)
    {
        const Lanes4 both = filters_.stepBoth (joinLanes (x, pending_));
        pending_ = lowLanes (both);
        return highLanes (both);
    }

    forcedinline double step (double x)
    {
        const Lanes4 both = filters_.stepBoth (Lanes4{ x, 0.0, pending_[0], 0.0 });
        pending_[0] = both[0];
        return both[2];
    }

    // The block routines, built for any x86-64 processor and for AVX2.
    KLAVOR_VECTOR_TARGET void processMonoWide (float* samples, int n);
    void processMonoNarrow (float* samples, int n);
    KLAVOR_VECTOR_TARGET void processStereoWide (float* left, float* right, int n);
    void processStereoNarrow (float* left, float* right, int n);
    void clearDecayed();

    int measureSettlingLength() const;

    std::atomic<int> requestedIndex_{ 0 };
    int activeIndex_ = 0;
    int settlingLength_ = 0;
    bool running_ = true;
    OversamplingFilters filters_;
    // The interpolation's last output, which the decimation takes next step.
    Lanes pending_{};
};
