#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// Loudness as ITU-R BS.1770-4 measures it: each channel K-weighted (a high
// shelf for the head, then a high-pass), mean squares over 400 ms blocks
// stepped by 100 ms, and the integrated loudness over the blocks that pass the
// absolute gate (-70 LUFS) and the relative one (10 LU below the gated mean).
namespace klavortest
{
struct Biquad
{
    double b0, b1, b2, a1, a2;
};

struct KWeighting
{
    Biquad shelf, highPass;
};

// The two stages from their analog prototypes, so that any rate gets the
// curve the standard tabulates at 48 kHz.
inline KWeighting kWeighting (double fs)
{
    constexpr double pi = 3.14159265358979323846;
    KWeighting k{};
    {
        constexpr double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
        const double t = std::tan (pi * f0 / fs);
        const double vh = std::pow (10.0, gainDb / 20.0);
        const double vb = std::pow (vh, 0.4996667741545416);
        const double a0 = 1.0 + t / q + t * t;
        k.shelf = { (vh + vb * t / q + t * t) / a0, 2.0 * (t * t - vh) / a0, (vh - vb * t / q + t * t) / a0,
                    2.0 * (t * t - 1.0) / a0, (1.0 - t / q + t * t) / a0 };
    }
    {
        constexpr double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double t = std::tan (pi * f0 / fs);
        const double a0 = 1.0 + t / q + t * t;
        k.highPass = { 1.0, -2.0, 1.0, 2.0 * (t * t - 1.0) / a0, (1.0 - t / q + t * t) / a0 };
    }
    return k;
}

// The channel K-weighted and squared, sample by sample.
inline std::vector<double> kWeightedSquares (const std::vector<float>& x, double fs)
{
    const auto k = kWeighting (fs);
    std::vector<double> out (x.size());
    double s1 = 0.0, s2 = 0.0, h1 = 0.0, h2 = 0.0; // transposed direct form II states

    for (size_t n = 0; n < x.size(); ++n)
    {
        const double in = x[n];
        const double y = k.shelf.b0 * in + s1;
        s1 = k.shelf.b1 * in - k.shelf.a1 * y + s2;
        s2 = k.shelf.b2 * in - k.shelf.a2 * y;
        const double z = k.highPass.b0 * y + h1;
        h1 = k.highPass.b1 * y - k.highPass.a1 * z + h2;
        h2 = k.highPass.b2 * y - k.highPass.a2 * z;
        out[n] = z * z;
    }
    return out;
}

inline double loudnessOf (double meanSquare) { return -0.691 + 10.0 * std::log10 (meanSquare); }

// Integrated loudness in LUFS of equally long channels (left and right weigh
// 1 each); -inf when no block passes the gates.
inline double integratedLoudness (const std::vector<std::vector<float>>& channels, double fs)
{
    const auto length = channels.empty() ? size_t{ 0 } : channels.front().size();
    const auto step = (size_t) std::lround (0.1 * fs);
    const size_t steps = length / step;

    // The summed K-weighted power of each 100 ms step; a block is four steps.
    std::vector<double> stepSums (steps, 0.0);
    for (const auto& channel : channels)
    {
        const auto squares = kWeightedSquares (channel, fs);
        for (size_t i = 0; i < steps; ++i)
            for (size_t n = i * step; n < (i + 1) * step; ++n)
                stepSums[i] += squares[n];
    }

    std::vector<double> blocks;
    for (size_t i = 0; i + 4 <= steps; ++i)
        blocks.push_back ((stepSums[i] + stepSums[i + 1] + stepSums[i + 2] + stepSums[i + 3]) / (double) (4 * step));

    const auto gatedMean = [&blocks] (double gate)
    {
        double sum = 0.0;
        int count = 0;
        for (const double z : blocks)
            if (loudnessOf (z) > gate)
            {
                sum += z;
                ++count;
            }
        return count > 0 ? sum / count : 0.0;
    };

    constexpr double absoluteGate = -70.0;
    const double relativeGate = loudnessOf (gatedMean (absoluteGate)) - 10.0;
    return loudnessOf (gatedMean (std::max (absoluteGate, relativeGate)));
}

inline double samplePeak (const std::vector<std::vector<float>>& channels)
{
    float peak = 0.0f;
    for (const auto& channel : channels)
        for (const float v : channel)
            peak = std::max (peak, std::abs (v));
    return peak;
}

inline double decibels (double gain) { return 20.0 * std::log10 (gain); }
} // namespace klavortest
