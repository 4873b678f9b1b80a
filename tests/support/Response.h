#pragma once

#include <cmath>
#include <complex>
#include <functional>

namespace klavortest
{
constexpr double pi = 3.14159265358979323846;

// Steady-state gain of a running per-sample process at frequency f: a sine is
// run long enough to settle, then its amplitude is read by correlation over a
// whole number of periods.
inline double measureGain (const std::function<double (double)>& process, double f, double fs,
                           double settleSeconds = 0.2)
{
    const auto settle = (int) (settleSeconds * fs);
    const auto periods = std::max (1, (int) std::ceil (0.05 * f));
    const auto length = (int) std::llround (periods * fs / f);
    const double w = 2.0 * pi * f / fs;

    for (int n = 0; n < settle; ++n)
        process (std::sin (w * n));

    std::complex<double> acc;
    for (int n = settle; n < settle + length; ++n)
        acc += process (std::sin (w * n)) * std::polar (1.0, -w * n);

    return 2.0 * std::abs (acc) / length;
}

inline double toDecibels (double gain) { return 20.0 * std::log10 (gain); }

// |N(jw)| / |D(jw)| of an analog prototype in ascending powers of s.
inline double analogMagnitude (const double* denominator, const double* numerator, int order, double f)
{
    const std::complex<double> s (0.0, 2.0 * pi * f);
    std::complex<double> d, n, sk (1.0, 0.0);
    for (int k = 0; k <= order; ++k)
    {
        d += denominator[k] * sk;
        n += numerator[k] * sk;
        sk *= s;
    }
    return std::abs (n / d);
}

// Analog frequency that the bilinear transform (K = 2 fs, no pre-warping) maps f to.
inline double warped (double f, double fs) { return (2.0 * fs) * std::tan (pi * f / fs) / (2.0 * pi); }
} // namespace klavortest
