/*
 * Times the parts of the signal path one at a time: the oversampling filters, the dry path's
 * alignment, the analog-modelled stages, the one-pole filters and the input volume. Every case
 * sets its object up before the loop, then feeds it the same 1024 frames or a constant block.
 * Results go through DoNotOptimize so that the compiler cannot drop the work. Cases that take
 * single frames include the loop around the call in their figure, and those that take blocks
 * include filling the buffers.
 */
#include "dsp/OnePole.h"
#include "dsp/OrvoStages.h"
#include "dsp/Oversampling.h"
#include "dsp/OversamplingAlignment.h"
#include "dsp/SmoothVolume.h"

#include "bench/TestSignal.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using klavorbench::testSignal;

constexpr int blockSize = 1024;
constexpr double hostRate = 48000.0;

// Items are host-rate frames; xRealTime is how many times faster than a
// 48 kHz stream the loop runs.
void countFrames (benchmark::State& state, int64_t framesPerIteration)
{
    state.SetItemsProcessed (state.iterations() * framesPerIteration);
    // A block of 1024 frames lasts 21.3 ms at 48 kHz, so an iteration of 0.1 ms gives about 213.
    state.counters["xRealTime"] =
        benchmark::Counter ((double) (state.iterations() * framesPerIteration) / hostRate, benchmark::Counter::kIsRate);
}

// One interpolation plus one decimation step of a stereo frame, per factor.
void OversamplingStepStereo (benchmark::State& state)
{
    OversamplingBase2 os;
    os.setBaseSampleRate ((float) hostRate);
    os.setOversamplingIndex ((int) state.range (0));
    // The rate and the index are both set before this call and the loading of the filters, which
    // come last so that they work from the final settings.
    os.updateOversampledRate();
    os.loadFilterCoefficients();
    const auto input = testSignal (blockSize);

    for (auto _ : state)
    {
        for (const double x : input)
        {
            double l = x, r = -x;
            os.upsampleStereo (&l, &r);
            os.downsampleStereo (&l, &r);
            benchmark::DoNotOptimize (l);
            benchmark::DoNotOptimize (r);
        }
    }
    // An item here is one step up and down, not a host frame, which takes 2^k steps at index k.
    // That is why countFrames, with its real-time factor, is not used.
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (OversamplingStepStereo)->DenseRange (1, 3);

// The dry path on a stereo host block: 2^k steps of both filters per frame.
void AlignmentBlockStereo (benchmark::State& state)
{
    OversamplingAlignment dry;
    dry.setSampleRate ((float) hostRate);
    dry.setOversamplingIndex ((int) state.range (0));
    dry.update();
    const auto signal = testSignal (blockSize);
    std::vector<float> left (blockSize), right (blockSize);

    for (auto _ : state)
    {
        for (size_t i = 0; i < signal.size(); ++i)
        {
            // The block is refilled on every pass because the call works on these buffers. The
            // conversion to float is inside the timed loop and counts towards the result.
            left[i] = (float) signal[i];
            right[i] = (float) -signal[i];
        }
        dry.processStereo (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    countFrames (state, blockSize);
}
BENCHMARK (AlignmentBlockStereo)->DenseRange (0, 3);

// Puts a stage's pots at a position, and does nothing for a stage that has none. The choice is
// made at compile time, since a stage without setPosition or setLow would not compile if the calls
// were ordinary branches.
template <typename Stage>
void setControls (Stage& stage, float position)
{
    if constexpr (std::is_same_v<Stage, OrvoToneStackStage>)
    {
        // Low and high move in opposite directions: position 0.3 gives 0.3 and 0.7, position 0.6
        // gives 0.6 and 0.4. The level stays put.
        stage.setLow (position);
        stage.setHigh (1.0f - position);
        stage.setLevel (0.7f);
    }
    else if constexpr (
        std::is_same_v<Stage,
                       OrvoEdgeStage> || std::is_same_v<Stage, OrvoLevelStage> || std::is_same_v<Stage, OrvoGainStage>)
    {
        stage.setPosition (position);
    }
}

// One stereo frame through a stage. Pot-controlled stages get a new position
// and a glide start every block, as the chains do while a knob turns.
template <typename Stage>
void StageStereo (benchmark::State& state)
{
    Stage stage;
    stage.setSampleRate ((float) hostRate);
    setControls (stage, 0.3f);
    stage.update();
    const auto input = testSignal (blockSize);
    bool flip = false;

    for (auto _ : state)
    {
        // A stage derived from neither base skips this and keeps the coefficients from the update
        // before the loop.
        if constexpr (std::is_base_of_v<ModSZBase3y, Stage> || std::is_base_of_v<ModSZBase1y, Stage>)
        {
            // The stage starts at 0.3 and flip at false, so the first pass already moves to 0.6.
            // The new position must go through update before the glide starts, or the glide would
            // have no new target.
            setControls (stage, flip ? 0.3f : 0.6f);
            flip = !flip;
            stage.update();
            stage.startCoefficientInterpolation();
        }
        for (const double x : input)
        {
            double l = x, r = -x;
            stage.processStereoSample (&l, &r);
            benchmark::DoNotOptimize (l);
            benchmark::DoNotOptimize (r);
        }
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (StageStereo<OrvoPostFirstTubeStage>);
BENCHMARK (StageStereo<OrvoPostSecondTubeStage>);
BENCHMARK (StageStereo<OrvoEdgeStage>);
BENCHMARK (StageStereo<OrvoLevelStage>);
BENCHMARK (StageStereo<OrvoToneStackStage>);
BENCHMARK (StageStereo<OrvoGainStage>);

void OnePoleStereo (benchmark::State& state)
{
    OnePole lowPass, highPass;
    for (auto* f : { &lowPass, &highPass })
    {
        f->setCutoff (954.0f);
        f->setSampleRate ((float) hostRate);
        f->update();
    }
    const auto input = testSignal (blockSize);

    for (auto _ : state)
    {
        for (const double x : input)
        {
            double l = x, r = -x;
            // The argument is tested for every frame inside the timed loop, so both variants carry
            // the same small extra cost.
            if (state.range (0) == 0)
                lowPass.processStereoSample (&l, &r);
            else
                highPass.processHighPass (&l, &r);
            benchmark::DoNotOptimize (l);
            benchmark::DoNotOptimize (r);
        }
    }
    state.SetLabel (state.range (0) == 0 ? "low-pass" : "high-pass");
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (OnePoleStereo)->Arg (0)->Arg (1);

// Input volume on a stereo block with a ramp always running.
void SmoothVolumeFxStereo (benchmark::State& state)
{
    SmoothVolumeFx volume;
    volume.setSampleRate ((float) hostRate);
    std::vector<float> left (blockSize), right (blockSize);
    bool flip = false;

    for (auto _ : state)
    {
        // Fresh input each block: gains applied again and again would reach denormals.
        std::fill (left.begin(), left.end(), 0.5f);
        std::fill (right.begin(), right.end(), -0.5f);
        // The target alternates between 1.5 and 0.5, so no block is given the same target as the
        // one before it.
        volume.setTargetGain (flip ? 0.5f : 1.5f);
        flip = !flip;
        volume.processStereo (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    countFrames (state, blockSize);
}
BENCHMARK (SmoothVolumeFxStereo);
} // namespace
