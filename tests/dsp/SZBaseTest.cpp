/*
 * Checks filters built by the bilinear transform from analog prototypes, first as bare
 * coefficients and then as running filters. Prototype arrays go into a filter through
 * setAnalogCoefficients(), and the resulting digital set is compared with known numbers, with the
 * same transform called directly, or with the measured gain. The gliding filters take a first set
 * at once, while later sets wait for startCoefficientInterpolation() and then move sample by
 * sample to the target. The remaining tests cover rate changes, output rounding, decay, non-finite
 * input, stereo separation and sets arriving from a second thread.
 */
#include "dsp/SZBase.h"
#include "dsp/FlushToZero.h"
#include "tests/support/Response.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace
{
// Index i holds the factor of s to the power i, so the constant term comes first. This pair has a
// DC gain of 3300000 / 5100000, about 0.647.
const double firstOrderDen[] = { 5100000.0, 498.96 };
const double firstOrderNum[] = { 3300000.0, 498.96 };
const double secondOrderDen[] = { 1.0, 0.003514, 0.0000017028 };
// The zero constant term blocks DC, which is why the three b values expected further down sum to
// nearly 0.
const double secondOrderNum[] = { 0.0, 0.0015, 0.000000726 };

// A third-order set with a DC gain of 1, used for glides.
const double thirdDenA[] = { 1.0, 1.0e-3, 3.0e-7, 2.0e-11 };
const double thirdNumA[] = { 1.0, 5.0e-4, 1.0e-7, 1.0e-11 };
const double thirdDenB[] = { 1.0, 2.0e-3, 1.0e-6, 5.0e-11 };
// With 0.5 over 1.0 this set halves DC, so a glide from set A to set B moves the gain as well as
// the poles.
const double thirdNumB[] = { 0.5, 2.0e-4, 4.0e-7, 2.0e-11 };

// Puts the a values before the b values in one vector, so that a single comparison covers a whole
// set. The leading 1 of the digital denominator is not stored: a[0] already belongs to the
// previous sample.
template <int Order>
std::vector<double> flatten (const szdetail::Coefficients<Order>& c)
{
    std::vector<double> v (c.a.begin(), c.a.end());
    v.insert (v.end(), c.b.begin(), c.b.end());
    return v;
}

// Computes the reference set by calling the transform directly. The tests compare it with the
// filter's set for exact equality, so both must go through the same arithmetic, including the rate
// widened from float to double. The normaliser is only needed as an output argument here.
template <int Order>
szdetail::Coefficients<Order> expected (const double* den, const double* num, float fs)
{
    double normaliser = 0.0;
    return szdetail::transform<Order> (den, num, (double) fs, normaliser);
}
} // namespace

TEST (Bilinear, Factorial)
{
    // Exact comparison is fine because these factorials are whole numbers that a double holds
    // without rounding.
    EXPECT_EQ (factorial (0), 1.0);
    EXPECT_EQ (factorial (1), 1.0);
    EXPECT_EQ (factorial (5), 120.0);
    EXPECT_EQ (factorial (10), 3628800.0);
}

TEST (Bilinear, NegativeOrderGivesZero)
{
    EXPECT_EQ (SZBase::bilinearCoefficient (firstOrderDen, -1, 0, 44100.0), 0.0);
}

TEST (Bilinear, FirstOrderPrototypeAt44100)
{
    SZBase1s filter;
    filter.setAnalogCoefficients (firstOrderDen, firstOrderNum);
    const auto& c = filter.getCoefficients();
    // With K = 2 * 44100 = 88200 the divisor is 5100000 + 498.96 * K = 49108272. Then a[0] =
    // (5100000 - 44008272) / 49108272 = -0.792296, and b[0] = (3300000 + 44008272) / 49108272 =
    // 0.963346.
    EXPECT_NEAR (c.a[0], -0.792296, 1e-6);
    EXPECT_NEAR (c.b[0], 0.963346, 1e-6);
    EXPECT_NEAR (c.b[1], -0.828949, 1e-6);
    EXPECT_NEAR (filter.getNormaliser(), 5100000.0 + 498.96 * 88200.0, 1e-3);
}

TEST (Bilinear, SecondOrderPrototypeAt44100)
{
    SZBase2s filter;
    filter.setAnalogCoefficients (secondOrderDen, secondOrderNum);
    const auto& c = filter.getCoefficients();
    // Here K * K * 0.0000017028 is about 13246.49 and K * 0.003514 about 309.93, so the divisor is
    // about 13557.42. The middle term is 2 - 2 * 13246.49 = -26490.98, which divided by it gives
    // -1.953983.
    EXPECT_NEAR (c.a[0], -1.953983, 1e-6);
    EXPECT_NEAR (c.a[1], 0.954278, 1e-6);
    EXPECT_NEAR (c.b[0], 0.426337, 1e-6);
    EXPECT_NEAR (c.b[1], -0.833156, 1e-6);
    EXPECT_NEAR (c.b[2], 0.406820, 1e-6);
}

// The running filter follows the prototype where the warping is small, at the
// base rate and at an oversampled one.
TEST (Bilinear, RunningResponseMatchesPrototype)
{
    for (const float fs : { 44100.0f, 176400.0f })
    {
        for (const double f : { 50.0, 200.0, 1000.0, 4000.0 })
        {
            SZBase2s filter;
            // The rate has to be set before the coefficients, because the transform uses the rate
            // in force when the set is given.
            filter.setSampleRate (fs);
            filter.setAnalogCoefficients (secondOrderDen, secondOrderNum);
            const double measured = klavortest::measureGain (
                [&] (double x)
                {
                    filter.processMonoSample (&x);
                    return x;
                },
                f, fs);
            // The bilinear transform bends the frequency axis, so the prototype is evaluated at
            // the warped frequency. At 44100 Hz the digital filter shows at 4000 Hz what the
            // prototype does at about 4112 Hz.
            const double analog =
                klavortest::analogMagnitude (secondOrderDen, secondOrderNum, 2, klavortest::warped (f, fs));
            EXPECT_NEAR (klavortest::toDecibels (measured), klavortest::toDecibels (analog), 0.01)
                << "fs " << fs << " f " << f;
        }
    }
}

TEST (SZFilters, FreshFilterOutputsZero)
{
    SZBase2s fixed;
    SZBase1s fixed1;
    ModSZBase3y gliding;
    ModSZBase1y gliding1;
    for (double x : { 1.0, -0.5, 1.0e6 })
    {
        // Samples are processed in place, so each call needs its own copy of the input.
        double a = x, b = x, c = x, d = x, e = x;
        fixed.processMonoSample (&a);
        fixed1.processMonoSample (&b);
        gliding.processStereoSample (&c, &d);
        gliding1.processMonoSample (&e);
        EXPECT_EQ (a, 0.0);
        EXPECT_EQ (b, 0.0);
        EXPECT_EQ (c, 0.0);
        EXPECT_EQ (d, 0.0);
        EXPECT_EQ (e, 0.0);
    }

    gliding.setAnalogCoefficients (thirdDenA, thirdNumA);
    // initialise() must drop the set given just before it. If that set survived, the input of 1.0
    // would give a nonzero output.
    gliding.initialise();
    double y = 1.0;
    gliding.processMonoSample (&y);
    EXPECT_EQ (y, 0.0) << "re-initialised filter forgets its coefficients";
}

TEST (SZFilters, RampLengthByRateBand)
{
    struct Case
    {
        float fs;
        int length;
    };
    // Each band edge is tested from both sides: the length doubles at 34050, 68000 and 136000 Hz,
    // and the edge itself belongs to the longer ramp. For example, 67999 gives 2048 and 68000
    // gives 4096.
    const Case cases[] = { { 22050.0f, 1024 },  { 34049.0f, 1024 }, { 34050.0f, 2048 }, { 48000.0f, 2048 },
                           { 67999.0f, 2048 },  { 68000.0f, 4096 }, { 96000.0f, 4096 }, { 135999.0f, 4096 },
                           { 136000.0f, 8192 }, { 384000.0f, 8192 } };

    // A filter that was never given a rate has the length of the 44100 Hz band.
    EXPECT_EQ (ModSZBase3y().getRampLength(), 2048);
    for (const auto& c : cases)
    {
        ModSZBase3y third;
        ModSZBase1y first;
        third.setSampleRate (c.fs);
        first.setSampleRate (c.fs);
        EXPECT_EQ (third.getRampLength(), c.length) << c.fs;
        EXPECT_EQ (first.getRampLength(), c.length) << c.fs;
    }
}

TEST (SZFilters, FirstSetAppliesAtOnceLaterSetsWaitForBlockStart)
{
    ModSZBase3y filter;
    filter.setAnalogCoefficients (thirdDenA, thirdNumA);
    double x = 0.0;
    // One sample has to run before the coefficients are read, so that the first set is surely in
    // use.
    filter.processMonoSample (&x);
    EXPECT_EQ (flatten (filter.getCurrentCoefficients()), flatten (expected<3> (thirdDenA, thirdNumA, 44100.0f)));

    filter.setAnalogCoefficients (thirdDenB, thirdNumB);
    // No startCoefficientInterpolation() is called here, so the second set stays pending however
    // many samples pass.
    for (int i = 0; i < 100; ++i)
        filter.processMonoSample (&x);
    EXPECT_EQ (flatten (filter.getCurrentCoefficients()), flatten (expected<3> (thirdDenA, thirdNumA, 44100.0f)))
        << "a later set changes nothing until the next block start";
    EXPECT_FALSE (filter.isGliding());
}

TEST (SZFilters, GlideIsLinearAndLandsExactlyOnTarget)
{
    ModSZBase3y filter;
    filter.setSampleRate (48000.0f);
    const int length = filter.getRampLength();
    ASSERT_EQ (length, 2048);

    filter.setAnalogCoefficients (thirdDenA, thirdNumA);
    double x = 0.0;
    // Uses up the jump reserved for the first set. Without this step, set B would not have a
    // settled set A to glide from.
    filter.processMonoSample (&x);

    filter.setAnalogCoefficients (thirdDenB, thirdNumB);
    filter.startCoefficientInterpolation();

    const auto start = flatten (expected<3> (thirdDenA, thirdNumA, 48000.0f));
    const auto target = flatten (expected<3> (thirdDenB, thirdNumB, 48000.0f));

    for (int n = 1; n <= length; ++n)
    {
        double l = 0.1, r = -0.1;
        filter.processStereoSample (&l, &r); // a stereo frame counts once
        const auto current = flatten (filter.getCurrentCoefficients());
        if (n == length)
        {
            // The last step must give the target bit for bit. Adding up 2048 rounded increments
            // would not guarantee that, hence the exact comparison here and a tolerance of a few
            // rounding units at the other points.
            EXPECT_EQ (current, target);
        }
        else if (n == 1 || n == length / 2 || n == length - 1)
        {
            // After n samples a coefficient has covered n / 2048 of its way: half of it at n =
            // 1024, and all but one step at n = 2047.
            for (size_t i = 0; i < current.size(); ++i)
                EXPECT_DOUBLE_EQ (current[i], start[i] + n * ((target[i] - start[i]) * (1.0 / length)))
                    << "sample " << n << " coefficient " << i;
        }
    }
    EXPECT_FALSE (filter.isGliding());
}

TEST (SZFilters, NewSetMidGlideFreezesUntilNextBlock)
{
    ModSZBase1y filter;
    // With a zero s term in the numerators these are plain low-passes with DC gains of 1, 0.2 and
    // 0.7, so the three sets are easy to tell apart.
    const double denA[] = { 1.0, 1.0e-4 }, numA[] = { 1.0, 0.0 };
    const double denB[] = { 1.0, 1.0e-3 }, numB[] = { 0.2, 0.0 };
    const double denC[] = { 1.0, 5.0e-4 }, numC[] = { 0.7, 0.0 };

    filter.setAnalogCoefficients (denA, numA);
    double x = 0.0;
    filter.processMonoSample (&x);
    filter.setAnalogCoefficients (denB, numB);
    filter.startCoefficientInterpolation();
    for (int i = 0; i < 100; ++i)
        filter.processMonoSample (&x);

    // The glide is 100 samples into its 2048 when set C arrives. From here the coefficients must
    // stand still between A and B, because the old target is outdated and the new one waits for a
    // block start.
    filter.setAnalogCoefficients (denC, numC);
    const auto frozen = flatten (filter.getCurrentCoefficients());
    for (int i = 0; i < 500; ++i)
        filter.processMonoSample (&x);
    EXPECT_EQ (flatten (filter.getCurrentCoefficients()), frozen);

    // The next glide starts from the frozen values and lands on the newest target.
    filter.startCoefficientInterpolation();
    filter.processMonoSample (&x);
    const auto afterOne = flatten (filter.getCurrentCoefficients());
    const auto targetC = flatten (expected<1> (denC, numC, 44100.0f));
    for (size_t i = 0; i < afterOne.size(); ++i)
        EXPECT_DOUBLE_EQ (afterOne[i], frozen[i] + (targetC[i] - frozen[i]) * (1.0 / 2048.0));
    // Starts at 1 because one sample of this glide has already run, which makes 2048 in total.
    for (int i = 1; i < filter.getRampLength(); ++i)
        filter.processMonoSample (&x);
    EXPECT_EQ (flatten (filter.getCurrentCoefficients()), targetC);
}

// A rate change in the middle of a glide lands on the glide's target, for a
// longer and a shorter new length alike; the filter never stays between sets.
TEST (SZFilters, RateChangeMidGlideSnapsToTheTarget)
{
    for (const float newRate : { 96000.0f, 32000.0f })
    {
        ModSZBase3y filter;
        filter.setSampleRate (48000.0f);
        filter.setAnalogCoefficients (thirdDenA, thirdNumA);
        double x = 0.0;
        filter.processMonoSample (&x);
        filter.setAnalogCoefficients (thirdDenB, thirdNumB);
        filter.startCoefficientInterpolation();
        // 1500 samples lie inside the 2048 of the old length. They are past the 1024 that 32000 Hz
        // gives and short of the 4096 at 96000 Hz, so the two rates test both sides.
        for (int i = 0; i < 1500; ++i)
            filter.processMonoSample (&x);
        ASSERT_TRUE (filter.isGliding());

        filter.setSampleRate (newRate);
        for (int i = 0; i < 10000; ++i)
            filter.processMonoSample (&x);
        EXPECT_FALSE (filter.isGliding()) << newRate;
        // The expected set is still the one for 48000 Hz: a rate change does not recompute
        // coefficients already given. A caller who wants them right for the new rate must set them
        // again.
        EXPECT_EQ (flatten (filter.getCurrentCoefficients()), flatten (expected<3> (thirdDenB, thirdNumB, 48000.0f)))
            << newRate;
    }
}

TEST (SZFilters, OutputPrecisionByMember)
{
    ModSZBase3y gliding;
    SZBase2s fixed;
    gliding.setAnalogCoefficients (thirdDenA, thirdNumA);
    fixed.setAnalogCoefficients (secondOrderDen, secondOrderNum);

    bool fixedHasDoubleOnlyValue = false;
    for (int n = 0; n < 2000; ++n)
    {
        const double in = 0.3 * std::sin (0.01 * n) + 0.1 * std::sin (0.37 * n);
        double g = in, f = in;
        gliding.processMonoSample (&g);
        fixed.processMonoSample (&f);
        // A value that survives the trip through float unchanged was already rounded to float, so
        // the gliding filter gives float precision even through its double interface.
        EXPECT_EQ (g, (double) (float) g);
        // One value that float cannot hold is enough to prove double output, since single samples
        // may fit a float by chance.
        fixedHasDoubleOnlyValue = fixedHasDoubleOnlyValue || f != (double) (float) f;
    }
    EXPECT_TRUE (fixedHasDoubleOnlyValue) << "fixed members keep full double output";
}

// The guard rounds the recursion on the grid of 1e-20: a fast pole decays to
// exactly 0, a slow one settles on a tiny normal value; neither goes denormal.
// The filters carry no denormal guard; with flush-to-zero set, as the preamp
// sets it, a decay never lingers in denormals and a fast one reaches zero.
TEST (SZFilters, DecayUnderFlushToZeroLeavesNoDenormals)
{
    const ScopedFlushToZero flushToZero;
    struct Case
    {
        double timeConstant;
        bool reachesZero;
    };
    // With K = 88200 the pole is (K * T - 1) / (K * T + 1) for a time constant T. 1.0e-5 gives
    // about -0.063, which dies out within a few hundred samples, and 1.0e-3 gives about 0.978,
    // which needs tens of thousands.
    const Case cases[] = { { 1.0e-5, true }, { 1.0e-3, false } };

    for (const auto& c : cases)
    {
        SZBase1s filter;
        const double den[] = { 1.0, c.timeConstant }, num[] = { 1.0, 0.0 };
        filter.setAnalogCoefficients (den, num);
        double y = 1.0;
        filter.processMonoSample (&y);

        for (int n = 0; n < 100000; ++n)
        {
            y = 0.0;
            filter.processMonoSample (&y);
            ASSERT_TRUE (y == 0.0 || std::fpclassify (y) == FP_NORMAL) << "denormal at sample " << n;
        }
        if (c.reachesZero)
            EXPECT_EQ (y, 0.0);
        else
            EXPECT_LT (std::abs (y), 1.0e-33);
    }
}

TEST (SZFilters, NonFiniteInputPoisonsUntilClearState)
{
    ModSZBase3y filter;
    filter.setAnalogCoefficients (thirdDenA, thirdNumA);
    for (const double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        double x = bad;
        filter.processMonoSample (&x);
        double y = 0.5;
        filter.processMonoSample (&y);
        EXPECT_FALSE (std::isfinite (y)) << "the history holds the bad value";

        // Must clear the history but keep the coefficients: the nonzero output below proves the
        // second part, since a filter without a set gives 0. The next bad value then reuses the
        // same filter.
        filter.clearState();
        y = 0.5;
        filter.processMonoSample (&y);
        EXPECT_TRUE (std::isfinite (y));
        EXPECT_NE (y, 0.0);
    }
}

TEST (SZFilters, StereoChannelsAreIndependent)
{
    ModSZBase3y stereo, mono;
    stereo.setAnalogCoefficients (thirdDenA, thirdNumA);
    mono.setAnalogCoefficients (thirdDenA, thirdNumA);
    for (int n = 0; n < 300; ++n)
    {
        double l = std::sin (0.05 * n), r = 0.0, m = l;
        stereo.processStereoSample (&l, &r);
        mono.processMonoSample (&m);
        EXPECT_EQ (l, m);
        EXPECT_EQ (r, 0.0);
    }
}

// A control thread publishes random valid sets while the audio thread filters
// and starts glides per block; run under ThreadSanitizer this shows the
// hand-over is race-free.
TEST (SZFilters, ConcurrentSetsNeverTear)
{
    ModSZBase3y filter;
    filter.setSampleRate (44100.0f);

    constexpr int numSets = 64;
    std::vector<std::array<double, 4>> dens (numSets), nums (numSets);
    std::vector<std::vector<double>> given (numSets);
    std::mt19937 rng (1234);
    std::uniform_real_distribution<double> u (0.5, 2.0);
    for (int i = 0; i < numSets; ++i)
    {
        // A third-order denominator is stable while d1 * d2 > d0 * d3. The worst draw gives 5.0e-4
        // * 1.5e-7 = 7.5e-11 against 4.0e-11, so every set here is stable by itself.
        dens[(size_t) i] = { 1.0, 1.0e-3 * u (rng), 3.0e-7 * u (rng), 2.0e-11 * u (rng) };
        nums[(size_t) i] = { u (rng), 5.0e-4 * u (rng), 1.0e-7 * u (rng), 1.0e-11 * u (rng) };
        given[(size_t) i] = flatten (expected<3> (dens[(size_t) i].data(), nums[(size_t) i].data(), 44100.0f));
    }

    filter.setAnalogCoefficients (dens[0].data(), nums[0].data());

    // The control thread writes bursts of sets while the audio thread runs;
    // after each burst it names its last set and waits until the audio thread
    // has glided onto it.
    constexpr int numBursts = 40;
    // lastOfBurst packs the set index and the burst into one number, index + burst * 64. In burst
    // 3, index 10 is stored as 202. The largest number of an earlier burst is 191, below 3 * 64,
    // so an old value is never taken for a new one.
    std::atomic<int> lastOfBurst{ -1 }, acknowledged{ -1 };
    std::thread control (
        [&]
        {
            std::mt19937 pick (99);
            for (int burst = 0; burst < numBursts; ++burst)
            {
                size_t i = 0;
                for (int k = 0; k < 500; ++k)
                {
                    i = (size_t) (pick() % numSets);
                    filter.setAnalogCoefficients (dens[i].data(), nums[i].data());
                }
                // The release store pairs with the acquire load in the audio loop, so a thread
                // that sees this number also sees the sets written before it.
                lastOfBurst.store ((int) i + burst * numSets, std::memory_order_release);
                while (acknowledged.load (std::memory_order_acquire) != burst)
                    std::this_thread::yield();
            }
        });

    const double x = 0.25;
    for (int burst = 0; burst < numBursts;)
    {
        filter.startCoefficientInterpolation();
        for (int n = 0; n < 32; ++n)
        {
            double y = x;
            filter.processMonoSample (&y);
            ASSERT_TRUE (std::isfinite (y));
        }

        const int last = lastOfBurst.load (std::memory_order_acquire);
        if (last >= burst * numSets)
        {
            // The control thread is now waiting, so no new set can freeze this glide and a full
            // ramp length must end on the last set named.
            filter.startCoefficientInterpolation();
            for (int n = 0; n < filter.getRampLength(); ++n)
            {
                double y = x;
                filter.processMonoSample (&y);
            }
            EXPECT_EQ (flatten (filter.getCurrentCoefficients()), given[(size_t) (last - burst * numSets)])
                << "burst " << burst;
            // Stores the finished burst and only then counts up, which frees the control thread
            // for the next burst.
            acknowledged.store (burst++, std::memory_order_release);
        }
    }
    control.join();
}
