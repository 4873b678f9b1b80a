/*
 * Checks the two table readers against small tables whose right answers can be worked out by hand.
 * The fixtures own the tables and hand their addresses to a reader; lookup then replaces its
 * arguments with the values read. Tests that refill a StageFixture's vectors call handTables again
 * and, where the rate matters, useRate, before they read. The cases cover clamping, interpolation,
 * the choice of rate class, the state kept for each channel and the sharing of combined grids
 * between readers.
 */
#include "dsp/TubeTableReaders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace
{
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// A curve over -40..40 with 2049 points whose steps all differ, so that a
// wrong point or weight shows.
struct CurveFixture
{
    CurveFixture()
    {
        // Point i is 3 + 0.001 * i * i / 7, so the step after it is 0.001 * (2i + 1) / 7 and grows
        // with i. The largest square, 2048 * 2048, still converts to float exactly.
        for (int i = 0; i < 2049; ++i)
            table.push_back (3.0f + 0.001f * (float) (i * i) / 7.0f);
        reader.setTable (-40.0f, 40.0f, 2049);
        // The address is taken after the last push_back, since a growing vector moves its storage.
        reader.setTableData (table.data());
    }

    double read (double x) const
    {
        reader.lookup (&x);
        return x;
    }

    std::vector<float> table;
    Tube1TableReader reader;
};

// A stage table of nx x ns points. Component grids and weights are filled by
// the tests; value() is a corner value as the block defines it.
struct StageFixture
{
    // All tables start as zeros, so a test fills only what it needs, and whatever it leaves alone
    // adds nothing to the values read.
    StageFixture (int inputPoints, int statePoints, float inputMin, float inputMax, float stateMin, float stateMax)
        : nx (inputPoints)
        , ns (statePoints)
        , outputGrid (2 * (size_t) (nx * ns))
        , stateGrid (2 * (size_t) (nx * ns))
        , outputWeights (16)
        , stateWeights (16)
        , outputMeans (8)
        , stateMeans (8)
    {
        reader.setRanges (inputMin, inputMax, nx, stateMin, stateMax, ns);
        handTables();
    }

    // The reader takes the tables as read-only from here on: a test that
    // fills them hands them over again.
    void handTables()
    {
        reader.setTables (outputGrid.data(), outputWeights.data(), outputMeans.data(), stateGrid.data(),
                          stateWeights.data(), stateMeans.data());
    }

    static double value (const std::vector<float>& grid, const std::vector<float>& weights,
                         const std::vector<float>& means, int size, int rateClass, int k)
    {
        // Component 1 starts size floats after component 0, and its weights start 8 after. In a 9
        // x 5 grid, class 3 and corner 13 take grid entries 13 and 58 with weights 3 and 11. The
        // sum is formed in float and widened only on return, which matters to the tests that
        // compare with almost no tolerance.
        const float q = weights[(size_t) rateClass] * grid[(size_t) k]
                        + weights[(size_t) rateClass + 8] * grid[(size_t) (size + k)] + means[(size_t) rateClass];
        return (double) q;
    }

    double output (int c, int i, int j) const
    {
        // The state index runs fastest: with ns = 5, input point 2 and state point 3 are entry 2 *
        // 5 + 3 = 13.
        return value (outputGrid, outputWeights, outputMeans, nx * ns, c, i * ns + j);
    }

    double state (int c, int i, int j) const
    {
        return value (stateGrid, stateWeights, stateMeans, nx * ns, c, i * ns + j);
    }

    void useRate (float hostRate, int oversamplingIndex)
    {
        reader.setSampleRate (hostRate);
        reader.setOversamplingIndex (oversamplingIndex);
        reader.update();
    }

    // Declared before the vectors because members are initialised in this order and the grid sizes
    // are computed from nx and ns.
    int nx, ns;
    std::vector<float> outputGrid, stateGrid, outputWeights, stateWeights, outputMeans, stateMeans;
    Tube2TableReaderPCA reader;
};

// Output = class number x 10 everywhere, so that one lookup shows the class.
struct ClassFixture : StageFixture
{
    ClassFixture()
        : StageFixture (3, 2, -1.0f, 1.0f, 0.0f, 1.0f)
    {
        // Weights and grids stay zero, so each corner equals the mean of its class, and the lookup
        // gives the same value wherever it falls.
        for (int c = 0; c < 8; ++c)
            outputMeans[(size_t) c] = 10.0f * (float) c;
        handTables();
    }

    int rateClass()
    {
        // Works on local copies through lookup, so asking for the class leaves the reader's
        // channel states out of it.
        double x = 0.0, s = 0.5;
        reader.lookup (&x, &s);
        return (int) std::lround (x / 10.0);
    }
};
} // namespace

TEST (Tube1TableReader, ClampsToTheTableEnds)
{
    const CurveFixture f;
    const double first = f.table.front(), last = f.table.back();
    // Inputs past either end read the end point itself, with no extrapolation, and infinities do
    // the same. NaN goes to the first point, which keeps it from turning into a table index.
    const struct
    {
        double x, expected;
    } cases[] = { { -40.0, first }, { -40.5, first }, { -1.0e300, first }, { -infinity, first }, { notANumber, first },
                  { 40.0, last },   { 40.5, last },   { 1.0e300, last },   { infinity, last } };
    for (const auto& c : cases)
        EXPECT_EQ (f.read (c.x), c.expected) << "x = " << c.x;
}

TEST (Tube1TableReader, ZeroFallsJustAbovePoint1024)
{
    const CurveFixture f;
    // 2048 / 80 in single precision is a little above 25.6.
    const double u = 40.0 * (double) (2048.0f / 80.0f);
    const double fraction = u - 1024.0;
    // The float nearest to 25.6 is about 25.60000038; times 40 that gives 1024.0000153, not 1024.
    EXPECT_NEAR (fraction, 0.0000153, 0.0000001);
    const double expected = (double) f.table[1024] * (1.0 - fraction) + (double) f.table[1025] * fraction;
    EXPECT_DOUBLE_EQ (f.read (0.0), expected);
    // Guards the direction of the rounding: a scale computed in double precision would give
    // exactly point 1024 here.
    EXPECT_GT (f.read (0.0), (double) f.table[1024]);
}

TEST (Tube1TableReader, InterpolatesBetweenPoints)
{
    const CurveFixture f;
    const double scale = (double) (2048.0f / 80.0f);
    // 2047 is the highest start of a cell, with point 2048 as its other end; a larger i would read
    // past the table in the line for half.
    for (const int i : { 0, 1, 17, 512, 1500, 2046, 2047 })
    {
        // Whole-number coordinates read the point, half-way ones the mean.
        EXPECT_NEAR (f.read (i / scale - 40.0), f.table[(size_t) i], 1.0e-9) << i;
        const double half = 0.5 * ((double) f.table[(size_t) i] + (double) f.table[(size_t) i + 1]);
        EXPECT_NEAR (f.read ((i + 0.5) / scale - 40.0), half, 1.0e-9) << i;
    }
}

TEST (Tube1TableReader, StereoReadsEachChannel)
{
    const CurveFixture f;
    Tube1TableReader reader;
    reader.setTable (-40.0f, 40.0f, 2049);
    reader.setTableData (f.table.data());
    // Opposite ends of the table, so swapped or shared channels would show at once.
    double left = -40.0, right = 40.0;
    reader.processStereoSample (&left, &right);
    EXPECT_EQ (left, f.table.front());
    EXPECT_EQ (right, f.table.back());
    EXPECT_STREQ (reader.getName(), "ModuleBase");
}

TEST (TubeTableReaders, OversampledRateIsLimitedStrictlyAboveTheBands)
{
    using tubedetail::oversampledRate;
    // The factor 2^k gives way to a smaller power of two when the product exceeds 544800. 68100 *
    // 8 is exactly 544800 and stays; 68100.01 * 8 lies just above and drops to a factor of 4.
    // 136200.02 at index 3 has to drop twice, to a factor of 2. A negative index gives a rate of
    // 0.
    const struct
    {
        float rate;
        int k;
        float expected;
    } cases[] = {
        { 44100.0f, 0, 44100.0f },     { 44100.0f, 3, 352800.0f },  { 68100.0f, 3, 544800.0f },
        { 68100.01f, 3, 272400.03f },  { 96000.0f, 3, 384000.0f },  { 136200.0f, 3, 544800.0f },
        { 136200.02f, 3, 272400.03f }, { 192000.0f, 2, 384000.0f }, { 192000.0f, 1, 384000.0f },
        { 192000.0f, 0, 192000.0f },   { 48000.0f, -1, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (oversampledRate (c.rate, c.k), c.expected) << c.rate << " at index " << c.k;

    // Nonsense indices and rates give no class and no undefined shift or conversion.
    EXPECT_EQ (tubedetail::rateClassOf (oversampledRate (48000.0f, 1000)), -1);
    // Eight times 3.0e38 is beyond the largest float, about 3.4e38.
    EXPECT_EQ (tubedetail::rateClassOf (oversampledRate (3.0e38f, 3)), -1);
    EXPECT_EQ (tubedetail::rateClassOf (oversampledRate (std::numeric_limits<float>::quiet_NaN(), 0)), -1);
    EXPECT_EQ (tubedetail::rateClassOf (-44100.0f), -1);
}

TEST (Tube2TableReaderPCA, RateClassFollowsTheOversampledRate)
{
    // Only the product counts: 88.2 kHz at index 0 and 44.1 kHz at index 1 are both class 2. For
    // 96 kHz at index 3 the limit first brings 768 kHz down to 384 kHz, class 7.
    const struct
    {
        float rate;
        int k;
        int expected;
    } cases[] = { { 44100.0f, 0, 0 }, { 48000.0f, 0, 1 }, { 88200.0f, 0, 2 },  { 44100.0f, 1, 2 },
                  { 48000.0f, 1, 3 }, { 44100.0f, 2, 4 }, { 48000.0f, 2, 5 },  { 44100.0f, 3, 6 },
                  { 48000.0f, 3, 7 }, { 96000.0f, 3, 7 }, { 192000.0f, 2, 7 }, { 176400.0f, 1, 6 } };
    for (const auto& c : cases)
    {
        // A new fixture for each case, because a rate that is not recognised would keep the class
        // of the case before and could hide a failure.
        ClassFixture f;
        f.useRate (c.rate, c.k);
        EXPECT_EQ (f.rateClass(), c.expected) << c.rate << " at index " << c.k;
    }
}

TEST (Tube2TableReaderPCA, UnknownRatesKeepTheLastClass)
{
    ClassFixture f;
    // 32 kHz belongs to no class, so this shows the class a reader starts with.
    f.useRate (32000.0f, 0);
    EXPECT_EQ (f.rateClass(), 0);

    f.useRate (88200.0f, 0);
    ASSERT_EQ (f.rateClass(), 2);
    // The four indices give 32, 64, 128 and 256 kHz, none of which is a class of its own.
    for (int k = 0; k < 4; ++k)
    {
        f.useRate (32000.0f, k);
        EXPECT_EQ (f.rateClass(), 2) << "index " << k;
    }
    // A new index takes effect at update only.
    f.reader.setSampleRate (48000.0f);
    f.reader.setOversamplingIndex (3);
    EXPECT_EQ (f.rateClass(), 2);
    f.reader.update();
    EXPECT_EQ (f.rateClass(), 7);
}

TEST (Tube2TableReaderPCA, BlendsTheReconstructedCorners)
{
    StageFixture f (9, 5, -2.0f, 2.0f, 0.5f, 1.5f);
    // A fixed seed repeats the same tables and positions on every run.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    for (auto* v : { &f.outputGrid, &f.stateGrid, &f.outputWeights, &f.stateWeights, &f.outputMeans, &f.stateMeans })
        for (auto& x : *v)
            x = uniform (random);
    f.handTables();
    f.useRate (48000.0f, 1);
    // 48 kHz at index 1 runs at 96 kHz, which is class 3.
    const int c = 3;

    // Grid steps per unit: 8 steps over an input range of 4, and 4 steps over a state range of 1.
    // They are formed in float first, as the scale in the curve tests is.
    const double inputScale = (double) (8.0f / 4.0f), stateScale = (double) (4.0f / 1.0f);
    std::uniform_real_distribution<double> inside (0.0, 1.0);
    for (int n = 0; n < 50; ++n)
    {
        const double x = -2.0 + 4.0 * inside (random), s = 0.5 + inside (random);
        const double u = (2.0 + x) * inputScale, v = (-0.5f + s) * stateScale;
        const int i = (int) std::floor (u), j = (int) std::floor (v);
        const double fu = u - i, fv = v - j;
        // Weights each corner of the cell by its nearness. For x = 0.3 and s = 0.8, u = 4.6 and v
        // = 1.2, so the cell is (4, 1) and its corners weigh 0.32, 0.48, 0.08 and 0.12, which add
        // up to 1.
        const auto blend = [&] (auto q)
        {
            return q (i, j) * (1 - fu) * (1 - fv) + q (i + 1, j) * fu * (1 - fv) + q (i, j + 1) * (1 - fu) * fv
                   + q (i + 1, j + 1) * fu * fv;
        };
        double sample = x, state = s;
        f.reader.lookup (&sample, &state);
        EXPECT_NEAR (sample, blend ([&] (int a, int b) { return f.output (c, a, b); }), 1.0e-12);
        EXPECT_NEAR (state, blend ([&] (int a, int b) { return f.state (c, a, b); }), 1.0e-12);
    }
}

TEST (Tube2TableReaderPCA, ClampsInputAndStateToTheGrid)
{
    // Component 0 carries distinct values, weight 1 and mean 0 for class 0.
    StageFixture f (5, 4, -2.0f, 2.0f, 0.3f, 1.0f);
    // Twenty entries are component 0 of the 5 x 4 grid; component 1 behind them stays zero. The
    // squares tell the corners apart: 0.5, 9.5, 256.5 and 361.5 for entries 0, 3, 16 and 19.
    for (size_t k = 0; k < 20; ++k)
    {
        f.outputGrid[k] = (float) (k * k) + 0.5f;
        f.stateGrid[k] = 0.3f + 0.01f * (float) k;
    }
    f.outputWeights[0] = f.stateWeights[0] = 1.0f;
    f.handTables();

    // Input and state clamp separately, so one may hit its top while the other hits its bottom.
    // NaN in either one selects index 0 on that axis and leaves the other axis alone.
    const struct
    {
        double x, s;
        int i, j;
    } cases[] = { { -2.0, 0.3, 0, 0 },
                  { 2.0, 1.0, 4, 3 },
                  { -1.0e300, -1.0e300, 0, 0 },
                  { 1.0e300, 1.0e300, 4, 3 },
                  { -infinity, infinity, 0, 3 },
                  { infinity, -infinity, 4, 0 },
                  { notANumber, 0.3, 0, 0 },
                  { 2.0, notANumber, 4, 0 },
                  { notANumber, notANumber, 0, 0 },
                  { 5.0, 0.0, 4, 0 },
                  { -1e10, 1.0, 0, 3 } };
    for (const auto& c : cases)
    {
        double sample = c.x, state = c.s;
        f.reader.lookup (&sample, &state);
        EXPECT_NEAR (sample, f.output (0, c.i, c.j), 1.0e-5) << c.x << ", " << c.s;
        EXPECT_NEAR (state, f.state (0, c.i, c.j), 1.0e-7) << c.x << ", " << c.s;
    }
}

TEST (Tube2TableReaderPCA, ChannelsKeepTheirOwnStates)
{
    // Output = the state read, next state = the input: each call returns the
    // input its channel had one call before.
    StageFixture f (5, 5, -2.0f, 2.0f, -2.0f, 2.0f);
    // Points lie one unit apart from -2 to 2, so index j stands for state j - 2 and index i for
    // input i - 2. Both tables are linear, so values between points come back without
    // interpolation error.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
        {
            f.outputGrid[(size_t) (i * 5 + j)] = (float) (j - 2);
            f.stateGrid[(size_t) (i * 5 + j)] = (float) (i - 2);
        }
    f.outputWeights[0] = f.stateWeights[0] = 1.0f;
    f.handTables();
    f.reader.clearState();

    double left = 1.5, right = -0.5;
    f.reader.processStereoSample (&left, &right);
    // The cleared state reads as 0, the middle of this range, not as its lowest point, -2.
    EXPECT_NEAR (left, 0.0, 1.0e-12);
    EXPECT_NEAR (right, 0.0, 1.0e-12);

    double mono = 0.25;
    f.reader.processMonoSample (&mono);
    // Mono returns the left input of the call before, so it shares the left channel's state, and
    // it leaves 0.25 there for the next call.
    EXPECT_NEAR (mono, 1.5, 1.0e-12);

    left = -1.0, right = 2.0;
    f.reader.processStereoSample (&left, &right);
    EXPECT_NEAR (left, 0.25, 1.0e-12);
    // The right channel still holds -0.5 from the first stereo call; the mono call in between did
    // not touch it.
    EXPECT_NEAR (right, -0.5, 1.0e-12);

    // The states now hold -1 and 2, so the zeros read next can only come from clearing.
    f.reader.clearState();
    left = right = 0.0;
    f.reader.processStereoSample (&left, &right);
    EXPECT_NEAR (left, 0.0, 1.0e-12);
    EXPECT_NEAR (right, 0.0, 1.0e-12);
}

TEST (Tube2TableReaderPCA, ClearedStateReadsTheLowestRow)
{
    StageFixture f (3, 4, -1.0f, 1.0f, 0.3f, 1.0f);
    for (size_t k = 0; k < 12; ++k)
        f.outputGrid[k] = (float) k;
    f.outputWeights[0] = 1.0f;
    f.handTables();
    f.useRate (44100.0f, 0);
    f.reader.clearState();

    double x = 0.0;
    f.reader.processMonoSample (&x);
    // The cleared state of 0 lies below this range, which starts at 0.3, and clamps to state index
    // 0. Input 0 is the middle of three points, so the entry read is 1 * 4 + 0 = 4.
    EXPECT_EQ (x, f.output (0, 1, 0));
}

// Readers of the same tables share one combined grid per rate class across
// the process. What they share is decided by the tables' content: new
// content at the same address (a refilled table here; a freed table's reused
// address in a host) is combined afresh, while a reader of the old content
// keeps reading its own.
TEST (Tube2TableReaderPCA, SharedGridsFollowTheTablesContent)
{
    StageFixture f (9, 5, -2.0f, 2.0f, 0.5f, 1.5f);
    const auto fill = [] (unsigned seed, std::initializer_list<std::vector<float>*> arrays)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
        for (auto* v : arrays)
            for (auto& x : *v)
                x = uniform (random);
    };
    // Exactly on grid points: x = -2 + 0.5 i, s = 0.5 + 0.25 j.
    const auto read = [] (Tube2TableReaderPCA& reader, int i, int j)
    {
        // Steps of 0.5 and 0.25 are exact in binary, so no rounding moves a read off its grid
        // point and the near-exact comparisons below hold.
        double x = -2.0 + 0.5 * i, s = 0.5 + 0.25 * j;
        reader.lookup (&x, &s);
        return std::pair{ x, s };
    };
    const int c = 3; // 48 kHz at 2x

    fill (11, { &f.outputGrid, &f.stateGrid, &f.outputWeights, &f.stateWeights, &f.outputMeans, &f.stateMeans });
    f.handTables();
    // The first reader is not read until the vectors have been refilled, so its grid must be
    // combined by the end of update(); one combined at the first lookup would pick up the new
    // content.
    f.useRate (48000.0f, 1);
    // Taken before the refill, because output() and state() compute from whatever the vectors hold
    // at the time.
    std::vector<std::pair<double, double>> old;
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 5; ++j)
            old.emplace_back (f.output (c, i, j), f.state (c, i, j));

    // New grids, the same weights and means.
    fill (12, { &f.outputGrid, &f.stateGrid });
    // Same addresses, ranges, weights and rate as the first reader; only the content of the grids
    // differs. A grid shared by address alone would give this reader the old values.
    Tube2TableReaderPCA second;
    second.setRanges (-2.0f, 2.0f, 9, 0.5f, 1.5f, 5);
    second.setTables (f.outputGrid.data(), f.outputWeights.data(), f.outputMeans.data(), f.stateGrid.data(),
                      f.stateWeights.data(), f.stateMeans.data());
    second.setSampleRate (48000.0f);
    second.setOversamplingIndex (1);
    second.update();

    for (int i = 0; i < 9; ++i)
    {
        for (int j = 0; j < 5; ++j)
        {
            const auto [y, s] = read (second, i, j);
            EXPECT_DOUBLE_EQ (y, f.output (c, i, j)) << i << ", " << j;
            EXPECT_DOUBLE_EQ (s, f.state (c, i, j)) << i << ", " << j;
            // Read in turn with the second reader, so both grids must stay usable side by side.
            const auto [y0, s0] = read (f.reader, i, j);
            EXPECT_DOUBLE_EQ (y0, old[(size_t) (i * 5 + j)].first) << i << ", " << j;
            EXPECT_DOUBLE_EQ (s0, old[(size_t) (i * 5 + j)].second) << i << ", " << j;
        }
    }
}
