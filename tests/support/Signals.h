/*
 * Synthesises a repeatable test signal and measures blocks of samples. The measures take a start
 * index, so a caller can leave out a settling stretch.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace klavortest
{
// A plucked-string phrase: notes of decaying harmonics, scaled to a peak.
inline std::vector<float> guitarPhrase (double fs, double seconds, float peak)
{
    const double notes[] = { 82.41, 110.0, 146.83, 196.0, 246.94, 329.63 };
    const auto total = (size_t) (fs * seconds);
    const auto noteLength = (size_t) (fs * 0.4);
    std::vector<double> x (total, 0.0);

    for (size_t start = 0, note = 0; start < total; start += noteLength, ++note)
    {
        const double f0 = notes[note % 6];
        // Each note rings for two slots, over the start of the next, so samples are summed: at
        // 44100 Hz notes start 17640 samples apart and last up to 35280.
        for (size_t n = start; n < std::min (total, start + 2 * noteLength); ++n)
        {
            const double t = (double) (n - start) / fs;
            double v = 0.0;
            // Harmonics stop below the Nyquist frequency so that none fold back: at 8000 Hz the
            // limit is 3600 Hz, and the 329.63 Hz note keeps ten of twelve.
            for (int k = 1; k <= 12 && k * f0 < 0.45 * fs; ++k)
                v += std::sin (2.0 * 3.14159265358979 * k * f0 * t + 0.3 * k) * std::exp (-t * (2.0 + 0.7 * k)) / k;
            x[n] += v;
        }
    }

    double maxAbs = 0.0;
    for (double v : x)
        maxAbs = std::max (maxAbs, std::abs (v));
    std::vector<float> out (total);
    for (size_t n = 0; n < total; ++n)
        out[n] = (float) (x[n] * peak / maxAbs);
    return out;
}

inline double rms (const std::vector<float>& x, size_t from = 0)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    // The floor of 1 makes an empty range give 0 instead of dividing by zero.
    return std::sqrt (sum / (double) std::max<size_t> (1, x.size() - from));
}

inline double mean (const std::vector<float>& x, size_t from = 0)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += x[i];
    return sum / (double) std::max<size_t> (1, x.size() - from);
}

// Largest step between neighbouring samples in [from, to).
inline float largestStep (const std::vector<float>& x, size_t from, size_t to)
{
    float step = 0.0f;
    // The first step counted reaches back to sample from - 1; index 0 has no predecessor, hence
    // the floor of 1.
    for (size_t i = std::max<size_t> (from, 1); i < std::min (to, x.size()); ++i)
        step = std::max (step, std::abs (x[i] - x[i - 1]));
    return step;
}
} // namespace klavortest
