/*
 * Checks the analog-modelled filter stages against their own prototypes and against known decibel
 * figures. A capturing subclass records the polynomials that update() passes to the filter base,
 * so one object can give both the analog magnitude at a frequency and the response of the running
 * digital filter. A factory sets rate, then pots, then calls update(), and wraps the result in
 * closures so stages of different types and orders fit in one table. The remaining tests cover
 * muted pots, coefficient changes that glide in at block starts, and silence before the first
 * update().
 */
#include "dsp/OrvoStages.h"
#include "tests/support/Response.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A stage that keeps the prototype its update() hands to the filter base.
template <typename Stage, int Order>
class Captured : public Stage
{
public:
    // Runs inside update() because it overrides the base's virtual. The denominator comes first,
    // and each array holds Order + 1 values, so an order 3 stage copies four and four. The call
    // must still be forwarded, or the filter itself would never receive the coefficients.
    void setAnalogCoefficients (const double* d, const double* n) override
    {
        std::copy (d, d + Order + 1, den.begin());
        std::copy (n, n + Order + 1, num.begin());
        Stage::setAnalogCoefficients (d, n);
    }

    double prototypeDb (double f) const
    {
        return klavortest::toDecibels (klavortest::analogMagnitude (den.data(), num.data(), Order, f));
    }

    // Zero until the first update(), so prototypeDb() has nothing meaningful to evaluate before
    // then.
    std::array<double, Order + 1> den{}, num{};
};

// One stage at given pot positions, built for a rate, behind a uniform face.
struct StageUnderTest
{
    std::string name;
    std::function<double (double)> prototypeDb;
    std::function<double (double)> process;
    // Points into the captured numerator, order + 1 values long; it stays valid while a copy of
    // these closures exists.
    std::function<const double*()> numerator;
    int order;
};

// The three closures share ownership of one stage, which therefore outlives this function. Copying
// a StageUnderTest copies the pointer, not the filter: samples sent through one copy change the
// state seen by the others.
template <typename Stage, int Order>
StageUnderTest make (const std::string& name, float fs, const std::function<void (Stage&)>& setPositions)
{
    auto stage = std::make_shared<Captured<Stage, Order>>();
    stage->setSampleRate (fs);
    setPositions (*stage);
    stage->update();
    return { name, [stage] (double f) { return stage->prototypeDb (f); },
             [stage] (double x)
             {
                 stage->processMonoSample (&x);
                 return x;
             },
             [stage] { return stage->num.data(); }, Order };
}

std::vector<StageUnderTest> allStages (float fs)
{
    return {
        make<OrvoPostFirstTubeStage, 2> ("post first tube", fs, [] (auto&) {}),
        make<OrvoPostSecondTubeStage, 1> ("post second tube", fs, [] (auto&) {}),
        make<OrvoEdgeStage, 3> ("edge 0", fs, [] (auto& s) { s.setPosition (0.0f); }),
        make<OrvoEdgeStage, 3> ("edge 1", fs, [] (auto& s) { s.setPosition (1.0f); }),
        make<OrvoLevelStage, 1> ("level 1", fs, [] (auto& s) { s.setPosition (1.0f); }),
        make<OrvoLevelStage, 1> ("level 0.568", fs, [] (auto& s) { s.setPosition (0.568f); }),
        make<OrvoGainStage, 3> ("gain 1", fs, [] (auto& s) { s.setPosition (1.0f); }),
        make<OrvoGainStage, 3> ("gain 0.5", fs, [] (auto& s) { s.setPosition (0.5f); }),
        make<OrvoToneStackStage, 3> ("tone stack scoop", fs,
                                     [] (auto& s)
                                     {
                                         s.setLow (1.0f);
                                         s.setHigh (0.236f);
                                         s.setLevel (0.42f);
                                     }),
        make<OrvoToneStackStage, 3> ("tone stack mid", fs,
                                     [] (auto& s)
                                     {
                                         s.setLow (0.5f);
                                         s.setHigh (0.5f);
                                         s.setLevel (1.0f);
                                     }),
    };
}

const StageUnderTest& find (const std::vector<StageUnderTest>& stages, const std::string& name)
{
    // The result is dereferenced without a check, so the name must be one listed in allStages().
    // The reference points into the vector, which the caller has to keep alive.
    return *std::find_if (stages.begin(), stages.end(), [&] (const auto& s) { return s.name == name; });
}
} // namespace

// The analog networks' magnitudes that the circuit is known for.
TEST (OrvoStages, PrototypeMagnitudes)
{
    struct Case
    {
        const char* stage;
        double f;
        double db;
    };
    // 3.3M / 5.1M is about 0.647, or roughly -3.8 dB as an amplitude ratio.
    const double dcRatio = klavortest::toDecibels (3300000.0 / 5100000.0);
    const Case cases[] = {
        { "tone stack scoop", 30.0, -27.0 },
        { "tone stack scoop", 1000.0, -45.0 },
        { "tone stack scoop", 10000.0, -35.0 },
        { "edge 1", 1000.0, -0.2 },
        { "edge 0", 1000.0, -11.8 },
        { "edge 0", 10000.0, -27.0 },
        { "gain 1", 1000.0, -8.6 },
        { "gain 0.5", 1000.0, -25.0 },
        { "level 1", 300.0, -8.8 },
        { "level 1", 1000.0, -8.8 },
        { "level 1", 10000.0, -8.8 },
        { "level 0.568", 30.0, -27.0 },
        { "level 0.568", 1000.0, -10.0 },
        { "level 0.568", 10000.0, -10.0 },
        { "post second tube", 0.001, dcRatio },
        { "post second tube", 1.0e6, 0.0 },
    };

    // prototypeDb() takes no sample rate, so the rate given here only serves to build the stages.
    const auto stages = allStages (44100.0f);
    for (const auto& c : cases)
        EXPECT_NEAR (find (stages, c.stage).prototypeDb (c.f), c.db, 0.25) << c.stage << " at " << c.f << " Hz";
}

// Each running stage follows its prototype at the frequency the bilinear
// transform maps it to, at the host rate and at an oversampled rate; at the
// oversampled rate the warping is small enough to meet the prototype itself.
TEST (OrvoStages, RunningResponseMatchesPrototype)
{
    for (const float fs : { 44100.0f, 176400.0f })
    {
        for (const auto& stage : allStages (fs))
        {
            for (const double f : { 30.0, 300.0, 1000.0, 4000.0, 10000.0 })
            {
                // All five frequencies pass through the same filter, so each measurement starts
                // from the state the previous one left behind.
                const double measured = klavortest::toDecibels (klavortest::measureGain (stage.process, f, fs));
                // With the standard bilinear mapping fs/pi * tan(pi * f/fs), 10 kHz lands near
                // 12.1 kHz at 44.1 kHz but near 10.1 kHz at 176.4 kHz. That is why the unwarped
                // comparison below is limited to the higher rate and given a wider tolerance.
                EXPECT_NEAR (measured, stage.prototypeDb (klavortest::warped (f, fs)), 0.02)
                    << stage.name << " at " << f << " Hz, fs " << fs;
                if (fs > 100000.0f)
                {
                    EXPECT_NEAR (measured, stage.prototypeDb (f), 0.3) << stage.name << " at " << f << " Hz";
                }
            }
        }
    }
}

TEST (OrvoStages, LevelZeroSilences)
{
    const std::vector<StageUnderTest> stages = {
        make<OrvoToneStackStage, 3> ("tone stack level 0", 48000.0f,
                                     [] (auto& s)
                                     {
                                         s.setLow (0.7f);
                                         s.setHigh (0.3f);
                                         s.setLevel (0.0f);
                                     }),
        make<OrvoLevelStage, 1> ("level stage 0", 48000.0f, [] (auto& s) { s.setPosition (0.0f); }),
        make<OrvoGainStage, 3> ("gain stage 0", 48000.0f, [] (auto& s) { s.setPosition (0.0f); }),
    };

    for (const auto& stage : stages)
    {
        // Compared exactly, without a tolerance: a pot at zero has to cancel every numerator term,
        // not just make it small.
        for (int k = 0; k <= stage.order; ++k)
            EXPECT_EQ (stage.numerator()[k], 0.0) << stage.name << " N" << k;
        // ASSERT ends the test at the first nonzero sample instead of reporting up to a thousand
        // failures.
        for (int n = 0; n < 1000; ++n)
            ASSERT_EQ (stage.process (std::sin (0.05 * n)), 0.0) << stage.name;
    }
}

// A pot turned without update() changes nothing; after update() the new
// coefficients glide in from the next block start and settle on the new response.
TEST (OrvoStages, PositionsTakeEffectThroughUpdateAndGlide)
{
    constexpr float fs = 48000.0f;
    // Both stages get the same samples in the same order, so their states stay equal and a
    // difference in output can only come from the pot.
    OrvoEdgeStage moved, reference;
    for (auto* s : { &moved, &reference })
    {
        s->setSampleRate (fs);
        s->setPosition (1.0f);
        // This first update() applies at once, as the response test shows by never starting an
        // interpolation. Later ones wait for startCoefficientInterpolation().
        s->update();
    }

    // The offset continues the sine's phase from one run to the next, so no jump in the input
    // disturbs the comparison. A step of 0.13 rad at 48 kHz is about 993 Hz, where the two pot
    // extremes lie some 11.6 dB apart.
    auto run = [] (OrvoEdgeStage& s, int n, int offset)
    {
        std::vector<double> out;
        for (int i = 0; i < n; ++i)
        {
            double x = std::sin (0.13 * (i + offset));
            s.processMonoSample (&x);
            out.push_back (x);
        }
        return out;
    };

    moved.setPosition (0.0f);
    moved.startCoefficientInterpolation();
    reference.startCoefficientInterpolation();
    EXPECT_EQ (run (moved, 500, 0), run (reference, 500, 0)) << "no update, no change";

    moved.update();
    EXPECT_EQ (run (moved, 500, 500), run (reference, 500, 500)) << "waits for the block start";

    moved.startCoefficientInterpolation();
    const auto gliding = run (moved, moved.getRampLength(), 1000);
    const auto before = run (reference, moved.getRampLength(), 1000);
    // The glide starts from the old coefficients: no jump at its first sample.
    EXPECT_LT (std::abs (gliding.front() - before.front()), 1e-3);
    double lateDifference = 0.0;
    // Fifty samples span 6.5 rad, just over one full cycle, so the window includes a peak wherever
    // the glide ends. The ramp must be at least 50 samples long, since the subtraction is
    // unsigned.
    for (size_t i = gliding.size() - 50; i < gliding.size(); ++i)
        lateDifference = std::max (lateDifference, std::abs (gliding[i] - before[i]));
    EXPECT_GT (lateDifference, 0.1) << "the new position is heard by the end of the glide";

    OrvoEdgeStage settled;
    settled.setSampleRate (fs);
    settled.update(); // position 0
    const double f = 1000.0;
    const auto gain = klavortest::measureGain (
        [&] (double x)
        {
            moved.processMonoSample (&x);
            return x;
        },
        f, fs);
    const auto expected = klavortest::measureGain (
        [&] (double x)
        {
            settled.processMonoSample (&x);
            return x;
        },
        f, fs);
    EXPECT_NEAR (klavortest::toDecibels (gain), klavortest::toDecibels (expected), 0.001);
}

TEST (OrvoStages, SilentUntilFirstUpdate)
{
    OrvoPostFirstTubeStage first;
    OrvoPostSecondTubeStage second;
    OrvoEdgeStage edge;
    OrvoLevelStage level;
    OrvoToneStackStage tone;
    OrvoGainStage gain;
    // These are the plain stages with neither a rate nor coefficients set, so the silence has to
    // come from their initial state.
    const std::vector<ModuleBase*> stages = { &first, &second, &edge, &level, &tone, &gain };
    for (auto* s : stages)
    {
        EXPECT_STREQ (s->getName(), "ModuleBase");
        // Different nonzero inputs make sure that both channels are actually overwritten.
        double l = 0.7, r = -0.3;
        s->processStereoSample (&l, &r);
        EXPECT_EQ (l, 0.0);
        EXPECT_EQ (r, 0.0);
    }
}
