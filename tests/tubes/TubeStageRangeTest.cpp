#include "dsp/OrvoAllStages.h"
#include "resources/tubes/TubeTableBlock.h"
#include "tools/tubegen/TubeCircuits.h"
#include "tools/tubegen/TubeDesign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
// A hot low-E riff: open low E eighths, power chords on E, G and A, every
// note a bright decaying string, the whole scaled to full scale (1.0).
std::vector<float> lowERiff (double fs, double seconds)
{
    const std::vector<std::vector<double>> pattern = {
        { 82.41 }, { 82.41 }, { 82.41, 123.47 }, { 82.41 }, { 98.0, 146.83 }, { 82.41 }, { 110.0, 164.81 }, { 82.41 },
    };
    const auto total = (size_t) (fs * seconds);
    const auto eighth = (size_t) (fs * 0.18);
    std::vector<double> x (total, 0.0);
    for (size_t start = 0, note = 0; start < total; start += eighth, ++note)
    {
        for (const double f0 : pattern[note % pattern.size()])
        {
            for (size_t n = start; n < std::min (total, start + 2 * eighth); ++n)
            {
                const double t = (double) (n - start) / fs;
                // Cut off at the next note, as a picked string is.
                const double damp = n < start + eighth ? 1.0 : std::exp (-(double) (n - start - eighth) / (0.002 * fs));
                double v = 0.0;
                for (int k = 1; k <= 16 && k * f0 < 0.45 * fs; ++k)
                    v += std::sin (2.0 * 3.14159265358979 * k * f0 * t + 0.4 * k) * std::exp (-t * (1.0 + 0.5 * k)) / k;
                x[n] += v * damp;
            }
        }
    }
    double peak = 0.0;
    for (const double v : x)
        peak = std::max (peak, std::abs (v));
    std::vector<float> out (total);
    for (size_t n = 0; n < total; ++n)
        out[n] = (float) (x[n] / peak);
    return out;
}

template <typename Chain>
std::unique_ptr<Chain> loudestChain (float fs, int oversamplingIndex)
{
    auto chain = std::make_unique<Chain>();
    chain->setTubeTables (tubeTableBlock());
    chain->setSampleRate (fs);
    chain->setEdge (1.0f);
    chain->setGain (1.0f);
    chain->setLow (0.5f);
    chain->setHigh (0.5f);
    chain->setLevel (0.5f);
    if constexpr (std::is_same_v<Chain, OrvoBoostAllStages>)
        chain->setBoostLevel (1.0f);
    chain->setOversamplingIndex (oversamplingIndex);
    chain->prepareChain();
    return chain;
}

// What one tube stage of a chain received, sample by sample at the
// oversampled rate, and the state it held before the riff.
struct StageDrive
{
    std::vector<double> input;
    double startState = 0.0;
    int rateClass = 0;
};

// Runs a second of silence and then the riff through the chain, zero-stuffed
// at the active factor as the block routine runs it, and records what the
// chain's two tube stages receive during the riff.
template <typename Chain>
std::array<StageDrive, 2> driveOfTubeStages (Chain& chain, const std::vector<float>& riff, float fs)
{
    std::array<StageDrive, 2> drives;
    const int steps = 1 << chain.getActiveIndex();
    size_t reader = 0;
    bool recording = false;
    const auto probe = [&] (auto& member, double x)
    {
        if constexpr (std::is_same_v<std::decay_t<decltype (member)>, Tube2TableReaderPCA>)
        {
            auto& d = drives[reader++];
            if (d.input.empty())
            {
                d.startState = member.getLeftState();
                d.rateClass = member.getRateClass();
            }
            if (recording)
                d.input.push_back (x);
        }
    };
    const auto run = [&] (double v)
    {
        for (int s = 0; s < steps; ++s)
        {
            double y = s == 0 ? v * steps : 0.0;
            reader = 0;
            chain.processMonoSampleProbed (&y, probe);
        }
    };
    for (int n = 0; n < (int) fs; ++n)
        run (0.0);
    recording = true;
    for (const float v : riff)
        run ((double) v);
    return drives;
}

struct StageRun
{
    double inputMin = 1e300, inputMax = -1e300;
    double tableStateMin = 1e300, tableStateMax = -1e300;
    double solverStateMin = 1e300, solverStateMax = -1e300;
    double errorPercent = 0.0; // RMS of table minus solver, in % of the solver's AC RMS
};

// The stage's tables and the generator's own solver (the circuit the tables
// were made from, solved at every step), on the same drive from the same state.
StageRun tablesAgainstSolver (const StageDrive& drive, const TubeStageLayout& layout,
                              const tubegen::CathodeBiasedStage& circuit, float fs, int oversamplingIndex)
{
    Tube2TableReaderPCA reader;
    setTubeStage (reader, tubeTableBlock(), layout);
    reader.setSampleRate (fs);
    reader.setOversamplingIndex (oversamplingIndex);
    reader.update();
    EXPECT_EQ (reader.getRateClass(), drive.rateClass);

    tubegen::StageStepper stepper (circuit);
    const double dt = 1.0 / TubeTableLayout::classRates[drive.rateClass];
    double tableState = drive.startState, solverState = drive.startState;
    double error = 0.0, sum = 0.0, sumOfSquares = 0.0;
    StageRun r;
    for (const double x : drive.input)
    {
        r.inputMin = std::min (r.inputMin, x);
        r.inputMax = std::max (r.inputMax, x);
        double y = x;
        reader.lookup (&y, &tableState);
        const auto solved = stepper.step (x, solverState, dt);
        solverState = solved.cathode;
        r.tableStateMin = std::min (r.tableStateMin, tableState);
        r.tableStateMax = std::max (r.tableStateMax, tableState);
        r.solverStateMin = std::min (r.solverStateMin, solverState);
        r.solverStateMax = std::max (r.solverStateMax, solverState);
        error += (y - solved.plate) * (y - solved.plate);
        sum += solved.plate;
        sumOfSquares += solved.plate * solved.plate;
    }
    const auto n = (double) drive.input.size();
    const double variance = sumOfSquares / n - (sum / n) * (sum / n);
    r.errorPercent = 100.0 * std::sqrt (error / n / variance);
    return r;
}

template <typename Chain>
class LoudestChains : public ::testing::Test
{
};
using ChainTypes = ::testing::Types<OrvoAllStages, OrvoBoostAllStages>;
TYPED_TEST_SUITE (LoudestChains, ChainTypes);
} // namespace

// At the highest gain (and boost), a hot low-E riff keeps each tube stage's
// input and cathode inside the ranges its table covers, and the tables
// follow the generator's solver on that riff to within 1 % RMS.
TYPED_TEST (LoudestChains, HotLowERiffStaysInsideTheTubeTables)
{
    const auto design = tubegen::calibratedDesign();
    const tubegen::CathodeBiasedStage* circuits[] = { &design.stage1, &design.stage2 };
    const TubeStageLayout layouts[] = { TubeTableLayout::stage1, TubeTableLayout::stage2 };

    for (const int k : { 0, 3 })
    {
        const float fs = 44100.0f;
        auto chain = loudestChain<TypeParam> (fs, k);
        const auto drives = driveOfTubeStages (*chain, lowERiff (fs, 2.0), fs);
        for (size_t stage = 0; stage < 2; ++stage)
        {
            const auto& layout = layouts[stage];
            SCOPED_TRACE ("index " + std::to_string (k) + ", stage " + std::to_string (stage + 1));
            const auto r = tablesAgainstSolver (drives[stage], layout, *circuits[stage], fs, k);
            std::printf ("%s index %d stage %zu: input %.2f..%.2f V, cathode %.3f..%.3f V (solver %.3f..%.3f V), "
                         "tables off the solver by %.3f %% RMS\n",
                         std::is_same_v<TypeParam, OrvoBoostAllStages> ? "boost" : "normal", k, stage + 1, r.inputMin,
                         r.inputMax, r.tableStateMin, r.tableStateMax, r.solverStateMin, r.solverStateMax,
                         r.errorPercent);
            EXPECT_GT (r.inputMin, (double) layout.inputMin);
            EXPECT_LT (r.inputMax, (double) layout.inputMax);
            EXPECT_GT (r.solverStateMin, (double) layout.stateMin);
            EXPECT_LT (r.solverStateMax, (double) layout.stateMax);
            EXPECT_LT (r.errorPercent, 1.0);
        }
    }
}
