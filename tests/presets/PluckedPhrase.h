#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// A guitar phrase as a pickup gives it, made of Karplus-Strong strings: two
// strummed chords, palm-muted low-E chugs and a single-note line, the same on
// every run and machine (its own random generator, no library distribution).
namespace klavortest
{
struct Pluck
{
    double frequency;
    double start, stop; // seconds; at stop the string is damped by hand
    double amplitude;
    double brightness;   // 0..1: how much of the pick's noise burst stays bright
    double loopGain;     // per period; lower for a palm-muted string
    double pickPosition; // share of the string from the bridge
};

// Park-Miller, so the phrase does not depend on the standard library.
class PhraseNoise
{
public:
    double next()
    {
        state_ = (state_ * 48271u) % 2147483647u;
        return (double) state_ / 1073741823.5 - 1.0;
    }

private:
    std::uint64_t state_ = 20261217u;
};

// One string: the noise burst through a pick-position comb fills the loop;
// the loop averages neighbouring samples, so highs die first, as on a string.
inline void addPluck (std::vector<double>& out, double fs, const Pluck& p, PhraseNoise& noise)
{
    const auto period = std::max<size_t> (2, (size_t) std::lround (fs / p.frequency - 0.5));
    const auto first = (size_t) std::lround (p.start * fs);
    const auto damped = (size_t) std::lround (p.stop * fs);
    const auto last = std::min (out.size(), damped + (size_t) std::lround (0.08 * fs));
    const auto combDelay = std::max<size_t> (1, (size_t) std::lround (p.pickPosition * (double) period));

    std::vector<double> burst (period);
    double smoothed = 0.0;
    for (auto& v : burst)
    {
        smoothed += p.brightness * (noise.next() - smoothed);
        v = smoothed;
    }
    std::vector<double> loop (period);
    for (size_t i = 0; i < period; ++i)
        loop[i] = p.amplitude * (burst[i] - (i >= combDelay ? burst[i - combDelay] : 0.0));

    double previous = loop[period - 1];
    for (size_t n = first, i = 0; n < last; ++n, i = (i + 1) % period)
    {
        const double gain = n < damped ? p.loopGain : 0.85;
        const double current = loop[i];
        out[n] += current;
        loop[i] = gain * 0.5 * (current + previous);
        previous = current;
    }
}

// The phrase (3.5 s) scaled to the given sample peak.
inline std::vector<float> pluckedPhrase (double fs, float peak)
{
    constexpr double e2 = 82.41, a2 = 110.0, b2 = 123.47, e3 = 164.81, a3 = 220.0, gs3 = 207.65, b3 = 246.94,
                     cs4 = 277.18, d4 = 293.66, e4 = 329.63, g4 = 392.0;
    std::vector<Pluck> plucks;

    // A down-strum of E major, a lighter up-strum of A: the strings 8 ms apart.
    const double eMajor[] = { e2, b2, e3, gs3, b3, e4 };
    for (int s = 0; s < 6; ++s)
        plucks.push_back ({ eMajor[s], 0.05 + 0.008 * s, 0.95, 1.0, 0.55, 0.996, 0.13 });
    const double aMajor[] = { e4, cs4, a3, e3, a2 };
    for (int s = 0; s < 5; ++s)
        plucks.push_back ({ aMajor[s], 1.0 + 0.008 * s, 1.55, 0.7, 0.6, 0.996, 0.13 });

    // Palm-muted low E: short and dull.
    for (int i = 0; i < 4; ++i)
        plucks.push_back ({ e2, 1.6 + 0.15 * i, 1.6 + 0.15 * i + 0.12, 1.0, 0.35, 0.93, 0.2 });

    // A single-note line, each note stopping the one before.
    const double line[] = { b3, d4, e4, g4, e4, d4, b3 };
    for (int i = 0; i < 7; ++i)
        plucks.push_back ({ line[i], 2.25 + 0.17 * i, i < 6 ? 2.25 + 0.17 * (i + 1) : 3.4, 0.8, 0.7, 0.997, 0.18 });

    const auto total = (size_t) std::lround (3.5 * fs);
    std::vector<double> x (total, 0.0);
    PhraseNoise noise;
    for (const auto& p : plucks)
        addPluck (x, fs, p, noise);

    // The pickup's coupling: no DC reaches the input.
    double dcIn = 0.0, dcOut = 0.0;
    const double pole = 1.0 - 2.0 * 3.14159265358979 * 10.0 / fs;
    for (auto& v : x)
    {
        const double y = v - dcIn + pole * dcOut;
        dcIn = v;
        dcOut = y;
        v = y;
    }

    double maxAbs = 0.0;
    for (const double v : x)
        maxAbs = std::max (maxAbs, std::abs (v));
    std::vector<float> out (total);
    for (size_t n = 0; n < total; ++n)
        out[n] = (float) (x[n] * peak / maxAbs);
    return out;
}
} // namespace klavortest
