#include "dsp/TubeTableReaders.h"
#include "resources/tubes/TubeTableBlock.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// A guitar-like test signal at the grid: two partials, peak about `level`.
std::vector<double> drive (double level)
{
    std::vector<double> v (1024);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = level * (0.7 * std::sin (0.031 * (double) i) + 0.3 * std::sin (0.27 * (double) i));
    return v;
}

void setUp (Tube2TableReaderPCA& reader, const TubeStageLayout& layout)
{
    setTubeStage (reader, tubeTableBlock(), layout);
    reader.setSampleRate (48000.0f);
    reader.setOversamplingIndex (2);
    reader.update();
}

// Lookups per second (items) of a transfer curve, one channel.
void Tube1Lookup (benchmark::State& state)
{
    Tube1TableReader reader;
    setTubeCurve (reader, tubeTableBlock(), TubeTableLayout::curveB);
    const auto input = drive (20.0);

    for (auto _ : state)
        for (const double x : input)
        {
            double y = x;
            reader.processMonoSample (&y);
            benchmark::DoNotOptimize (y);
        }
    state.SetItemsProcessed (state.iterations() * (int64_t) input.size());
}
BENCHMARK (Tube1Lookup);

// Lookups per second of a tube stage: output and next state, one channel.
void Tube2LookupMono (benchmark::State& state)
{
    Tube2TableReaderPCA reader;
    setUp (reader, state.range (0) == 1 ? TubeTableLayout::stage1 : TubeTableLayout::stage2);
    const auto input = drive (state.range (0) == 1 ? 1.0 : 30.0);

    for (auto _ : state)
        for (const double x : input)
        {
            double y = x;
            reader.processMonoSample (&y);
            benchmark::DoNotOptimize (y);
        }
    state.SetItemsProcessed (state.iterations() * (int64_t) input.size());
}
BENCHMARK (Tube2LookupMono)->Arg (1)->Arg (2);

// The same on a stereo frame; each frame counts as two lookups.
void Tube2LookupStereo (benchmark::State& state)
{
    Tube2TableReaderPCA reader;
    setUp (reader, TubeTableLayout::stage2);
    const auto input = drive (30.0);

    for (auto _ : state)
        for (const double x : input)
        {
            double l = x, r = -0.5 * x;
            reader.processStereoSample (&l, &r);
            benchmark::DoNotOptimize (l);
            benchmark::DoNotOptimize (r);
        }
    state.SetItemsProcessed (state.iterations() * (int64_t) input.size() * 2);
}
BENCHMARK (Tube2LookupStereo);
} // namespace
