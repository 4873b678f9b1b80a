#include "dsp/Oversampling.h"
#include "dsp/OversamplingAlignment.h"
#include "tests/support/Response.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace
{
void prepare (OversamplingBase2& os, int index, float fs = 44100.0f)
{
    os.setBaseSampleRate (fs);
    os.setOversamplingIndex (index);
    os.updateOversampledRate();
    os.loadFilterCoefficients();
}

// Steady-state gain in dB of one running interpolation filter at index k, at a
// frequency in units of the host's Nyquist frequency. Frequencies with three
// decimals sit exactly on a bin of the correlation window, so the reading
// has no leakage; the transition band is too steep for anything coarser.
double runningGainDb (int index, double hostNyquists)
{
    constexpr int settle = 1 << 15;
    constexpr int window = 128000;
    const auto bin = std::lround (hostNyquists / (double) (1 << index) * window / 2);
    const double w = 2.0 * klavortest::pi * (double) bin / window;

    OversamplingBase2 os;
    prepare (os, index);
    std::complex<double> acc;
    for (int n = 0; n < settle + window; ++n)
    {
        double x = std::sin (w * n);
        os.upsampleMono (&x);
        if (n >= settle)
            acc += x * std::polar (1.0, -w * n);
    }
    return klavortest::toDecibels (2.0 * std::abs (acc) / window);
}

std::vector<float> noise (int n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    std::vector<float> v ((size_t) n);
    for (auto& x : v)
        x = u (rng);
    return v;
}
} // namespace

TEST (OversamplingBase2, RateLimits)
{
    struct Case
    {
        float fs;
        int requested;
        int index;
        float oversampledRate;
    };
    const Case cases[] = {
        { 44100.0f, 0, 0, 44100.0f },   { 44100.0f, 1, 1, 88200.0f },   { 44100.0f, 3, 3, 352800.0f },
        { 48000.0f, 2, 2, 192000.0f },  { 68099.0f, 3, 3, 544792.0f },  { 68100.0f, 3, 2, 272400.0f },
        { 68100.0f, 2, 2, 272400.0f },  { 96000.0f, 3, 2, 384000.0f },  { 136199.0f, 3, 2, 544796.0f },
        { 136200.0f, 3, 1, 272400.0f }, { 136200.0f, 1, 1, 272400.0f }, { 192000.0f, 3, 1, 384000.0f },
        { 192000.0f, 2, 1, 384000.0f }, { 272399.0f, 2, 1, 544798.0f }, { 272400.0f, 3, 0, 272400.0f },
        { 272400.0f, 1, 0, 272400.0f }, { 384000.0f, 3, 0, 384000.0f }, { 384000.0f, 0, 0, 384000.0f },
    };

    for (const auto& c : cases)
    {
        OversamplingBase2 os;
        os.setBaseSampleRate (c.fs);
        os.setOversamplingIndex (c.requested);
        os.updateOversampledRate();
        os.loadFilterCoefficients();
        EXPECT_EQ (os.getOversamplingIndex(), c.index) << c.fs << " " << c.requested;
        EXPECT_EQ (os.getActiveIndex(), c.index) << c.fs << " " << c.requested;
        EXPECT_EQ (os.isEnabled(), c.index != 0);
        EXPECT_EQ (os.getOversampledRate(), c.oversampledRate) << c.fs << " " << c.requested;

        OversamplingAlignment dry;
        dry.setSampleRate (c.fs);
        dry.setOversamplingIndex (c.requested);
        dry.update();
        EXPECT_EQ (dry.getActiveIndex(), c.index) << c.fs << " " << c.requested;
        EXPECT_EQ (dry.getOversamplingIndex(), c.requested) << "the dry path keeps its request";
    }
}

TEST (OversamplingBase2, OutOfRangeRequestsAreClamped)
{
    for (const auto& [requested, expected] : { std::pair{ -1, 0 }, { 4, 3 }, { 30, 3 } })
    {
        OversamplingBase2 os;
        os.setBaseSampleRate (44100.0f);
        os.setOversamplingIndex (requested);
        os.updateOversampledRate();
        os.loadFilterCoefficients();
        EXPECT_EQ (os.getActiveIndex(), expected);
        EXPECT_EQ (os.getOversampledRate(), 44100.0f * (float) (1 << expected));

        OversamplingAlignment dry;
        dry.setOversamplingIndex (requested);
        dry.update();
        EXPECT_EQ (dry.getActiveIndex(), expected);
    }
}

TEST (OversamplingBase2, PassesSamplesThroughUntilLoadedAndAtIndexZero)
{
    const auto input = noise (256, 7);
    for (const bool loadIndexZero : { false, true })
    {
        OversamplingBase2 os;
        os.setBaseSampleRate (44100.0f);
        if (loadIndexZero)
        {
            os.setOversamplingIndex (0);
            os.updateOversampledRate();
            os.loadFilterCoefficients();
        }
        else
        {
            os.setOversamplingIndex (2); // requested but never loaded
        }

        for (const float x : input)
        {
            double a = x, b = x, l = x, r = -x;
            os.upsampleMono (&a);
            os.downsampleMono (&b);
            os.upsampleStereo (&l, &r);
            os.downsampleStereo (&l, &r);
            ASSERT_EQ (a, (double) x);
            ASSERT_EQ (b, (double) x);
            ASSERT_EQ (l, (double) x);
            ASSERT_EQ (r, (double) -x);
        }

        // Nothing was kept: a later load starts from rest like a fresh object.
        OversamplingBase2 fresh;
        for (auto* o : { &os, &fresh })
        {
            o->setBaseSampleRate (44100.0f);
            o->setOversamplingIndex (1);
            o->updateOversampledRate();
            o->loadFilterCoefficients();
        }
        double a = 1.0, b = 1.0;
        os.upsampleMono (&a);
        fresh.upsampleMono (&b);
        EXPECT_EQ (a, b);
    }
}

// A constant input of 1 through the interpolation and decimation filters
// settles at 1. The 8x set's denominator sums to 1.6e-8, so its printed
// digits fix its DC gain only to 1 + 5.8e-6, per filter.
TEST (OversamplingBase2, UnityDcGain)
{
    struct Case
    {
        int index;
        double tolerance;
    };
    const Case cases[] = { { 1, 1e-10 }, { 2, 1e-6 }, { 3, 1.2e-5 } };

    for (const auto& c : cases)
    {
        OversamplingBase2 os;
        prepare (os, c.index, 48000.0f);
        double lo = 2.0, hi = 0.0;
        for (int n = 0; n < 200000; ++n)
        {
            double l = 1.0, r = 1.0;
            os.upsampleStereo (&l, &r);
            os.downsampleStereo (&l, &r);
            ASSERT_EQ (l, r);
            if (n >= 100000)
            {
                lo = std::min (lo, l);
                hi = std::max (hi, l);
            }
        }
        EXPECT_NEAR (lo, 1.0, c.tolerance) << "index " << c.index;
        EXPECT_NEAR (hi, 1.0, c.tolerance) << "index " << c.index;
    }
}

// Frequencies in units of the host's Nyquist frequency.
TEST (OversamplingBase2, MeasuredResponse)
{
    struct Case
    {
        int index;
        double passbandDb;  // deviation up to 0.85
        double stopbandDb;  // from 1.0 to the oversampled Nyquist frequency
        double gainAt090Db; // measured
    };
    const Case cases[] = { { 1, 0.001, -90.0, -0.085 }, { 2, 0.001, -90.0, -0.264 }, { 3, 0.025, -80.0, -0.550 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("index " + std::to_string (c.index));

        double passband = 0.0;
        for (double f = 0.025; f <= 0.85 + 1e-9; f += 0.025)
            passband = std::max (passband, std::abs (runningGainDb (c.index, f)));
        EXPECT_LT (passband, c.passbandDb);

        const double oversampledNyquist = (double) (1 << c.index);
        double stopband = -400.0;
        for (int i = 0; i <= 40; ++i)
            stopband = std::max (stopband, runningGainDb (c.index, 1.0 + i * (oversampledNyquist * 0.99 - 1.0) / 40));
        EXPECT_LT (stopband, c.stopbandDb);

        EXPECT_NEAR (runningGainDb (c.index, 0.90), c.gainAt090Db, 0.01);
        // -3 dB lies between 0.905 and 0.912.
        EXPECT_GT (runningGainDb (c.index, 0.905), -3.0);
        EXPECT_LT (runningGainDb (c.index, 0.912), -3.0);
    }
}

// The transition band ends just below 0.95 of the host's Nyquist frequency:
// a full-scale sine there loses about 60 dB in one filter at 2x.
TEST (OversamplingBase2, SineNearNyquistAt2x)
{
    OversamplingBase2 os;
    prepare (os, 1);
    const double fs = os.getOversampledRate();
    const double gain = klavortest::measureGain (
        [&] (double x)
        {
            os.upsampleMono (&x);
            return x;
        },
        0.95 * 22050.0, fs, 0.5);
    EXPECT_NEAR (klavortest::toDecibels (gain), -58.8, 0.5);
}

TEST (OversamplingBase2, LoadClearsEveryHistory)
{
    OversamplingBase2 os;
    prepare (os, 2);
    for (const float x : noise (500, 3))
    {
        double a = x, b = -x;
        os.upsampleStereo (&a, &b);
        os.downsampleStereo (&a, &b);
    }
    os.loadFilterCoefficients();

    OversamplingBase2 fresh;
    prepare (fresh, 2);
    for (const float x : noise (200, 4))
    {
        double a = x, b = 0.5 * x, c = x, d = 0.5 * x;
        os.upsampleStereo (&a, &b);
        os.downsampleStereo (&a, &b);
        fresh.upsampleStereo (&c, &d);
        fresh.downsampleStereo (&c, &d);
        ASSERT_EQ (a, c);
        ASSERT_EQ (b, d);
    }
}

// Interpolating zero-stuffed frames leaves out the taps that can only hold
// zeros. The results must stay those of the plain interpolation, also right
// after other input, after a factor change without clearing, and with mono
// steps (left channel only) between stereo ones.
TEST (OversamplingFilters, StuffedInterpolationEqualsThePlainOne)
{
    OversamplingFilters plain, stuffed;
    std::mt19937 rng (21);
    std::uniform_real_distribution<double> u (-1.0, 1.0);

    const auto frames = [&] (int k, int count, bool stereo)
    {
        const int factor = 1 << k;
        for (int n = 0; n < count; ++n)
        {
            for (int phase = 0; phase < factor; ++phase)
            {
                const double l = phase == 0 ? u (rng) * factor : 0.0;
                const double r = phase == 0 ? u (rng) * factor : 0.0;
                if (stereo)
                {
                    double pl = l, pr = r;
                    plain.upsampleStereo (&pl, &pr);
                    const Lanes y = stuffed.upsampleStuffedStereo (Lanes{ l, r }, k, phase);
                    ASSERT_EQ (y[0], pl) << "k " << k << " phase " << phase;
                    ASSERT_EQ (y[1], pr) << "k " << k << " phase " << phase;
                }
                else
                {
                    double pm = l;
                    plain.upsampleMono (&pm);
                    ASSERT_EQ (stuffed.upsampleStuffedMono (l, k, phase), pm) << "k " << k << " phase " << phase;
                }
            }
        }
    };
    const auto otherInput = [&] (bool stereo)
    {
        double a = u (rng), b = u (rng), c = a, d = b;
        if (stereo)
        {
            plain.upsampleStereo (&a, &b);
            stuffed.upsampleStereo (&c, &d);
        }
        else
        {
            plain.upsampleMono (&a);
            stuffed.upsampleMono (&c);
        }
        ASSERT_EQ (a, c);
        ASSERT_EQ (b, d);
    };
    const auto load = [&] (int k)
    {
        plain.load (k);
        stuffed.load (k);
    };

    load (3);
    frames (3, 40, true);
    otherInput (true);
    frames (3, 4, true);
    frames (3, 10, false);
    otherInput (true);
    frames (3, 3, false);
    frames (3, 10, true);
    load (2);
    frames (2, 40, true);
    otherInput (false);
    frames (2, 10, true);
    load (1);
    frames (1, 10, false);
    frames (1, 40, true);
    load (3);
    frames (3, 10, true);
}

namespace
{
// The dry path runs at the host rate, the chains' filters at 2^k times it:
// the two round differently, by a few units of the last double bit. After
// the float conversion a sample may then differ by one float step; more,
// or a difference above doubles' rounding on small samples, is a fault.
void expectWithinRounding (const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
{
    ASSERT_EQ (actual.size(), expected.size());
    size_t differing = 0;
    double worst = 0.0;
    for (size_t i = 0; i < actual.size(); ++i)
    {
        const double e = expected[i];
        const double bound = std::abs (e) * 0x1.0p-24 + 1.0e-14;
        worst = std::max (worst, std::abs ((double) actual[i] - e) / bound);
        differing += actual[i] != expected[i] ? 1 : 0;
    }
    EXPECT_LE (worst, 1.0) << what;
    EXPECT_LE (differing, actual.size() / 100) << what << ": only a rare rounding may differ";
}
} // namespace

// The dry path gives the chain's filtering with nothing in between: zero-stuff
// with gain 2^k, interpolate, decimate, keep the first output of 2^k.
TEST (OversamplingAlignment, EqualsTheChainsOversamplingFilters)
{
    struct Case
    {
        float fs;
        int requested;
    };
    const Case cases[] = { { 44100.0f, 1 }, { 44100.0f, 2 }, { 48000.0f, 3 }, { 96000.0f, 3 }, { 192000.0f, 3 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.fs) + " " + std::to_string (c.requested));
        OversamplingBase2 chain;
        prepare (chain, c.requested, c.fs);
        ASSERT_NE (chain.getActiveIndex(), 0);

        OversamplingAlignment dry;
        dry.setSampleRate (c.fs);
        dry.setOversamplingIndex (c.requested);
        dry.clearState();
        dry.update();
        ASSERT_EQ (dry.getActiveIndex(), chain.getActiveIndex());

        auto left = noise (3000, 11);
        auto right = noise (3000, 12);
        auto mono = left;
        std::vector<float> expectedLeft, expectedRight;
        const int factor = 1 << chain.getActiveIndex();
        for (size_t i = 0; i < left.size(); ++i)
        {
            for (int j = 0; j < factor; ++j)
            {
                double l = j == 0 ? (double) left[i] * factor : 0.0;
                double r = j == 0 ? (double) right[i] * factor : 0.0;
                chain.upsampleStereo (&l, &r);
                chain.downsampleStereo (&l, &r);
                if (j == 0)
                {
                    expectedLeft.push_back ((float) l);
                    expectedRight.push_back ((float) r);
                }
            }
        }

        // Blocks of uneven length: the path keeps its state across blocks.
        for (size_t start = 0, n = 1; start < left.size(); start += n, n = n * 3 % 1021 + 1)
        {
            n = std::min (n, left.size() - start);
            dry.processStereo (left.data() + start, right.data() + start, (int) n);
        }
        expectWithinRounding (left, expectedLeft, "left");
        expectWithinRounding (right, expectedRight, "right");
        const auto stereoLeft = left;

        dry.clearState();
        dry.processMono (mono.data(), (int) mono.size());
        EXPECT_EQ (mono, stereoLeft) << "mono runs the left lane";
    }
}

TEST (OversamplingAlignment, PassesThroughAtIndexZero)
{
    struct Case
    {
        float fs;
        int requested;
    };
    const Case cases[] = { { 44100.0f, 0 }, { 272400.0f, 3 }, { 384000.0f, 2 } };

    for (const auto& c : cases)
    {
        OversamplingAlignment dry;
        dry.setSampleRate (c.fs);
        dry.setOversamplingIndex (c.requested);
        dry.update();

        const auto input = noise (512, 5);
        auto left = input, right = input, mono = input;
        dry.processStereo (left.data(), right.data(), (int) left.size());
        dry.processMono (mono.data(), (int) mono.size());
        EXPECT_EQ (left, input) << c.fs;
        EXPECT_EQ (right, input) << c.fs;
        EXPECT_EQ (mono, input) << c.fs;
    }
}

TEST (OversamplingAlignment, NewIndexWaitsForUpdateAndConstantSettles)
{
    OversamplingAlignment dry;
    dry.setSampleRate (48000.0f);
    dry.update();
    dry.setOversamplingIndex (2);

    const auto input = noise (256, 6);
    auto block = input;
    dry.processMono (block.data(), (int) block.size());
    EXPECT_EQ (block, input) << "index 0 stays in use until update";

    dry.clearState();
    dry.update();
    std::vector<float> ones (20000, 1.0f);
    dry.processMono (ones.data(), (int) ones.size());
    EXPECT_NE (ones.front(), 1.0f);
    EXPECT_NEAR (ones.back(), 1.0f, 1e-6f);
}

namespace
{
// The printed set run as one direct form in quadruple precision: rounding
// there lies some 300 dB further down, so it stands for the exact filter.
class QuadReference
{
public:
    explicit QuadReference (const OversamplingFilters::CoefficientSet& set)
    {
        for (size_t i = 0; i < b_.size(); ++i)
        {
            b_[i] = set.b[i];
            a_[i] = set.a[i];
        }
    }

    double step (double input)
    {
        for (size_t i = x_.size() - 1; i > 0; --i)
        {
            x_[i] = x_[i - 1];
            y_[i] = y_[i - 1];
        }
        x_[0] = input;
        __float128 s = 0;
        for (size_t i = 0; i < b_.size(); ++i)
            s += b_[i] * x_[i];
        for (size_t i = 1; i < a_.size(); ++i)
            s -= a_[i] * y_[i];
        y_[0] = s;
        return (double) s;
    }

private:
    std::array<__float128, OversamplingFilters::numTaps> b_{}, a_{}, x_{}, y_{};
};

struct NoiseRatio
{
    double noise = 0.0, signal = 0.0;

    void add (double y, double reference)
    {
        noise += (y - reference) * (y - reference);
        signal += reference * reference;
    }

    double decibels() const { return 10.0 * std::log10 (noise / signal); }
};
} // namespace

// Each filter's rounding noise, measured against the exact filter fed the
// same input, on the path the chains give it: full-band noise at the host
// rate, zero-stuffed with gain 2^k, through the interpolation filter and then
// the decimation filter. Both channels, and the mono path, are measured.
TEST (OversamplingFilters, RoundingNoiseFarBelowTheSignal)
{
    for (int k = 1; k <= 3; ++k)
    {
        SCOPED_TRACE ("index " + std::to_string (k));
        const auto& set = OversamplingFilters::sets[(size_t) k - 1];
        const int factor = 1 << k;
        const auto left = noise (6000, 31), right = noise (6000, 32);

        OversamplingFilters stereo, mono;
        stereo.load (k);
        mono.load (k);
        std::array<QuadReference, 6> exact{ QuadReference (set), QuadReference (set), QuadReference (set),
                                            QuadReference (set), QuadReference (set), QuadReference (set) };
        std::array<NoiseRatio, 6> ratios;
        for (size_t i = 0; i < left.size(); ++i)
        {
            for (int phase = 0; phase < factor; ++phase)
            {
                const double l = phase == 0 ? (double) left[i] * factor : 0.0;
                const double r = phase == 0 ? (double) right[i] * factor : 0.0;
                double ul = l, ur = r, um = l;
                stereo.upsampleStereo (&ul, &ur);
                mono.upsampleMono (&um);
                ratios[0].add (ul, exact[0].step (l));
                ratios[1].add (ur, exact[1].step (r));
                ratios[2].add (um, exact[2].step (l));

                double dl = ul, dr = ur, dm = um;
                stereo.downsampleStereo (&dl, &dr);
                mono.downsampleMono (&dm);
                ratios[3].add (dl, exact[3].step (ul));
                ratios[4].add (dr, exact[4].step (ur));
                ratios[5].add (dm, exact[5].step (um));
            }
        }

        const char* names[] = { "interpolation left", "interpolation right", "interpolation mono",
                                "decimation left",    "decimation right",    "decimation mono" };
        for (size_t i = 0; i < ratios.size(); ++i)
        {
            EXPECT_LT (ratios[i].decibels(), -130.0) << names[i];
            std::printf ("index %d %s: noise %.1f dB\n", k, names[i], ratios[i].decibels());
        }
    }
}

// The cascade factored from the printed coefficients has their response: the
// printed polynomials are evaluated in quadruple precision on the unit
// circle, the sections as they run, from DC through the transition band to
// the oversampled Nyquist frequency, in magnitude and phase.
TEST (OversamplingFilters, FactoredSectionsHaveThePrintedResponse)
{
    using Quad = __float128;
    // cos w and sin w by their series, in quadruple precision: the 8x
    // denominator cancels to 1e-8 of its terms' size, so long double's
    // cosl and sinl would already be off in the sixth digit.
    const auto unit = [] (Quad w)
    {
        Quad c = 0, s = 0, term = 1;
        for (int n = 0; n < 60; ++n)
        {
            if (n % 4 == 0)
                c += term;
            else if (n % 4 == 1)
                s += term;
            else if (n % 4 == 2)
                c -= term;
            else
                s -= term;
            term = term * w / (n + 1);
        }
        return std::pair{ c, s };
    };
    const auto printed = [&unit] (const OversamplingFilters::CoefficientSet& set, Quad w)
    {
        // Sums of b_k e^{-jwk} and a_k e^{-jwk}.
        const auto [c1, s1] = unit (w);
        Quad c = 1, s = 0, nr = 0, ni = 0, dr = 0, di = 0;
        for (size_t k = 0; k < set.b.size(); ++k)
        {
            nr += set.b[k] * c;
            ni -= set.b[k] * s;
            dr += set.a[k] * c;
            di -= set.a[k] * s;
            const Quad next = c * c1 - s * s1;
            s = s * c1 + c * s1;
            c = next;
        }
        const Quad d = dr * dr + di * di;
        return std::complex<long double> ((long double) ((nr * dr + ni * di) / d),
                                          (long double) ((ni * dr - nr * di) / d));
    };
    const auto factored = [] (const OversamplingFilters::Cascade& sections, long double w)
    {
        const std::complex<long double> z1 = std::polar (1.0L, -w), z2 = z1 * z1;
        std::complex<long double> h = 1.0L;
        for (const auto& c : sections)
            h *= ((long double) c.b0 + (long double) c.b1 * z1 + (long double) c.b2 * z2)
                 / (1.0L + (long double) c.a1 * z1 + (long double) c.a2 * z2);
        return h;
    };

    for (int k = 1; k <= 3; ++k)
    {
        SCOPED_TRACE ("index " + std::to_string (k));
        OversamplingFilters filters;
        filters.load (k);
        const auto& sections = filters.getSections();
        const auto& set = OversamplingFilters::sets[(size_t) k - 1];
        double worstPassband = 0.0, worstStopband = 0.0;
        // w in units of the host's Nyquist frequency, 0 .. 2^k.
        for (int i = 0; i <= 4000; ++i)
        {
            const double hostNyquists = (double) (1 << k) * i / 4000.0;
            const long double w = 3.14159265358979323846L * i / 4000.0L;
            const auto expected = printed (set, (Quad) w);
            const auto actual = factored (sections, w);
            const double error = (double) std::abs (actual / expected - 1.0L);
            if (hostNyquists <= 0.9)
                worstPassband = std::max (worstPassband, error);
            else
                worstStopband = std::max (worstStopband, (double) std::abs (actual - expected));
        }
        // Relative in the pass band (1e-9 is 1e-8 dB and 1e-9 rad), absolute
        // beyond it, where the response is 80 dB down and more.
        EXPECT_LT (worstPassband, 1e-9);
        EXPECT_LT (worstStopband, 1e-9);
        EXPECT_EQ (sections.size(), 7u);
    }
}
