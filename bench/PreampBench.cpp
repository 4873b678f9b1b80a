/*
 * Times the whole preamp in blocks of 1024 frames, and the warm-up of one chain by itself. Both
 * cases build and prepare their instance before the loop, so that cost stays out of the figures,
 * and one instance then serves all iterations of a run.
 */
#include "bench/PreparedPreamp.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using klavorbench::preparedPreamp;
constexpr float rate = klavorbench::preampRate;
constexpr int blockSize = klavorbench::preampBlockSize;

// Arguments: chain (0 normal, 1 boost), oversampling index, channels.
// The real-time factor is audio seconds processed per second of CPU.
void PreampBlock (benchmark::State& state)
{
    const int chain = (int) state.range (0);
    const int k = (int) state.range (1);
    const bool stereo = state.range (2) == 2;
    auto preamp = preparedPreamp (chain, k);

    std::vector<float> left (blockSize), right (blockSize);
    double phase = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The phase carries over between blocks: one block advances it by 1024 x 0.02 = 20.48
        // radians, about 3.26 turns, so restarting at zero would put a jump in the sine at every
        // block edge.
        for (int i = 0; i < blockSize; ++i, phase += 0.02)
            left[(size_t) i] = right[(size_t) i] = 0.4f * (float) std::sin (phase);
        state.ResumeTiming();

        if (stereo)
            preamp->processStereo (left.data(), right.data(), blockSize);
        else
            preamp->processMono (left.data(), blockSize);
        benchmark::ClobberMemory();
    }
    // One block is 1024 / 48000 = 21.3 ms of audio, so an iteration of 1 ms reads as about 21.
    state.counters["realtime"] =
        benchmark::Counter ((double) blockSize / rate * (double) state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK (PreampBlock)
    ->ArgNames ({ "boost", "k", "channels" })
    ->ArgsProduct ({ { 0, 1 }, { 0, 1, 2, 3 }, { 1, 2 } })
    ->Unit (benchmark::kMicrosecond);

// One warm-up of a chain at 48 kHz, 8x: 0.35 s of silent frames.
void PreampWarmUp (benchmark::State& state)
{
    auto preamp = preparedPreamp ((int) state.range (0), 3);
    for (auto _ : state)
        preamp->warmUpChain ((int) state.range (0));
}
BENCHMARK (PreampWarmUp)->ArgName ("boost")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
} // namespace
