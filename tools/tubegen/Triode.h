#pragma once

// 12AX7-class triode: Koren's plate-current equation with a smooth grid-current
// law for positive grid-to-cathode voltage. Voltages in volts, currents in amps.
namespace tubegen
{
struct TriodeConstants
{
    // Koren's 12AX7 fit.
    double mu = 100.0;
    double ex = 1.4;
    double kg1 = 1060.0;
    double kp = 600.0;
    double kvb = 300.0;
    // Grid current Ig = gg * (softplus (cg * vgk) / cg)^xi, the grid-diode fit
    // published with the physically-motivated triode model of Dempwolf and Zoelzer.
    double gg = 6.177e-4;
    double xi = 1.314;
    double cg = 9.901;
};

// A current and its partial derivatives.
struct PlateCurrent
{
    double current = 0.0;
    double dVgk = 0.0;
    double dVpk = 0.0;
};

struct GridCurrent
{
    double current = 0.0;
    double dVgk = 0.0;
};

// softplus (z) = log (1 + e^z) and its slope, the logistic function.
struct Softplus
{
    double value = 0.0;
    double slope = 0.0;
};

Softplus softplus (double z);

PlateCurrent plateCurrent (const TriodeConstants& t, double vgk, double vpk);
GridCurrent gridCurrent (const TriodeConstants& t, double vgk);
} // namespace tubegen
