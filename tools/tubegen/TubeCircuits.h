#pragma once

#include "Triode.h"

#include <cmath>

namespace tubegen
{
// Grounded-cathode stage with a fixed grid bias: the drive voltage reaches the
// grid through the grid stopper, the plate hangs from the supply through the
// plate load. Memoryless.
struct FixedBiasStage
{
    TriodeConstants tube;
    double supply = 0.0;
    double plateLoad = 0.0;
    double gridStopper = 0.0;
    double bias = 0.0;
};

// Plate voltage of a fixed-bias stage driven by x.
double plateVoltage (const FixedBiasStage& stage, double x);

// Self-biased stage: cathode resistor with a bypass capacitor, whose voltage
// is the stage's one state variable.
struct CathodeBiasedStage
{
    TriodeConstants tube;
    double supply = 0.0;
    double plateLoad = 0.0;
    double gridStopper = 0.0;
    double cathodeResistor = 0.0;
    double cathodeCapacitor = 0.0;
};

struct StageStep
{
    double plate = 0.0;   // plate voltage after the step
    double cathode = 0.0; // cathode (capacitor) voltage after the step
};

// One backward-Euler step of a self-biased stage. It keeps the last solution
// as the starting guess of the next step, so a sequence of nearby steps is
// cheap; the result does not depend on the guess beyond rounding, and a given
// sequence of calls always gives the same results.
class StageStepper
{
public:
    explicit StageStepper (const CathodeBiasedStage& stage);

    // x: drive voltage at the new time point; s: cathode voltage at the old one;
    // dt: step in seconds.
    StageStep step (double x, double s, double dt);

private:
    const CathodeBiasedStage& stage_;
    double vgkGuess_ = 0.0;
    double vpkGuess_ = 0.0;
};

// Root of a decreasing function on [lo, hi] that is positive at lo and
// negative at hi: Newton steps kept inside a shrinking bracket, bisection
// where a step would leave it. f (x, value, slope) fills value and slope.
template <typename Function>
double solveDecreasing (Function&& f, double lo, double hi, double guess)
{
    double x = guess > lo && guess < hi ? guess : 0.5 * (lo + hi);
    for (int iteration = 0; iteration < 200; ++iteration)
    {
        double value = 0.0, slope = 0.0;
        f (x, value, slope);
        if (value == 0.0)
            return x;
        if (value > 0.0)
            lo = x;
        else
            hi = x;

        const double tolerance = 1.0e-13 * (1.0 + std::abs (x));
        const double newton = -value / slope;
        if (slope < 0.0 && std::abs (newton) <= tolerance)
            return x + newton;
        double next = x + newton;
        if (!(slope < 0.0) || !(next >= lo && next <= hi))
            next = 0.5 * (lo + hi);
        x = next;
        if (hi - lo <= tolerance)
            return x;
    }
    return x;
}
} // namespace tubegen
