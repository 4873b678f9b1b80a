/*
 * Computes the tube's plate and grid currents together with their exact partial derivatives, which
 * the circuit solvers use for their Newton steps. Both currents pass the grid voltage through
 * softplus, so they fade out smoothly towards cutoff.
 */
#include "Triode.h"

#include <cmath>

namespace tubegen
{
Softplus softplus (double z)
{
    // Written with e^-|z| so that neither branch overflows.
    const double e = std::exp (-std::abs (z));
    Softplus s;
    s.value = z > 0.0 ? z + std::log1p (e) : std::log1p (e);
    s.slope = z >= 0.0 ? 1.0 / (1.0 + e) : e / (1.0 + e);
    return s;
}

PlateCurrent plateCurrent (const TriodeConstants& t, double vgk, double vpk)
{
    PlateCurrent result;
    if (vpk <= 0.0)
        return result;

    const double r = std::sqrt (t.kvb + vpk * vpk);
    const double z = t.kp * (1.0 / t.mu + vgk / r);
    const auto [sp, sig] = softplus (z);
    const double e1 = vpk / t.kp * sp;
    // Far below cutoff softplus underflows to zero; returning zeros here avoids dividing by e1
    // below. The negated test also catches NaN.
    if (!(e1 > 0.0))
        return result;

    result.current = 2.0 * std::pow (e1, t.ex) / t.kg1;
    const double dIdE1 = t.ex * result.current / e1;
    // Chain rule through e1: the kp inside z cancels the one dividing vpk.
    result.dVgk = dIdE1 * vpk * sig / r;
    result.dVpk = dIdE1 * (sp / t.kp - vpk * vpk * vgk * sig / (r * r * r));
    return result;
}

GridCurrent gridCurrent (const TriodeConstants& t, double vgk)
{
    GridCurrent result;
    const double z = t.cg * vgk;
    const auto [sp, sig] = softplus (z);
    if (!(sp > 0.0))
        return result;
    const double v = sp / t.cg;
    result.current = t.gg * std::pow (v, t.xi);
    result.dVgk = t.xi * result.current / v * sig;
    return result;
}
} // namespace tubegen
