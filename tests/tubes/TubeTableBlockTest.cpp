/*
 * Checks the tube table block first as raw data and then as sound. The TubeTableBlock tests read
 * floats straight from the block at the layout's offsets and check its packing, its two curves,
 * and the means and weights for each rate class. The TubeStages tests run sines, non-finite values
 * and parallel threads through readers from stageReader, which points a reader at one stage's
 * tables before choosing its rate. sineThrough reduces such a run to the few numbers that the gain
 * and clipping tests compare.
 */
#include "resources/tubes/TubeTableBlock.h"
#include "dsp/TubeTableReaders.h"
#include "tests/support/Response.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace
{
using L = TubeTableLayout;

// Offsets count bytes, while the pointer returned is indexed in floats.
const float* at (std::size_t offset) { return tubeTableAt (tubeTableBlock(), offset); }

Tube2TableReaderPCA stageReader (const TubeStageLayout& layout, float hostRate, int oversamplingIndex)
{
    Tube2TableReaderPCA reader;
    setTubeStage (reader, tubeTableBlock(), layout);
    reader.setSampleRate (hostRate);
    reader.setOversamplingIndex (oversamplingIndex);
    // A new rate and index take effect at update(), so it has to follow both setters; without it
    // the reader would stay on the class it started with.
    reader.update();
    return reader;
}

// A 1 kHz sine through a stage, read after the cathode has settled.
struct SineResponse
{
    double mean = 0.0, peakUp = 0.0, peakDown = 0.0; // excursions above and below the mean
    double fundamental = 0.0, second = 0.0;          // amplitudes of the first two harmonics
};

// Runs the sine through a fresh reader, drops the settling part and correlates the rest with
// complex exponentials at 1 kHz and 2 kHz. The amplitude is the peak at the input, in the same
// unit as the results, so fundamental / amplitude is the gain.
SineResponse sineThrough (const TubeStageLayout& layout, double amplitude, float hostRate, int oversamplingIndex)
{
    auto reader = stageReader (layout, hostRate, oversamplingIndex);
    const double fs = hostRate * std::pow (2.0, oversamplingIndex);
    const double w = 2.0 * klavortest::pi * 1000.0 / fs;
    // Half a second to settle, then a tenth of a second to measure. At 44.1 kHz that is 22050 and
    // 4410 samples, and 4410 samples hold exactly 100 periods. Whole periods keep the mean and the
    // other harmonics from leaking into h1 and h2.
    const int settle = (int) (0.5 * fs), length = (int) std::lround (0.1 * fs);

    std::vector<double> out ((size_t) length);
    for (int n = 0; n < settle + length; ++n)
    {
        double x = amplitude * std::sin (w * n);
        reader.processMonoSample (&x);
        if (n >= settle)
            out[(size_t) (n - settle)] = x;
    }

    SineResponse r;
    std::complex<double> h1, h2;
    for (int n = 0; n < length; ++n)
    {
        const double y = out[(size_t) n];
        r.mean += y / length;
        // The phase counts from the start of the run, like the input's. The magnitudes taken below
        // would be the same with any fixed phase offset.
        h1 += y * std::polar (1.0, -w * (n + settle));
        h2 += y * std::polar (1.0, -2.0 * w * (n + settle));
    }
    const auto [lo, hi] = std::minmax_element (out.begin(), out.end());
    r.peakUp = *hi - r.mean;
    r.peakDown = r.mean - *lo;
    // A sine of amplitude A sums to a magnitude of A * length / 2, hence the factor 2 / length.
    r.fundamental = 2.0 * std::abs (h1) / length;
    r.second = 2.0 * std::abs (h2) / length;
    return r;
}

struct StageCase
{
    const char* name;
    TubeStageLayout layout;
    double small, large; // peak grid drive of a quiet and of a loud signal, volts
};

const StageCase stages[] = { { "stage 1", L::stage1, 0.05, 2.0 }, { "stage 2", L::stage2, 0.1, 10.0 } };
} // namespace

TEST (TubeTableBlock, ArraysTileTheBlockWithZeroFill)
{
    ASSERT_EQ (tubeTableBlockSize(), (std::size_t) 8475092);
    ASSERT_EQ (L::blockBytes, (std::size_t) 8475092);

    // Two components of 2049 x 129 points each, 528642 floats in one grid array.
    const auto grid = (std::size_t) (2 * 2049 * 129);
    struct Array
    {
        std::size_t offset, floats;
    };
    std::vector<Array> arrays{ { L::curveA.offset, 2049 }, { L::curveB.offset, 2049 } };
    for (const auto& s : { L::stage1, L::stage2 })
        for (const Array a : std::initializer_list<Array>{ { s.outputGrid, grid },
                                                           { s.outputWeights, 16 },
                                                           { s.outputMeans, 8 },
                                                           { s.stateGrid, grid },
                                                           { s.stateWeights, 16 },
                                                           { s.stateMeans, 8 } })
            arrays.push_back (a);
    // The walk below compares each array with the end of the one before it, so it needs them in
    // order of offset, whatever order the layout lists them in.
    std::sort (arrays.begin(), arrays.end(), [] (const Array& a, const Array& b) { return a.offset < b.offset; });

    const auto* bytes = reinterpret_cast<const unsigned char*> (tubeTableBlock());
    std::size_t end = 0;
    for (const auto& a : arrays)
    {
        EXPECT_EQ (a.offset % 16, 0u) << a.offset;
        // Stops the test on an overlap, because the unsigned difference a.offset - end used below
        // would wrap round to a huge count.
        ASSERT_GE (a.offset, end);
        // A gap may only be what alignment to 16 bytes needs. A curve takes 2049 * 4 = 8196 bytes,
        // 4 past a multiple of 16, so 12 fill bytes follow it if another array comes next.
        EXPECT_LT (a.offset - end, 16u) << a.offset;
        for (std::size_t b = end; b < a.offset; ++b)
            EXPECT_EQ (bytes[b], 0) << "fill byte " << b;
        end = a.offset + a.floats * sizeof (float);
    }
    // Nothing may trail the last array, not even fill bytes.
    EXPECT_EQ (end, L::blockBytes);

    // Every array holds finite values, and no array is left empty.
    for (const auto& a : arrays)
    {
        const float* v = at (a.offset);
        EXPECT_TRUE (std::all_of (v, v + a.floats, [] (float x) { return std::isfinite (x); })) << a.offset;
        EXPECT_TRUE (std::any_of (v, v + a.floats, [] (float x) { return x != 0.0f; })) << a.offset;
    }
}

TEST (TubeTableBlock, CurvesFallThroughTheirCalibrationPoints)
{
    const struct
    {
        const char* name;
        TubeCurveLayout layout;
        double atMinus40, atZero, atPlus40;
    } curves[] = { { "A", L::curveA, 215.0, 56.38, 8.82 }, { "B", L::curveB, 193.0, 120.82, 11.14 } };

    for (const auto& c : curves)
    {
        const float* t = at (c.layout.offset);
        EXPECT_NEAR (t[0], c.atMinus40, 0.005 * c.atMinus40) << c.name;
        // Point 1024 is the middle of the 2048 steps from -40 to 40, that is x = 0.
        EXPECT_NEAR (t[1024], c.atZero, 0.005 * c.atZero) << c.name;
        EXPECT_NEAR (t[2048], c.atPlus40, 0.005 * c.atPlus40) << c.name;
        // Equal neighbours pass, so a curve may run flat but may not rise. The assertion ends the
        // test at the first rise instead of reporting every later point.
        for (int i = 1; i < 2049; ++i)
            ASSERT_LE (t[i], t[i - 1]) << c.name << " at point " << i;
    }
}

TEST (TubeTableBlock, StageMeansPerRateClass)
{
    const struct
    {
        const char* name;
        std::size_t offset;
        double class0, class7, tolerance;
    } means[] = { { "stage 1 output", L::stage1.outputMeans, 112.79, 112.79, 0.005 },
                  { "stage 1 state", L::stage1.stateMeans, 0.650, 0.650, 0.0005 },
                  // Stage 2's large cathode bypass moves its state little in
                  // one step from any grid point: its means follow from that.
                  { "stage 2 output", L::stage2.outputMeans, 102.91, 102.908, 0.005 },
                  { "stage 2 state", L::stage2.stateMeans, 2.1013, 2.1002, 0.0006 } };

    for (const auto& m : means)
    {
        // One mean per rate class: index 0 belongs to 44.1 kHz and index 7 to 384 kHz.
        const float* v = at (m.offset);
        EXPECT_NEAR (v[0], m.class0, m.tolerance) << m.name;
        EXPECT_NEAR (v[7], m.class7, m.tolerance) << m.name;
        // Between the two, the means move with the rate, one way.
        for (int c = 1; c < 8; ++c)
            EXPECT_LE (v[c], v[c - 1] + 1.0e-4f) << m.name << " class " << c;
    }
}

TEST (TubeTableBlock, WeightsFollowTheRate)
{
    const struct
    {
        const char* name;
        std::size_t offset;
        double sign;
    } weights[] = { { "stage 1 output", L::stage1.outputWeights, -1.0 },
                    { "stage 1 state", L::stage1.stateWeights, 1.0 },
                    { "stage 2 output", L::stage2.outputWeights, -1.0 },
                    { "stage 2 state", L::stage2.stateWeights, 1.0 } };

    for (const auto& w : weights)
    {
        // Sixteen weights: 0 to 7 scale component 0 for the eight classes, 8 to 15 scale component
        // 1 for the same classes.
        const float* v = at (w.offset);
        double norm0 = 0.0, norm1 = 0.0, dot = 0.0;
        for (int c = 0; c < 8; ++c)
        {
            // Component 0: the grid common to all rates.
            EXPECT_NEAR (v[c] * w.sign, 0.3535, 0.003) << w.name << " class " << c;
            norm0 += v[c] * v[c];
            norm1 += v[c + 8] * v[c + 8];
            dot += v[c] * v[c + 8];
            if (c > 0)
            {
                // v[c + 7] is the component 1 weight of the class before, so these weights must
                // fall strictly from class to class.
                EXPECT_LT (v[c + 8], v[c + 7]) << w.name << " class " << c;
            }
        }
        // Component 1: how the stage changes with the step size.
        EXPECT_NEAR (v[8], 0.60, 0.01) << w.name;
        EXPECT_NEAR (v[15], -0.37, 0.01) << w.name;
        // On the way from 0.60 down to -0.37 the weights pass close to zero at classes 2 and 3,
        // the rates of 88.2 and 96 kHz.
        EXPECT_LT (std::abs (v[10]), 0.1) << w.name;
        EXPECT_LT (std::abs (v[11]), 0.1) << w.name;
        // Each set of eight weights has unit length and the two sets are orthogonal. Eight equal
        // weights of unit length would be 1 / sqrt(8) = 0.3536 each, which is why component 0
        // stays near 0.3535.
        EXPECT_NEAR (norm0, 1.0, 1.0e-5) << w.name;
        EXPECT_NEAR (norm1, 1.0, 1.0e-5) << w.name;
        EXPECT_NEAR (dot, 0.0, 1.0e-5) << w.name;
    }
}

TEST (TubeStages, SmallSineGainsLikeA12AX7Stage)
{
    for (const auto& s : stages)
    {
        const auto slow = sineThrough (s.layout, s.small, 44100.0f, 0);
        const double gain = klavortest::toDecibels (slow.fundamental / s.small);
        // 30 to 40 dB is a factor of about 32 to 100, so the 0.05 V drive of stage 1 must come out
        // between about 1.6 and 5.
        EXPECT_GT (gain, 30.0) << s.name;
        EXPECT_LT (gain, 40.0) << s.name;

        // The same circuit at eight times the rate (class 7).
        const auto fast = sineThrough (s.layout, s.small, 48000.0f, 3);
        EXPECT_NEAR (klavortest::toDecibels (fast.fundamental / s.small), gain, 0.5) << s.name;
    }
}

TEST (TubeStages, LargeSineClipsAsymmetrically)
{
    for (const auto& s : stages)
    {
        const auto quiet = sineThrough (s.layout, s.small, 44100.0f, 0);
        const auto loud = sineThrough (s.layout, s.large, 44100.0f, 0);
        // Less gain than for the quiet signal, by more than 4 dB: the stage clips.
        EXPECT_LT (loud.fundamental / s.large, 0.63 * quiet.fundamental / s.small) << s.name;
        // Cut-off on one side, grid current and saturation on the other.
        EXPECT_GT (std::abs (loud.peakUp - loud.peakDown), 0.07 * (loud.peakUp + loud.peakDown)) << s.name;
        EXPECT_GT (loud.second, 0.05 * loud.fundamental) << s.name;
        // A quiet signal stays nearly clean.
        EXPECT_LT (quiet.second, 0.03 * quiet.fundamental) << s.name;
    }
}

TEST (TubeStages, NonFiniteAndHugeInputsKeepTheStateFinite)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (const auto& s : stages)
    {
        auto reader = stageReader (s.layout, 44100.0f, 0);
        double settled = 0.0;
        // One second of silence gives the resting output to compare with at the end. The sample is
        // set to zero on each pass because the reader overwrites it with its output.
        for (int n = 0; n < 44100; ++n)
        {
            settled = 0.0;
            reader.processMonoSample (&settled);
        }

        // The state carries over from one bad value to the next, so a state spoilt by one of them
        // would show in the samples after it. 3.0e9 is finite but too large for a 32-bit int.
        for (const double bad : { std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1.0e308, -1.0e308, 3.0e9 })
            for (int n = 0; n < 100; ++n)
            {
                double left = bad, right = -bad;
                reader.processStereoSample (&left, &right);
                ASSERT_TRUE (std::isfinite (left) && std::isfinite (right)) << s.name << " input " << bad;
            }

        // Back to silence, the stage returns to its resting point.
        double x = 0.0;
        // Mono samples run on the left channel's state, so this checks the recovery of the channel
        // that was fed bad itself, not -bad.
        for (int n = 0; n < 44100; ++n)
        {
            x = 0.0;
            reader.processMonoSample (&x);
        }
        EXPECT_NEAR (x, settled, 1.0e-3) << s.name;
    }
}

// Preamps are built on whatever thread the host uses: readers built at once
// on several threads share the combined grids and read what one alone reads.
TEST (TubeStages, ReadersBuiltOnSeveralThreadsAgree)
{
    // Index k selects 48, 96, 192 or 384 kHz, so the four values of k need the combined grids of
    // four different classes.
    const auto readAll = [] (int k)
    {
        auto reader = stageReader (L::stage2, 48000.0f, k);
        std::vector<double> out;
        for (int n = 0; n < 2000; ++n)
        {
            double x = 30.0 * std::sin (0.01 * n);
            reader.processMonoSample (&x);
            out.push_back (x);
        }
        return out;
    };
    // Sized before the threads start, so each thread writes to an element of its own and the
    // vector never moves under them.
    std::vector<std::vector<double>> results (8);
    std::vector<std::thread> threads;
    // Eight threads over four indices: threads t and t + 4 want the same class at about the same
    // time, which makes them meet on one shared grid.
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back ([&, t] { results[t] = readAll ((int) t % 4); });
    for (auto& thread : threads)
        thread.join();
    // Compared sample by sample without tolerance, against a run made on this thread after all the
    // others have ended.
    for (size_t t = 0; t < results.size(); ++t)
        EXPECT_EQ (results[t], readAll ((int) t % 4)) << "thread " << t;
}
