#include "TubeCircuits.h"

#include <algorithm>
#include <cmath>

namespace tubegen
{
namespace
{
// Plate-to-cathode voltage where the plate load meets the plate current.
double solvePlate (const TriodeConstants& tube, double headroom, double plateLoad, double vgk, double guess)
{
    // Without headroom the tube cannot conduct.
    if (headroom <= 0.0)
        return headroom;
    return solveDecreasing (
        [&] (double vpk, double& value, double& slope)
        {
            const auto ip = plateCurrent (tube, vgk, vpk);
            value = (headroom - vpk) / plateLoad - ip.current;
            slope = -1.0 / plateLoad - ip.dVpk;
        },
        0.0, headroom, guess);
}
} // namespace

double plateVoltage (const FixedBiasStage& stage, double x)
{
    const double drive = x + stage.bias;
    const double vgk = solveDecreasing (
        [&] (double v, double& value, double& slope)
        {
            const auto ig = gridCurrent (stage.tube, v);
            value = (drive - v) / stage.gridStopper - ig.current;
            slope = -1.0 / stage.gridStopper - ig.dVgk;
        },
        std::min (drive, 0.0) - 1.0, drive, drive);
    return solvePlate (stage.tube, stage.supply, stage.plateLoad, vgk, 0.5 * stage.supply);
}

StageStepper::StageStepper (const CathodeBiasedStage& stage)
    : stage_ (stage)
    , vpkGuess_ (0.5 * stage.supply)
{
}

StageStep StageStepper::step (double x, double s, double dt)
{
    const auto& c = stage_;
    const double capacitance = c.cathodeCapacitor / dt;
    const double admittance = capacitance + 1.0 / c.cathodeResistor;
    double vk = 0.0, vpk = vpkGuess_;

    // The grid-to-cathode voltage fixes the grid current and, through the grid
    // stopper, the cathode voltage; the cathode node's current balance is then
    // a decreasing function of it.
    const auto balance = [&] (double vgk, double& value, double& slope)
    {
        const auto ig = gridCurrent (c.tube, vgk);
        vk = x - vgk - c.gridStopper * ig.current;
        const double dVk = -1.0 - c.gridStopper * ig.dVgk;

        vpk = solvePlate (c.tube, c.supply - vk, c.plateLoad, vgk, vpk);
        const auto ip = plateCurrent (c.tube, vgk, vpk);
        // Implicit derivative of the plate solution along vgk.
        const double dPdVgk = -dVk / c.plateLoad - ip.dVgk;
        const double dPdVpk = -1.0 / c.plateLoad - ip.dVpk;
        const double dVpk = -dPdVgk / dPdVpk;

        value = admittance * vk - capacitance * s - ip.current - ig.current;
        slope = admittance * dVk - ig.dVgk - ip.dVgk - ip.dVpk * dVpk;
    };

    // Bracket: at lo the cathode sits a volt above both the old state and
    // ground with the tube cut off (net current into the capacitor), at hi a
    // volt below both (net current out of it).
    const double lo = std::min (x - std::max (s, 0.0) - 1.0, -10.0);
    const double hi = x - std::min (s, 0.0) + 1.0;
    const double vgk = solveDecreasing (balance, lo, hi, vgkGuess_);

    double value = 0.0, slope = 0.0;
    balance (vgk, value, slope);
    vgkGuess_ = vgk;
    vpkGuess_ = vpk;
    // Cut off, vpk is the whole headroom: the sum would round past the supply.
    return { std::min (vk + vpk, c.supply), vk };
}
} // namespace tubegen
