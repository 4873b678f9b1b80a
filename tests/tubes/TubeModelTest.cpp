/*
 * Checks the tube stage solver, the plate curves, the grid compression and the grid generator
 * against properties they must have rather than against stored numbers. The solver tests feed each
 * step's cathode voltage back as the next state, or put one step's result into the circuit
 * equations. The compression test builds its own grids, so it does not depend on the circuit
 * model.
 */
#include "tools/tubegen/Compression.h"
#include "tools/tubegen/TubeDesign.h"
#include "tools/tubegen/TubeGrids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace tubegen;

namespace
{
// Kirchhoff's laws at the grid, plate and cathode after one step, with the
// grid-to-cathode voltage recovered from the grid loop.
struct Residuals
{
    // Currents in amps left over at each node; both are zero when the step solves the circuit
    // exactly.
    double plate, cathode;
};

Residuals stepResiduals (const CathodeBiasedStage& c, double x, double s, double dt, const StageStep& r)
{
    // The step does not return the grid voltage, so it is solved again here: the current through
    // the grid stopper must equal the grid current. The slope is the derivative of value with
    // respect to v.
    const double vgk = solveDecreasing (
        [&] (double v, double& value, double& slope)
        {
            const auto ig = gridCurrent (c.tube, v);
            value = (x - r.cathode - v) / c.gridStopper - ig.current;
            slope = -1.0 / c.gridStopper - ig.dVgk;
        },
        std::min (x - r.cathode, 0.0) - 1.0, x - r.cathode, 0.0);
    const double ig = gridCurrent (c.tube, vgk).current;
    const double ip = plateCurrent (c.tube, vgk, r.plate - r.cathode).current;
    // The load's current must equal the plate current. At the cathode, plate and grid current
    // together feed the resistor and the capacitor, whose current is C times the voltage change
    // over dt. All the other currents are taken at the new voltages, which makes this a backward
    // Euler step.
    return { (c.supply - r.plate) / c.plateLoad - ip,
             c.cathodeCapacitor * (r.cathode - s) / dt - (ip + ig - r.cathode / c.cathodeResistor) };
}
} // namespace

TEST (TubeModel, StepSatisfiesTheCircuitEquationsAcrossTheGrid)
{
    const auto design = calibratedDesign();
    // Input voltage, previous cathode voltage and sample rate. Some states, such as -5 V and 50 V,
    // are far from rest, so the solver has to cope with abrupt starts too.
    const struct
    {
        const CathodeBiasedStage* stage;
        double x, s, rate;
    } cases[] = {
        { &design.stage1, -60.0, 1.0, 44100.0 },  { &design.stage1, 60.0, 0.3, 44100.0 },
        { &design.stage1, 0.0, 0.0, 384000.0 },   { &design.stage1, 0.7, 0.65, 96000.0 },
        { &design.stage2, -160.0, 3.6, 44100.0 }, { &design.stage2, 160.0, 0.6, 44100.0 },
        { &design.stage2, 160.0, 3.6, 384000.0 }, { &design.stage2, 2.0, -5.0, 48000.0 },
        { &design.stage2, -1.0, 50.0, 176400.0 }, { &design.stage2, 1.0e-3, 2.1, 352800.0 },
    };
    for (const auto& c : cases)
    {
        StageStepper stepper (*c.stage);
        const double dt = 1.0 / c.rate;
        const auto r = stepper.step (c.x, c.s, dt);
        const auto e = stepResiduals (*c.stage, c.x, c.s, dt, r);
        // Currents in amps: a nanoamp is far below anything audible.
        EXPECT_LT (std::abs (e.plate), 1.0e-9) << c.x << ", " << c.s;
        EXPECT_LT (std::abs (e.cathode), 1.0e-9) << c.x << ", " << c.s;
        EXPECT_GT (r.plate, r.cathode);
        EXPECT_LE (r.plate, c.stage->supply);
    }
}

TEST (TubeModel, RestingPointIsTheSameAtEveryRate)
{
    const auto design = calibratedDesign();
    for (const auto* stage : { &design.stage1, &design.stage2 })
    {
        double resting[2]{};
        const double rates[] = { 44100.0, 384000.0 };
        // At rest the cathode voltage no longer changes, so the capacitor's term vanishes and dt
        // with it; the rate can then only affect how the stage gets there. Both runs cover one
        // second of silence, 44100 and 384000 steps.
        for (int n = 0; n < 2; ++n)
        {
            StageStepper stepper (*stage);
            double s = 0.0;
            for (int k = 0; k < (int) rates[n]; ++k)
                s = stepper.step (0.0, s, 1.0 / rates[n]).cathode;
            resting[n] = s;
            // A fixed point: the capacitor carries no current.
            EXPECT_NEAR (stepper.step (0.0, s, 1.0 / rates[n]).cathode, s, 1.0e-12);
        }
        EXPECT_NEAR (resting[0], resting[1], 1.0e-9);
    }
    // Inside the tables' state ranges.
    StageStepper first (design.stage1);
    double s = 0.0;
    for (int k = 0; k < 44100; ++k)
        s = first.step (0.0, s, 1.0 / 44100.0).cathode;
    EXPECT_GT (s, TubeTableLayout::stage1.stateMin);
    EXPECT_LT (s, TubeTableLayout::stage1.stateMax);
}

TEST (TubeModel, CurvesAreCutOffAtTheNegativeEnd)
{
    const auto design = calibratedDesign();
    for (const auto* curve : { &design.curveA, &design.curveB })
    {
        // With the tube cut off no current flows through the load, so no voltage drops across it
        // and the plate sits at the supply.
        EXPECT_NEAR (plateVoltage (*curve, -40.0), curve->supply, 1.0e-9);
        double last = curve->supply;
        for (double x = -40.0; x <= 40.0; x += 0.25)
        {
            const double v = plateVoltage (*curve, x);
            // The plate voltage may only fall or stay level as the input rises; the tolerance
            // allows for rounding.
            EXPECT_LE (v, last + 1.0e-12) << x;
            last = v;
        }
    }
}

TEST (TubeCompression, RankTwoGridsComeBackExactly)
{
    // Grids made of a common part and a part proportional to the step, as a
    // stage's grids nearly are.
    std::mt19937 random (3);
    std::uniform_real_distribution<double> uniform (-50.0, 50.0);
    const size_t n = 4000;
    std::vector<double> common (n), perStep (n);
    for (size_t k = 0; k < n; ++k)
    {
        common[k] = 100.0 + uniform (random);
        perStep[k] = uniform (random);
    }
    RateGrids grids;
    for (int c = 0; c < 8; ++c)
    {
        // The step relative to one at 44100 Hz: a class at 88200 Hz would get 0.5. Every grid is
        // thus a mix of the same two vectors, which two components can reproduce.
        const double dt = 44100.0 / TubeTableLayout::classRates[c];
        for (size_t k = 0; k < n; ++k)
            grids[(size_t) c].push_back (common[k] + dt * perStep[k]);
    }

    // A component and its weights can both be negated without changing their product, so the
    // caller chooses the sign of the first set.
    for (const double sign : { -1.0, 1.0 })
    {
        const auto t = compress (grids, sign);
        EXPECT_LT (t.maxError, 1.0e-4);
        double norm0 = 0.0, norm1 = 0.0, dot = 0.0;
        for (size_t c = 0; c < 8; ++c)
        {
            // Weights 0 to 7 belong to the first component and 8 to 15 to the second, one per rate
            // class.
            EXPECT_GT (t.weights[c] * sign, 0.0);
            norm0 += t.weights[c] * t.weights[c];
            norm1 += t.weights[c + 8] * t.weights[c + 8];
            dot += t.weights[c] * t.weights[c + 8];
        }
        // Being orthogonal to a set of one sign, the second set must change sign; these two checks
        // pin which end is positive.
        EXPECT_GT (t.weights[8], 0.0f);
        EXPECT_LT (t.weights[15], 0.0f);
        EXPECT_NEAR (norm0, 1.0, 1.0e-6);
        EXPECT_NEAR (norm1, 1.0, 1.0e-6);
        EXPECT_NEAR (dot, 0.0, 1.0e-6);
    }
}

TEST (TubeGrids, SameOnAnyNumberOfThreads)
{
    const auto design = calibratedDesign();
    auto layout = TubeTableLayout::stage2;
    // A small grid of 65 by 9, or 585 points, keeps the test short.
    layout.inputPoints = 65;
    layout.statePoints = 9;
    const auto one = stageGrids (design.stage2, layout, { 0, 5 }, 1);
    const auto three = stageGrids (design.stage2, layout, { 0, 5 }, 3);
    for (const size_t c : { 0u, 5u })
    {
        ASSERT_EQ (one.output[c].size(), 65u * 9u);
        // Compares bits, not values within a tolerance: splitting the work among threads must not
        // alter even the last digit.
        EXPECT_EQ (std::memcmp (one.output[c].data(), three.output[c].data(), one.output[c].size() * 8), 0);
        EXPECT_EQ (std::memcmp (one.state[c].data(), three.state[c].data(), one.state[c].size() * 8), 0);
    }
    // Class 1 was not asked for, so its grid stays empty.
    EXPECT_TRUE (one.output[1].empty());
}
