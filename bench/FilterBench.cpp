/*
 * Times two filters sample by sample over a test signal of 1024 values made before the loop. The
 * first is given new coefficients and a glide on every pass, so its figure includes that set-up.
 * The second keeps one set throughout, so its figure is filtering alone.
 */
#include "dsp/SZBase.h"

#include "bench/TestSignal.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
using klavorbench::testSignal;

// Per-sample cost of a gliding third-order filter on a stereo frame, with a
// glide restarted every block as the stage chains do.
void ModSZBase3yStereo (benchmark::State& state)
{
    const double den[] = { 1.0, 1.0e-3, 3.0e-7, 2.0e-11 };
    const double num[] = { 1.0, 5.0e-4, 1.0e-7, 1.0e-11 };
    const double den2[] = { 1.0, 2.0e-3, 1.0e-6, 5.0e-11 };
    ModSZBase3y filter;
    filter.setSampleRate (48000.0f);
    filter.setAnalogCoefficients (den, num);
    const auto input = testSignal (1024);
    bool flip = false;

    for (auto _ : state)
    {
        // The two denominators take turns so that every glide has a distance to cover. The filter
        // was set up with den, so the first pass, with flip false, moves to den2 and the next one
        // back.
        filter.setAnalogCoefficients (flip ? den : den2, num);
        flip = !flip;
        filter.startCoefficientInterpolation();
        for (const double x : input)
        {
            double l = x, r = -x;
            filter.processStereoSample (&l, &r);
            benchmark::DoNotOptimize (l);
            benchmark::DoNotOptimize (r);
        }
    }
    state.SetItemsProcessed (state.iterations() * (int64_t) input.size());
}
BENCHMARK (ModSZBase3yStereo);

void SZBase2sMono (benchmark::State& state)
{
    const double den[] = { 1.0, 0.003514, 0.0000017028 };
    const double num[] = { 0.0, 0.0015, 0.000000726 };
    SZBase2s filter;
    filter.setAnalogCoefficients (den, num);
    const auto input = testSignal (1024);

    for (auto _ : state)
    {
        for (const double x : input)
        {
            // The filter works through a pointer, so it gets a copy and the input stays the same
            // for the next pass.
            double y = x;
            filter.processMonoSample (&y);
            benchmark::DoNotOptimize (y);
        }
    }
    state.SetItemsProcessed (state.iterations() * (int64_t) input.size());
}
BENCHMARK (SZBase2sMono);
} // namespace
