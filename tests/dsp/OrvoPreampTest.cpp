/*
 * Runs whole preamps on synthetic signals and compares the output with a reference: the input
 * itself, a separately run alignment filter, or another preamp prepared differently. The fixture
 * prepares the module, changes parameters and feeds audio in blocks; a change shows in the blocks
 * that follow, and work left to the timer waits until a test calls timerCallback. The state
 * numbers met here are 0 off, 2 on, 5 fading to silence, 6 silent until the timer has applied an
 * oversampling change, and 4 fading back in. Tests that play audio for several settings take a new
 * preamp for each, because filters, fades and gains carry over between blocks.
 */
#include "dsp/OrvoPreamp.h"
#include "dsp/VectorPath.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>

namespace
{
using Values = std::array<float, OrvoPreamp::numParameters>;

// The plug-in's defaults, normalised as its processor hands them over.
constexpr Values processorDefaults{ 1.0f, 0.5f, 1.0f / 1.00000095f, 0.784f, 0.768f, 0.568f, 1.0f, 0.236f, 0.42f,
                                    1.0f, 0.0f };

// Turns index 0 to 3 into the normalised parameter value. The divisor lies slightly above 3, so
// index 3 gives about 0.9999997 and stays just under 1.
float oversamplingValue (int k) { return (float) k / 3.00000095f; }

// The phase is computed from the sample index in double precision, so it does not drift over long
// signals, and the signal starts at phase 0.
std::vector<float> sine (double fs, double f, float amplitude, size_t n)
{
    std::vector<float> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = amplitude * (float) std::sin (2.0 * 3.14159265358979 * f * (double) i / fs);
    return x;
}

// Shared fixture. Its members are public because the case tables hold lambdas that reach them
// through a Preamp reference, which protected access from a derived test class would not allow.
class Preamp : public ::testing::Test
{
public:
    // Tests replace this instance to start again from an untouched module; doing so loses the
    // preparation, so prepare has to follow.
    std::unique_ptr<OrvoPreamp> preamp = std::make_unique<OrvoPreamp>();
    float fs = 48000.0f;
    int blockSize = 256;

    // The order matters: rate and block size come first, then initialise, then the parameter
    // values, and applyAllParameters last so that it finds all of them stored. The rate and block
    // size are also kept for the helpers that cut signals into blocks and count time.
    void prepare (Values values, float rate = 48000.0f, int block = 256)
    {
        fs = rate;
        blockSize = block;
        preamp->setSampleRate (rate);
        preamp->setBlockSize (block, true);
        preamp->initialise();
        for (int i = 0; i < OrvoPreamp::numParameters; ++i)
            preamp->setParameter (i, values[(size_t) i]);
        preamp->applyAllParameters();
    }

    // Storing a value and acting on it are separate steps: setParameter comes first so that
    // parameterChanged finds the new value. Audio picks the change up in the blocks processed
    // afterwards.
    void set (int index, float value)
    {
        preamp->setParameter (index, value);
        preamp->parameterChanged (index);
    }

    // Processes x in place, in blocks, mono.
    void run (std::vector<float>& x, size_t from = 0, size_t to = std::numeric_limits<size_t>::max())
    {
        // Clamping lets the default argument mean the end of the signal. A length that is no
        // multiple of the block size ends in a short block: 1000 samples at 256 run as three full
        // blocks and one of 232. The timer is not ticked here, so a change that needs it stays
        // pending; use play for those.
        to = std::min (to, x.size());
        for (size_t i = from; i < to; i += (size_t) blockSize)
            preamp->processMono (x.data() + i, (int) std::min ((size_t) blockSize, to - i));
    }

    // The length is taken from the left channel, so the right one must be at least as long.
    void runStereo (std::vector<float>& l, std::vector<float>& r)
    {
        for (size_t i = 0; i < l.size(); i += (size_t) blockSize)
        {
            const int n = (int) std::min ((size_t) blockSize, l.size() - i);
            preamp->processStereo (l.data() + i, r.data() + i, n);
        }
    }

    // Processes x in blocks, ticking the timer every 100 ms of audio as the
    // message thread would; records the state after each block.
    void play (std::vector<float>& x, size_t from = 0, size_t to = std::numeric_limits<size_t>::max(),
               std::vector<int>* states = nullptr)
    {
        // As in run, the range is clamped to the signal, so callers may leave the end open.
        to = std::min (to, x.size());
        for (size_t i = from; i < to; i += (size_t) blockSize)
        {
            preamp->processMono (x.data() + i, (int) std::min ((size_t) blockSize, to - i));
            if (states != nullptr)
                states->push_back (preamp->getState());
            // The count advances by whole blocks, so a tick falls on the first block boundary at
            // or past 100 ms. At 48 kHz with blocks of 256 that is after 19 blocks, 4864 samples,
            // since 18 blocks make only 4608 of the 4800.
            if ((samplesSinceTick += blockSize) >= (int) (0.1 * fs))
            {
                samplesSinceTick = 0;
                preamp->timerCallback();
            }
        }
    }

    // The oversampling index the dry path runs at (-1 if none fits): with
    // dry/wet at 0 after silence, the output is the input through the
    // alignment filters of that index.
    int dryPathIndex()
    {
        // The measurement disturbs the preamp: it plays about 0.6 s of audio and may tick the
        // timer. Only the dry/wet value is put back, so call this after the checks on state and
        // output.
        const float wet = preamp->getParameter (OrvoPreamp::dryWet);
        set (OrvoPreamp::dryWet, 0.0f);
        // Half a second of silence lets the dry/wet glide finish and flushes older audio out of
        // the alignment filters, so that a freshly built reference can match.
        std::vector<float> silence ((size_t) (fs / 2), 0.0f);
        play (silence);
        const auto probe = klavortest::guitarPhrase (fs, 0.1, 0.5f);
        auto x = probe;
        play (x);
        set (OrvoPreamp::dryWet, wet);

        for (int k = 0; k < 4; ++k)
        {
            // A new reference for each index starts with empty filters, the condition the silence
            // has brought the preamp to.
            OversamplingAlignment reference;
            reference.setSampleRate (fs);
            reference.setOversamplingIndex (k);
            reference.update();
            auto expected = probe;
            reference.processMono (expected.data(), (int) expected.size());
            float worst = 0.0f;
            for (size_t i = 0; i < x.size(); ++i)
                worst = std::max (worst, std::abs (x[i] - expected[i]));
            // The tolerance absorbs what may be left of the old signal and rounding. The lowest
            // matching index wins, and the loop covers 1x to 8x.
            if (worst < 1.0e-6f)
                return k;
        }
        return -1;
    }

    // Kept across calls to play, so that the tick rhythm continues when a signal is played in
    // parts. Tests that compare runs or start a new case set it back to 0.
    int samplesSinceTick = 0;

    // Runs silence until the preamp reaches a state, ticking the timer as the
    // message thread would every 100 ms.
    bool runUntilState (int state, double maxSeconds)
    {
        std::vector<float> block ((size_t) blockSize, 0.0f);
        int sinceTick = 0;
        // The time limit keeps a state that never comes from hanging the test. At 48 kHz and 0.2 s
        // the loop runs at most 38 blocks of 256. It counts ticks on its own and leaves
        // samplesSinceTick alone.
        for (int done = 0; done < (int) (maxSeconds * fs); done += blockSize)
        {
            if (preamp->getState() == state)
                return true;
            preamp->processMono (block.data(), blockSize);
            if ((sinceTick += blockSize) >= (int) (0.1 * fs))
            {
                sinceTick = 0;
                preamp->timerCallback();
            }
        }
        // The last block may have brought the state about after the check at the top of the loop,
        // so it is read once more.
        return preamp->getState() == state;
    }
};

// Works on a copy and returns it, so calls can be nested to change several values while the
// defaults stay as they are. The index is not checked and must lie within the array.
Values with (Values v, int index, float value)
{
    v[(size_t) index] = value;
    return v;
}
} // namespace

TEST_F (Preamp, PassesBlocksUnchangedBeforePreparationAndWhileOff)
{
    // The fixed seed gives the same noise in every run, so a failure can be repeated.
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    std::vector<float> input (1000);
    for (auto& v : input)
        v = u (rng);

    auto x = input;
    // Nothing has been prepared at this point: the fixture only constructs the preamp, and no rate
    // or block size has been set.
    preamp->processMono (x.data(), (int) x.size());
    EXPECT_EQ (x, input) << "unprepared";

    prepare (with (processorDefaults, OrvoPreamp::onBypass, 0.0f));
    auto left = input, right = input;
    // Reversing one channel makes the two differ, so swapped or merged channels would show.
    std::reverse (right.begin(), right.end());
    const auto rightIn = right;
    runStereo (left, right);
    EXPECT_EQ (left, input) << "off";
    EXPECT_EQ (right, rightIn) << "off";
    EXPECT_EQ (preamp->getInputLevel(), 0.0f) << "the meter does not run while off";
}

TEST_F (Preamp, FadeLengthsByRate)
{
    struct Case
    {
        float fs;
        int onOff, oversampling, crossfade, warmUp;
    };
    // The oversampling fade is 0.25 s (12000 samples at 48 kHz) and the warm-up 0.35 s (16800).
    // The cross-fade goes by rate band, so 44.1 and 48 kHz share 2048. The on/off fade is just
    // under 4.5 ms: 215 samples at 48 kHz, where 4.5 ms would be 216.
    const Case cases[] = { { 44100.0f, 198, 11025, 2048, 15435 },
                           { 48000.0f, 215, 12000, 2048, 16800 },
                           { 96000.0f, 431, 24000, 4096, 33600 },
                           { 192000.0f, 863, 48000, 8192, 67200 } };
    for (const auto& c : cases)
    {
        // The lengths depend on the rate alone and are asked of the class, so no preamp has to be
        // prepared.
        EXPECT_EQ (OrvoPreamp::onOffFadeLength (c.fs), c.onOff) << c.fs;
        EXPECT_EQ (OrvoPreamp::oversamplingFadeLength (c.fs), c.oversampling) << c.fs;
        EXPECT_EQ (OrvoPreamp::crossfadeLength (c.fs), c.crossfade) << c.fs;
        EXPECT_EQ (OrvoPreamp::warmUpLength (c.fs), c.warmUp) << c.fs;
    }
}

// Switching off fades back to the input over the on/off length, after which
// the output is the input exactly.
TEST_F (Preamp, SwitchingOffReachesTheExactInputAfterTheFade)
{
    for (const float rate : { 44100.0f, 48000.0f, 96000.0f })
    {
        preamp = std::make_unique<OrvoPreamp>();
        prepare (processorDefaults, rate);
        auto x = sine (rate, 220.0, 0.3f, 20000);
        const auto input = x;
        // 4096 samples are 16 full blocks, so the switch comes at a block boundary and the fade
        // can be counted from there.
        run (x, 0, 4096);
        set (OrvoPreamp::onBypass, 0.0f);
        run (x, 4096);

        size_t firstExact = x.size();
        // Searching backwards from the end finds the last sample that differs. A search from the
        // front could stop too early, where the processed signal happens to meet the input during
        // the fade.
        while (firstExact > 4096 && x[firstExact - 1] == input[firstExact - 1])
            --firstExact;
        const auto fadeSamples = (int) (firstExact - 4096);
        const int length = OrvoPreamp::onOffFadeLength (rate);
        // The fade may not be shorter than its nominal length, and at most two samples longer.
        EXPECT_GE (fadeSamples, length) << rate;
        EXPECT_LE (fadeSamples, length + 2) << rate;
        EXPECT_EQ (preamp->getState(), 0);
    }
}

TEST_F (Preamp, DryWetZeroIsTheAlignedDryInput)
{
    const auto input = klavortest::guitarPhrase (48000.0, 0.5, 0.5f);
    for (int k = 0; k < 4; ++k)
    {
        // Both ends of the input volume must give the same result, which shows that it acts on the
        // wet path only.
        for (const float inputVolume : { 0.0f, 1.0f })
        {
            preamp = std::make_unique<OrvoPreamp>();
            auto values = with (with (processorDefaults, OrvoPreamp::dryWet, 0.0f), OrvoPreamp::oversampling,
                                oversamplingValue (k));
            prepare (with (values, OrvoPreamp::inputVolume, inputVolume));
            auto x = input;
            run (x);

            OversamplingAlignment reference;
            reference.setSampleRate (48000.0f);
            reference.setOversamplingIndex (k);
            reference.update();
            auto expected = input;
            reference.processMono (expected.data(), (int) expected.size());
            // At 1x the reference itself must leave the input untouched, so the comparison below
            // then demands the exact input.
            if (k == 0)
            {
                EXPECT_EQ (expected, input);
            }
            EXPECT_EQ (x, expected) << "k " << k << " input volume " << inputVolume;

            // Stereo: both channels of the dry path, each as alone.
            preamp = std::make_unique<OrvoPreamp>();
            prepare (with (values, OrvoPreamp::inputVolume, inputVolume));
            auto left = input, right = input;
            // The channels get different signals, so the exact comparison would catch any mixing
            // between the two.
            std::reverse (right.begin(), right.end());
            auto expectedLeft = left, expectedRight = right;
            runStereo (left, right);
            OversamplingAlignment stereoReference;
            stereoReference.setSampleRate (48000.0f);
            stereoReference.setOversamplingIndex (k);
            stereoReference.update();
            stereoReference.processStereo (expectedLeft.data(), expectedRight.data(), (int) input.size());
            EXPECT_EQ (left, expectedLeft) << "stereo k " << k;
            EXPECT_EQ (right, expectedRight) << "stereo k " << k;
        }
    }
}

TEST_F (Preamp, MeterFollowsPeaksAndReleases)
{
    prepare (processorDefaults);

    std::vector<float> block ((size_t) blockSize, 0.0f);
    // The peak sits on the last sample, so the meter has no time to release before it is read. The
    // negative sign shows that it follows the magnitude.
    block.back() = -0.7f;
    preamp->processMono (block.data(), blockSize);
    EXPECT_FLOAT_EQ (preamp->getInputLevel(), 0.7f);

    std::fill (block.begin(), block.end(), 0.0f);
    block.back() = 1.5f;
    preamp->processMono (block.data(), blockSize);
    EXPECT_EQ (preamp->getInputLevel(), 1.0f) << "clamped";

    // A factor e every 0.2 s of silence.
    std::vector<float> silence ((size_t) (0.2 * fs), 0.0f);
    run (silence);
    // 0.2 s of silence is one time constant: from the clamped 1.0 the level falls to 1/e, about
    // 0.368.
    EXPECT_NEAR (preamp->getInputLevel(), std::exp (-1.0f), 1e-3);

    // Five seconds are 25 time constants. Decay alone would leave about 1.4e-11, which a float can
    // hold, so an exact 0 needs the snap.
    std::vector<float> longSilence ((size_t) (5.0 * fs), 0.0f);
    run (longSilence);
    EXPECT_EQ (preamp->getInputLevel(), 0.0f) << "snaps to 0 near silence";

    std::vector<float> left ((size_t) blockSize, 0.0f), right ((size_t) blockSize, 0.0f);
    // Only the right channel carries a signal, so a meter reading the left one alone would stay at
    // 0.
    right.back() = 0.5f;
    runStereo (left, right);
    EXPECT_FLOAT_EQ (preamp->getInputLevel(), 0.5f) << "stereo takes the larger channel";
}

TEST_F (Preamp, BlockLongerThanAnnouncedEqualsSmallerBlocks)
{
    const auto input = klavortest::guitarPhrase (48000.0, 0.3, 0.5f);
    prepare (with (processorDefaults, OrvoPreamp::oversampling, oversamplingValue (1)), 48000.0f, 256);
    auto whole = input;
    // The preamp was told 256 samples and gets 1000. The 0.3 s phrase has 14400 samples, so 14
    // calls run and the last 400 samples stay as they were, in both signals alike.
    for (size_t i = 0; i + 1000 <= whole.size(); i += 1000)
        preamp->processMono (whole.data() + i, 1000);

    OrvoPreamp second;
    second.setSampleRate (48000.0f);
    // The second preamp is told 1000 and gets less, so the announced size differs from the first
    // one's as well as the way the signal is cut.
    second.setBlockSize (1000, true);
    second.initialise();
    for (int i = 0; i < OrvoPreamp::numParameters; ++i)
        second.setParameter (i, with (processorDefaults, OrvoPreamp::oversampling, oversamplingValue (1))[(size_t) i]);
    second.applyAllParameters();
    auto pieces = input;
    for (size_t i = 0; i + 1000 <= pieces.size(); i += 1000)
        for (size_t j = 0; j < 1000; j += 256)
            second.processMono (pieces.data() + i + j, (int) std::min<size_t> (256, 1000 - j));

    EXPECT_EQ (whole, pieces);
}

// With the plug-in's default settings a guitar peaking at 0.5 comes out at a
// usable level, without DC, in both chains at every factor.
TEST_F (Preamp, UsableLevelsInBothChainsAtEveryFactor)
{
    const auto input = klavortest::guitarPhrase (48000.0, 2.0, 0.5f);
    const double inputRms = klavortest::rms (input);

    for (int chain = 0; chain < 2; ++chain)
    {
        for (int k = 0; k < 4; ++k)
        {
            preamp = std::make_unique<OrvoPreamp>();
            // The chain index maps to the boost parameter: 0 selects the normal chain, and a value
            // just under 1 the boost chain.
            auto values =
                with (with (processorDefaults, OrvoPreamp::boostOffOn, chain == 0 ? 0.0f : 1.0f / 1.00000095f),
                      OrvoPreamp::oversampling, oversamplingValue (k));
            prepare (values);
            auto x = input;
            run (x);

            // The first 0.2 s, 9600 samples, are left out of the level and the mean so that the
            // onset does not count.
            const size_t settled = (size_t) (0.2 * fs);
            const double ratioDb = 20.0 * std::log10 (klavortest::rms (x, settled) / inputRms);
            std::cout << "chain " << chain << " factor " << (1 << k) << ": output/input RMS " << ratioDb << " dB, mean "
                      << klavortest::mean (x, settled) << "\n";
            // 12 dB either way means an output between about a quarter and four times the input's
            // RMS.
            EXPECT_LT (std::abs (ratioDb), 12.0) << "chain " << chain << " k " << k;
            EXPECT_LT (std::abs (klavortest::mean (x, settled)), 1.0e-3) << "chain " << chain << " k " << k;
            for (float v : x)
                ASSERT_TRUE (std::isfinite (v));
        }
    }
}

// Each transition moves the output no faster than the steady signals on
// either side of it do, plus a small margin.
TEST_F (Preamp, TransitionsDoNotClick)
{
    // Each change is a function on the fixture, so it goes through set like an ordinary parameter
    // change and is made while audio is running.
    struct Case
    {
        const char* name;
        Values before;
        std::function<void (Preamp&)> change;
        double seconds;
    };
    const auto boostOff = with (processorDefaults, OrvoPreamp::boostOffOn, 0.0f);
    const Case cases[] = {
        { "switch off", processorDefaults, [] (Preamp& t) { t.set (OrvoPreamp::onBypass, 0.0f); }, 0.1 },
        { "switch on", with (processorDefaults, OrvoPreamp::onBypass, 0.0f),
          [] (Preamp& t) { t.set (OrvoPreamp::onBypass, 1.0f); }, 0.1 },
        { "boost on", boostOff, [] (Preamp& t) { t.set (OrvoPreamp::boostOffOn, 1.0f); }, 0.2 },
        { "boost off", processorDefaults, [] (Preamp& t) { t.set (OrvoPreamp::boostOffOn, 0.0f); }, 0.2 },
        { "oversampling 4x", processorDefaults,
          [] (Preamp& t) { t.set (OrvoPreamp::oversampling, oversamplingValue (2)); }, 1.0 },
        { "gain sweep", processorDefaults, [] (Preamp& t) { t.set (OrvoPreamp::gain, 1.0f); }, 0.2 },
        { "level sweep", processorDefaults, [] (Preamp& t) { t.set (OrvoPreamp::level, 0.9f); }, 0.2 },
    };

    // 2.5 s leave room for the steady stretch before the change, the transition, and another
    // steady stretch at the end.
    const auto input = sine (48000.0, 196.0, 0.4f, (size_t) (48000 * 2.5));
    const size_t changeAt = 48000;

    for (const auto& c : cases)
    {
        preamp = std::make_unique<OrvoPreamp>();
        prepare (c.before);
        auto x = input;
        // 48000 is no multiple of 256, so this ends with a block of 128 samples and the blocks
        // after the change count from there.
        run (x, 0, changeAt);
        c.change (*this);
        int sinceTick = 0;
        for (size_t i = changeAt; i < x.size(); i += (size_t) blockSize)
        {
            // One block at a time, with a tick about every 100 ms: the oversampling case needs the
            // timer to get past its silence.
            run (x, i, i + (size_t) blockSize);
            if ((sinceTick += blockSize) >= 4800)
            {
                sinceTick = 0;
                preamp->timerCallback();
            }
        }

        // The window must contain the whole transition. The oversampling change gets 1 s because
        // it fades out for 0.25 s, waits for a tick, and fades in again.
        const size_t end = changeAt + (size_t) (c.seconds * 48000.0);
        const float steadyBefore = klavortest::largestStep (x, changeAt - 24000, changeAt);
        const float steadyAfter = klavortest::largestStep (x, x.size() - 24000, x.size());
        const float during = klavortest::largestStep (x, changeAt, end);
        // The steady signal moves by itself, so the louder side sets the limit: a largest step of
        // 0.05 there allows 0.055 + 0.01 = 0.065 during the change.
        const float bound = std::max (steadyBefore, steadyAfter) * 1.1f + 0.01f;
        std::cout << c.name << ": largest step before " << steadyBefore << ", during " << during << ", after "
                  << steadyAfter << "\n";
        EXPECT_LE (during, bound) << c.name;
    }
}

// On a quiet low note the chain is nearly linear and its output smooth, so a
// switch that jumps shows as a step many times the steady signals' largest;
// made at three points of the note's cycle, it cannot hide in a zero
// crossing. Every transition stays within twice the steady steps.
TEST_F (Preamp, TransitionsOnAQuietNoteHaveNoStep)
{
    // Unlike the test above, a case names its settings before and after; the parameters to set are
    // found by comparing the two.
    struct Case
    {
        const char* name;
        Values before, after;
        double seconds;
    };
    const auto boostOff = with (processorDefaults, OrvoPreamp::boostOffOn, 0.0f);
    const auto off = with (processorDefaults, OrvoPreamp::onBypass, 0.0f);
    const Case cases[] = {
        { "switch off", processorDefaults, off, 0.1 },
        { "switch on", off, processorDefaults, 0.1 },
        { "boost on", boostOff, processorDefaults, 0.2 },
        { "boost off", processorDefaults, boostOff, 0.2 },
        { "oversampling 4x", processorDefaults,
          with (processorDefaults, OrvoPreamp::oversampling, oversamplingValue (2)), 1.0 },
        { "gain sweep", processorDefaults, with (processorDefaults, OrvoPreamp::gain, 1.0f), 0.2 },
        { "level sweep", processorDefaults, with (processorDefaults, OrvoPreamp::level, 0.9f), 0.2 },
        { "input volume", processorDefaults, with (processorDefaults, OrvoPreamp::inputVolume, 0.9f), 0.2 },
        // From full wet the dry path was stopped: it restarts before the glide.
        { "dry/wet", processorDefaults, with (processorDefaults, OrvoPreamp::dryWet, 0.3f), 0.2 },
        { "dry/wet back to full wet", with (processorDefaults, OrvoPreamp::dryWet, 0.3f), processorDefaults, 0.2 },
    };

    // 110 Hz: a cycle is 436 samples; the changes come a third of one apart.
    const auto input = sine (48000.0, 110.0, 0.002f, (size_t) (48000 * 2.5));

    for (const auto& c : cases)
    {
        float worst = 0.0f, bound = 0.0f;
        // A third of 436 samples is about 145, so the three offsets hit the sine at phases about
        // 120 degrees apart.
        for (const size_t changeAt : { 48000u, 48000u + 145u, 48000u + 290u })
        {
            preamp = std::make_unique<OrvoPreamp>();
            // The new preamp should see its first tick at the same distance in each run, so the
            // counter left by the last one is dropped.
            samplesSinceTick = 0;
            prepare (c.before);
            auto x = input;
            run (x, 0, changeAt);
            // Only values that differ are set, so a transition is caused by the parameter under
            // test and not by repeats of the others.
            for (int i = 0; i < OrvoPreamp::numParameters; ++i)
                if (c.after[(size_t) i] != c.before[(size_t) i])
                    set (i, c.after[(size_t) i]);
            play (x, changeAt);

            const size_t end = changeAt + (size_t) (c.seconds * 48000.0);
            const float steady = std::max (klavortest::largestStep (x, changeAt - 24000, changeAt),
                                           klavortest::largestStep (x, x.size() - 24000, x.size()));
            // The step is taken relative to the steady signal of the same run, and the worst of
            // the three phases counts. The bound is gathered only for the printed line.
            worst = std::max (worst, klavortest::largestStep (x, changeAt, end) / steady);
            bound = std::max (bound, steady);
        }
        std::cout << c.name << ": largest step during the change / steady " << worst << " (steady " << bound << ")\n";
        EXPECT_LE (worst, 2.0f) << c.name;
    }
}

TEST_F (Preamp, OnOffReversalHasNoStep)
{
    prepare (processorDefaults);
    auto x = sine (48000.0, 196.0, 0.4f, 48000);
    run (x, 0, 24000);
    set (OrvoPreamp::onBypass, 0.0f);
    // 100 samples lie inside the 215-sample fade, so switching back on has to turn a half-finished
    // fade round, not start a new one.
    run (x, 24000, 24000 + 100);
    set (OrvoPreamp::onBypass, 1.0f);
    run (x, 24100);

    const float steady = klavortest::largestStep (x, 12000, 24000);
    // The window of 1000 samples holds the 100 of the way out and the full length of a fade back
    // in.
    EXPECT_LE (klavortest::largestStep (x, 24000, 25000), steady * 1.1f + 0.01f);
    // State 2 shows that the reversed fade ran to its end and the preamp is plainly on again.
    EXPECT_EQ (preamp->getState(), 2);
}

TEST_F (Preamp, OversamplingChangeWhileOnFadesThroughSilence)
{
    prepare (processorDefaults);
    std::vector<float> block ((size_t) blockSize, 0.1f);
    preamp->processMono (block.data(), blockSize);
    set (OrvoPreamp::oversampling, oversamplingValue (3));
    // The request is taken up by the audio side, so the state is read only after a further block.
    preamp->processMono (block.data(), blockSize);
    EXPECT_EQ (preamp->getState(), 5);

    // Ticks during the fade to silence change nothing.
    preamp->timerCallback();
    preamp->processMono (block.data(), blockSize);
    EXPECT_EQ (preamp->getState(), 5);

    // The fade to silence takes 12000 samples at 48 kHz, so one second is ample.
    ASSERT_TRUE (runUntilState (6, 1.0));
    // A loud block is fed on purpose: zeros at the output then come from the muting and not from a
    // silent input.
    std::fill (block.begin(), block.end(), 0.3f);
    preamp->processMono (block.data(), blockSize);
    EXPECT_TRUE (std::all_of (block.begin(), block.end(), [] (float v) { return v == 0.0f; })) << "silent";

    // In the silent state the tick applies the new factor; the block after it starts the fade back
    // in, state 4.
    preamp->timerCallback();
    preamp->processMono (block.data(), blockSize);
    EXPECT_EQ (preamp->getState(), 4);
    ASSERT_TRUE (runUntilState (2, 1.0));

    // A repeat of the same request starts nothing.
    set (OrvoPreamp::oversampling, oversamplingValue (3));
    // The factor already in use is asked for again. Were it taken as a change, this block would
    // enter state 5.
    preamp->processMono (block.data(), blockSize);
    EXPECT_EQ (preamp->getState(), 2);
}

TEST_F (Preamp, OversamplingChangeWhileOffAppliesAtTheNextTick)
{
    prepare (with (processorDefaults, OrvoPreamp::onBypass, 0.0f));
    set (OrvoPreamp::oversampling, oversamplingValue (2));
    const auto input = klavortest::guitarPhrase (48000.0, 0.2, 0.5f);
    auto x = input;
    // While off the output has to stay the input both before the tick and after it, so applying
    // the change may not be heard.
    run (x);
    EXPECT_EQ (x, input);
    preamp->timerCallback();
    x = input;
    run (x);
    EXPECT_EQ (x, input);
    EXPECT_EQ (preamp->getState(), 0);

    // Switched on with dry/wet at 0, the dry path now runs at 4x.
    set (OrvoPreamp::dryWet, 0.0f);
    // Dry/wet is already at 0 when the preamp comes on, so what appears after the fade is the dry
    // path alone, whose filters reveal the factor in use.
    set (OrvoPreamp::onBypass, 1.0f);
    x = input;
    run (x);
    OversamplingAlignment reference;
    reference.setSampleRate (48000.0f);
    reference.setOversamplingIndex (2);
    reference.update();
    auto expected = input;
    reference.processMono (expected.data(), (int) expected.size());
    // 2000 samples are far past the 215 of the switch-on fade, from where the comparison can be
    // exact.
    const size_t afterFade = 2000;
    EXPECT_TRUE (std::equal (x.begin() + afterFade, x.end(), expected.begin() + afterFade));
}

TEST_F (Preamp, OffDuringFadeToSilenceStillAppliesTheChange)
{
    prepare (processorDefaults);
    std::vector<float> block ((size_t) blockSize, 0.1f);
    set (OrvoPreamp::oversampling, oversamplingValue (1));
    preamp->processMono (block.data(), blockSize);
    ASSERT_EQ (preamp->getState(), 5);
    // The switch comes while the fade to silence runs, so the request has not been applied yet and
    // must outlive the way to off.
    set (OrvoPreamp::onBypass, 0.0f);
    ASSERT_TRUE (runUntilState (0, 0.5));

    // Back on with dry/wet at 0: the dry path runs at 2x.
    preamp->timerCallback();
    set (OrvoPreamp::dryWet, 0.0f);
    set (OrvoPreamp::onBypass, 1.0f);
    const auto input = klavortest::guitarPhrase (48000.0, 0.2, 0.5f);
    auto x = input;
    run (x);
    OversamplingAlignment reference;
    reference.setSampleRate (48000.0f);
    reference.setOversamplingIndex (1);
    reference.update();
    auto expected = input;
    reference.processMono (expected.data(), (int) expected.size());
    // The first 2000 samples hold the switch-on fade and are left out; the rest must equal the 2x
    // reference to the bit.
    EXPECT_TRUE (std::equal (x.begin() + 2000, x.end(), expected.begin() + 2000));
}

TEST_F (Preamp, BoostSwitchCrossfadesAndCanTurnBack)
{
    prepare (processorDefaults);
    ASSERT_EQ (preamp->getAudibleChain(), 1);
    auto x = sine (48000.0, 196.0, 0.4f, 48000);
    run (x, 0, 4096);

    set (OrvoPreamp::boostOffOn, 0.0f);
    // 512 samples are a quarter of the 2048-sample cross-fade, so both chains are heard when the
    // switch is turned back.
    run (x, 4096, 4096 + 512);
    EXPECT_TRUE (preamp->isCrossfading());

    // Back to the chain still heard: the cross-fade turns round.
    set (OrvoPreamp::boostOffOn, 1.0f);
    // The rest of the signal is much longer than the cross-fade, so the turned fade has time to
    // end on the chain it began with.
    run (x, 4096 + 512);
    EXPECT_FALSE (preamp->isCrossfading());
    EXPECT_EQ (preamp->getAudibleChain(), 1);
    const float steady = klavortest::largestStep (x, 0, 4096);
    // The window runs from the first switch past the end of the turned fade, so both turning
    // points are checked.
    EXPECT_LE (klavortest::largestStep (x, 4096, 12000), steady * 1.1f + 0.01f);
}

TEST_F (Preamp, BoostSwitchWhileOffIsHeardWhenSwitchedOn)
{
    prepare (with (processorDefaults, OrvoPreamp::onBypass, 0.0f));
    set (OrvoPreamp::boostOffOn, 0.0f);
    std::vector<float> block ((size_t) blockSize, 0.1f);
    const auto input = block;
    // The switch is pending, yet the output must still be the unprocessed input.
    preamp->processMono (block.data(), blockSize);
    EXPECT_EQ (block, input);
    EXPECT_TRUE (preamp->isCrossfading()) << "prepared, waiting for the chain path";

    set (OrvoPreamp::onBypass, 1.0f);
    ASSERT_TRUE (runUntilState (2, 0.2));
    // 0.1 s are 4800 samples, more than the 2048 of the cross-fade, which could not advance while
    // the preamp was off.
    std::vector<float> rest ((size_t) (0.1 * fs), 0.1f);
    run (rest);
    EXPECT_FALSE (preamp->isCrossfading());
    EXPECT_EQ (preamp->getAudibleChain(), 0);
}

// The host frees, releases or prepares the module again on its own thread
// while the timer warms a chain up on the message thread (a second thread
// stands in for it here): each waits for the callback, and the module it
// leaves is sound.
TEST_F (Preamp, HostStepsWaitForARunningTimerCallback)
{
    enum class Step
    {
        destroy,
        release,
        prepareAgain
    };

    for (const auto step : { Step::destroy, Step::release, Step::prepareAgain })
    {
        // Puts the number of the step into failure messages, since all three share the checks
        // below.
        SCOPED_TRACE ((int) step);
        preamp = std::make_unique<OrvoPreamp>();
        // At 4x the warm-up of the new chain takes a while.
        prepare (with (processorDefaults, OrvoPreamp::oversampling, oversamplingValue (2)));
        // Switched by automation (not the message thread): the timer prepares the chain.
        std::thread ([this] { set (OrvoPreamp::boostOffOn, 0.0f); }).join();

        // Lives in this scope and is used by the timer thread by reference, so the thread has to
        // be joined before the scope ends.
        std::atomic<bool> callbackDone{ false };
        std::thread timer (
            [&]
            {
                preamp->timerCallback();
                callbackDone = true;
            });
        // Waits until the callback is at work, so that the host step overlaps it. The second
        // condition ends the wait when the preparation was over before this loop could see it.
        while (!preamp->isPreparing() && !callbackDone)
            std::this_thread::yield();

        switch (step)
        {
            case Step::destroy:
                // The timer thread has already gone through the pointer and is inside the
                // callback, or done with it; destruction has to wait for the callback to leave the
                // object.
                preamp.reset();
                break;
            case Step::release:
                // After release the module must be neither preparing nor ready: a callback that
                // finished late must not mark it ready again.
                preamp->release();
                EXPECT_FALSE (preamp->isPreparing());
                EXPECT_FALSE (preamp->isReady());
                break;
            case Step::prepareAgain:
            {
                // A new rate and the default factor make the second preparation differ from the
                // one the callback was working for, so leftovers of the old one would matter.
                prepare (processorDefaults, 44100.0f);
                auto x = sine (44100.0, 196.0, 0.4f, 4410);
                run (x);
                EXPECT_TRUE (std::all_of (x.begin(), x.end(), [] (float v) { return std::isfinite (v); }));
                EXPECT_GT (klavortest::rms (x), 1.0e-3);
                break;
            }
        }
        // Destroying a thread that has not been joined ends the program, so all three steps come
        // through here.
        timer.join();
    }
}

TEST_F (Preamp, RecoversFromNonFiniteInput)
{
    for (int k = 0; k < 4; ++k)
    {
        preamp = std::make_unique<OrvoPreamp>();
        prepare (with (processorDefaults, OrvoPreamp::oversampling, oversamplingValue (k)));
        auto x = sine (48000.0, 196.0, 0.4f, 4800);
        // Both bad samples fall into the first block of 256, so the remaining blocks of this
        // signal give the preamp time to recover.
        x[100] = std::numeric_limits<float>::quiet_NaN();
        x[200] = std::numeric_limits<float>::infinity();
        // The output of this run is not checked. The rule tested is only that the next signal
        // comes out finite.
        run (x);
        auto y = sine (48000.0, 196.0, 0.4f, 4800);
        run (y);
        EXPECT_TRUE (std::all_of (y.begin(), y.end(), [] (float v) { return std::isfinite (v); })) << "k " << k;
        // A chain muted for good would also be finite, so the signal must have a level.
        EXPECT_GT (klavortest::rms (y), 1.0e-3) << "k " << k;
    }
}

TEST_F (Preamp, ParameterIndicesOutsideTheTableAreIgnored)
{
    // The table holds indices 0 to 10, so 11 and -1 are the nearest ones outside it. The preamp is
    // not prepared, as these queries do not need it.
    EXPECT_STREQ (preamp->getParameterName (11), "");
    EXPECT_STREQ (preamp->getParameterName (-1), "");
    EXPECT_EQ (preamp->getParameterDefault (11), 0.0f);
    EXPECT_STREQ (preamp->getParameterName (10), "Oversampling");
    EXPECT_EQ (preamp->getParameterDefault (0), 1.0f);
    EXPECT_STREQ (preamp->getName(), "OrvoPreamp");
    EXPECT_EQ (preamp->getNumParameters(), 11);

    // Parameter 3 serves as a witness: a write with a bad index must not land on a neighbouring
    // value.
    const float before = preamp->getParameter (3);
    preamp->setParameter (11, 0.25f);
    preamp->setParameter (-1, 0.25f);
    preamp->parameterChanged (11);
    EXPECT_EQ (preamp->getParameter (3), before);
}

// Every oversampling change is applied, and always through silence, whatever
// switching on comes with it: no step from full wet into a fade-in.
TEST_F (Preamp, OversamplingChangesAreAppliedThroughSilence)
{
    // The change receives the signal as well, because the third case has to run a block of it
    // between its two settings.
    struct Case
    {
        const char* name;
        float on;
        std::function<void (Preamp&, std::vector<float>&)> change;
    };
    const float to4x = oversamplingValue (2);
    const Case cases[] = {
        { "change while on", 1.0f, [=] (Preamp& t, std::vector<float>&) { t.set (OrvoPreamp::oversampling, to4x); } },
        { "switch on and change in one block", 0.0f,
          [=] (Preamp& t, std::vector<float>&)
          {
              t.set (OrvoPreamp::onBypass, 1.0f);
              t.set (OrvoPreamp::oversampling, to4x);
          } },
        { "change while off, switch on before the next tick", 0.0f,
          [=] (Preamp& t, std::vector<float>& x)
          {
              t.set (OrvoPreamp::oversampling, to4x);
              // This block lets the audio side see the request while off; switching on then comes
              // before a tick could apply it.
              t.preamp->processMono (x.data() + 24000, t.blockSize);
              t.set (OrvoPreamp::onBypass, 1.0f);
          } },
    };

    const auto input = sine (48000.0, 196.0, 0.4f, (size_t) (48000 * 3));
    // Switched on before the change, the processed signal at the old factor is heard.
    auto oldFactor = input;
    prepare (processorDefaults);
    run (oldFactor);
    // Two cases start switched off, where the stretch before the change is the plain input. The
    // steps of the processed signal at the old factor are measured here so that the limit fits
    // them too.
    const float oldFactorStep = klavortest::largestStep (oldFactor, 24000, oldFactor.size());

    for (const auto& c : cases)
    {
        preamp = std::make_unique<OrvoPreamp>();
        samplesSinceTick = 0;
        prepare (with (processorDefaults, OrvoPreamp::onBypass, c.on));
        auto x = input;
        play (x, 0, 24000);
        c.change (*this, x);
        std::vector<int> states;
        // Starts one block after 24000, because the third case has already processed that block
        // itself.
        play (x, 24000 + (size_t) blockSize, x.size(), &states);

        // The silent state lasts until a tick, and the state is recorded after each block, so
        // passing through it cannot be missed.
        EXPECT_TRUE (std::find (states.begin(), states.end(), 6) != states.end()) << c.name << ": never silent";
        EXPECT_EQ (preamp->getState(), 2) << c.name;
        const float steady = std::max ({ klavortest::largestStep (x, 12000, 24000), oldFactorStep,
                                         klavortest::largestStep (x, x.size() - 24000, x.size()) });
        EXPECT_LE (klavortest::largestStep (x, 24000, x.size()), steady * 1.1f + 0.01f) << c.name;
        // Comes last because it plays audio of its own. It shows that the new factor is really in
        // use, which state 2 alone would not.
        EXPECT_EQ (dryPathIndex(), 2) << c.name;
    }
}

// A change requested while the timer applies the one before it is applied
// after it, through silence again; it is never lost.
TEST_F (Preamp, ChangeDuringApplicationFollowsIt)
{
    prepare (processorDefaults);
    std::vector<float> block ((size_t) blockSize, 0.0f);
    set (OrvoPreamp::oversampling, oversamplingValue (3));
    // No tick is given, so once silent the preamp stays in state 6. The limit of 200 blocks, 51200
    // samples, is far beyond the 12000 of the fade.
    for (int i = 0; i < 200 && preamp->getState() != 6; ++i)
        preamp->processMono (block.data(), blockSize);
    ASSERT_EQ (preamp->getState(), 6);
    preamp->processMono (block.data(), blockSize);

    std::thread other (
        [this]
        {
            // The limit ends the wait if the preparation is never seen; the request is then still
            // made, only later.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (5);
            while (!preamp->isPreparing() && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::yield();
            // Meant to arrive while the test thread is inside timerCallback applying index 3, so
            // two requests overlap.
            set (OrvoPreamp::oversampling, oversamplingValue (1));
        });
    preamp->timerCallback();
    other.join();

    auto x = sine (48000.0, 196.0, 0.4f, (size_t) (48000 * 2));
    std::vector<int> states;
    // Two seconds hold the end of the first change and a complete second one: fade out, a tick in
    // the silence, fade in.
    play (x, 0, x.size(), &states);
    EXPECT_EQ (preamp->getState(), 2);
    EXPECT_LE (klavortest::largestStep (x, 0, x.size()),
               klavortest::largestStep (x, x.size() - 24000, x.size()) * 1.1f + 0.01f);
    // The later request wins: the dry path ends at 2x and not at the 8x that was being applied.
    EXPECT_EQ (dryPathIndex(), 1);
}

// Hot input past the input volume, and non-finite parameter values, never
// silence the wet signal for good; at 1x and at 8x, side by side.
namespace
{
// Joins the fixture with a parameter, the oversampling index, so the two factors become separate
// tests that a runner can start in parallel.
class PreampAtFactor
    : public Preamp
    , public ::testing::WithParamInterface<int>
{
};
} // namespace

TEST_P (PreampAtFactor, HotInputAndNonFiniteValuesDoNotSilenceTheChain)
{
    const int k = GetParam();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        // A case spoils either one input sample or one parameter. For the parameter cases the hot
        // sample is 0, which merely blanks one sample.
        const char* name;
        float inputVolume;
        float hotSample;
        int index; // parameter set to a non-finite value, -1 for none
        float value;
    };
    // With a gain of twice the input volume, 1.7e38 becomes 2.04e38 or 3.4e38, both just within
    // the range of a float. The third case gives -3.4e38 x 1.5 = -5.1e38, which overflows to minus
    // infinity.
    const Case cases[] = {
        { "1.7e38 at input volume 0.6", 0.6f, 1.7e38f, -1, 0.0f },
        { "1.7e38 at input volume 1", 1.0f, 1.7e38f, -1, 0.0f },
        { "-3.4e38 at input volume 0.75", 0.75f, -3.4e38f, -1, 0.0f },
        { "NaN input volume", 0.5f, 0.0f, OrvoPreamp::inputVolume, nan },
        { "infinite input volume", 0.5f, 0.0f, OrvoPreamp::inputVolume, inf },
        { "NaN dry/wet", 0.5f, 0.0f, OrvoPreamp::dryWet, nan },
        { "NaN gain", 0.5f, 0.0f, OrvoPreamp::gain, nan },
        { "NaN low", 0.5f, 0.0f, OrvoPreamp::low, nan },
        { "NaN boost level", 0.5f, 0.0f, OrvoPreamp::boostLevel, -inf },
    };

    for (const auto& c : cases)
    {
        const auto values = with (with (processorDefaults, OrvoPreamp::inputVolume, c.inputVolume),
                                  OrvoPreamp::oversampling, oversamplingValue (k));
        const auto input = sine (48000.0, 196.0, 0.4f, 48000);

        preamp = std::make_unique<OrvoPreamp>();
        prepare (values);
        // The same signal without the disturbance gives the level that the disturbed run has to
        // come back to.
        auto reference = input;
        run (reference);

        preamp = std::make_unique<OrvoPreamp>();
        prepare (values);
        auto x = input;
        x[1000] = c.hotSample;
        run (x, 0, 4800);
        if (c.index >= 0)
        {
            // The bad value stays in force for 4800 samples before the good one returns, so it has
            // time to spread into smoothed gains and filters.
            set (c.index, c.value);
            run (x, 4800, 9600);
            set (c.index, values[(size_t) c.index]);
        }
        run (x, 9600);

        const size_t tail = 24000;
        EXPECT_TRUE (std::all_of (x.begin() + (long) tail, x.end(), [] (float v) { return std::isfinite (v); }))
            << c.name << " k " << k;
        // Half the reference level is asked for, not equality: the test is about the sound
        // returning at all. NaN would fail here as well, since it is not greater than anything.
        EXPECT_GT (klavortest::rms (x, tail), 0.5 * klavortest::rms (reference, tail)) << c.name << " k " << k;
    }
}

// The index is turned into the factor for the test name: 1 << 0 gives 1x and 1 << 3 gives 8x.
INSTANTIATE_TEST_SUITE_P (Preamp, PreampAtFactor, ::testing::Values (0, 3),
                          [] (const ::testing::TestParamInfo<int>& factor)
                          { return std::to_string (1 << factor.param) + "x"; });

// A pot moved while another thread prepares the preamp is not lost: the
// output settles where a preamp prepared with the new value is.
TEST_F (Preamp, PotMovedWhilePreparingIsNotLost)
{
    // At 8x the warm-up inside the preparation is long.
    const auto values = with (processorDefaults, OrvoPreamp::oversampling, oversamplingValue (3));
    const auto input = sine (48000.0, 110.0, 0.3f, 48000);

    auto reference = input;
    // The reference has the final gain from its preparation onwards, so it never glides.
    prepare (with (values, OrvoPreamp::gain, 0.1f));
    run (reference);

    preamp = std::make_unique<OrvoPreamp>();
    // This is already a full preparation with the old gain; the second one further down gives the
    // other thread something to overlap.
    prepare (values);
    std::thread mover (
        [this]
        {
            // The wait is limited so that a preparation too short to be noticed cannot hang the
            // test. The gain is then set afterwards, and the result must be the same.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (5);
            while (!preamp->isPreparing() && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::yield();
            set (OrvoPreamp::gain, 0.1f);
        });
    preamp->applyAllParameters();
    mover.join();
    auto x = input;
    run (x);

    float worst = 0.0f;
    // Only the second half is compared, which leaves the gain half a second to glide if it was not
    // part of the preparation.
    for (size_t i = 24000; i < x.size(); ++i)
        worst = std::max (worst, std::abs (x[i] - reference[i]));
    EXPECT_LT (worst, 1.0e-3f);
}

// The input volume is a gain of 2 x value in front of the chain: measured at
// the output, each setting sounds exactly like unity gain fed the input
// scaled by that gain.
TEST_F (Preamp, InputVolumeLawAtTheOutput)
{
    struct Case
    {
        // The value is the normalised parameter and the gain is twice that: 0.25 gives 0.5, and
        // 1.0 gives 2.0.
        float value, gain;
    };
    const Case cases[] = { { 0.0f, 0.0f }, { 0.25f, 0.5f }, { 0.5f, 1.0f }, { 1.0f, 2.0f } };
    const auto input = klavortest::guitarPhrase (48000.0, 0.5, 0.4f);

    for (const auto& c : cases)
    {
        preamp = std::make_unique<OrvoPreamp>();
        prepare (with (processorDefaults, OrvoPreamp::inputVolume, c.value));
        auto x = input;
        run (x);

        preamp = std::make_unique<OrvoPreamp>();
        // The defaults hold the input volume at unity gain, so this run differs from the first
        // only in where the scaling is done.
        prepare (processorDefaults);
        auto scaled = input;
        for (auto& v : scaled)
            v *= c.gain;
        run (scaled);

        // The gains are 0 or powers of two, which scale a float without rounding at these levels,
        // so the two runs can be asked to agree exactly.
        EXPECT_EQ (x, scaled) << "input volume " << c.value;
        EXPECT_GT (klavortest::rms (x), c.gain > 0.0f ? 0.01 : 0.0) << c.value;
        // For gain 0 the two checks together want an RMS above 0 but below 1e-6; for the others it
        // must lie between 0.01 and 1.
        EXPECT_LT (klavortest::rms (x), c.gain > 0.0f ? 1.0 : 1.0e-6) << c.value;
    }
}

namespace
{
// The dry input as the preamp's alignment at 48 kHz and oversampling index k
// gives it, from an alignment that never stops.
std::vector<float> alignedDry (const std::vector<float>& input, int k, OversamplingAlignment* used = nullptr)
{
    OversamplingAlignment own;
    // A caller that passes its own alignment can read its properties, such as the settling length,
    // afterwards; otherwise the local one is used and dropped.
    auto& alignment = used != nullptr ? *used : own;
    alignment.setSampleRate (48000.0f);
    alignment.setOversamplingIndex (k);
    alignment.update();
    auto dry = input;
    alignment.processMono (dry.data(), (int) dry.size());
    return dry;
}
} // namespace

// The output is (1 - w) x the aligned dry input + w x the processed signal.
TEST_F (Preamp, DryWetLawAgainstAlignedDryAndWet)
{
    struct Case
    {
        // The shares are written out instead of computed, so the law is stated apart from the code
        // under test. They add up to 1.
        float value, dryShare, wetShare;
    };
    const Case cases[] = { { 0.0f, 1.0f, 0.0f }, { 0.25f, 0.75f, 0.25f }, { 0.5f, 0.5f, 0.5f }, { 1.0f, 0.0f, 1.0f } };
    const auto input = klavortest::guitarPhrase (48000.0, 0.5, 0.4f);

    for (int k : { 0, 2 })
    {
        const auto values = with (processorDefaults, OrvoPreamp::oversampling, oversamplingValue (k));
        preamp = std::make_unique<OrvoPreamp>();
        prepare (values);
        // The defaults are fully wet, so this run is the processed signal alone and serves all
        // four mixes of this factor.
        auto wet = input;
        run (wet);

        const auto dry = alignedDry (input, k);

        for (const auto& c : cases)
        {
            preamp = std::make_unique<OrvoPreamp>();
            prepare (with (values, OrvoPreamp::dryWet, c.value));
            auto x = input;
            run (x);
            float worst = 0.0f;
            // With a value of 0.25 a sample must be 0.75 of the dry one plus 0.25 of the wet one.
            // The small tolerance leaves room for rounding in the mix.
            for (size_t i = 0; i < x.size(); ++i)
                worst = std::max (worst, std::abs (x[i] - (c.dryShare * dry[i] + c.wetShare * wet[i])));
            EXPECT_LT (worst, 1.0e-6f) << "dry/wet " << c.value << " k " << k;
        }
    }
}

// At full wet the dry path's alignment stops once it has settled; when the
// dry share leaves 0 it restarts first and the glide begins only after its
// settling length, so the dry signal it brings in equals an alignment that
// never stopped, mixed by the glide's gains.
TEST_F (Preamp, StoppedDryPathRestartsAlignedBeforeItIsHeard)
{
    const auto input = klavortest::guitarPhrase (48000.0, 1.5, 0.4f);
    const size_t changeAt = 48000;
    const float target = 0.25f;

    for (int k : { 1, 3 })
    {
        const auto values = with (processorDefaults, OrvoPreamp::oversampling, oversamplingValue (k));
        preamp = std::make_unique<OrvoPreamp>();
        prepare (values);
        auto wet = input;
        run (wet);

        OversamplingAlignment alignment;
        // The reference runs over the whole input without a pause and is kept, because its
        // settling length tells when the glide may begin.
        const auto dry = alignedDry (input, k, &alignment);
        // With a length of 0 there would be no delay to observe, and the glide position below
        // would fall one sample before the change.
        ASSERT_GT (alignment.settlingLength(), 0);
        std::cout << "k " << k << ": the alignment settles in " << alignment.settlingLength() << " samples\n";

        preamp = std::make_unique<OrvoPreamp>();
        prepare (values);
        auto x = input;
        run (x, 0, changeAt);
        set (OrvoPreamp::dryWet, target);
        run (x, changeAt);

        // Repeats the wet gain outside the preamp, with the ramp class and length for this rate,
        // so that the expected mix is known for each sample.
        GainRamp<float> glide;
        glide.setLength (SZBase::rampLengthForRate (48000.0f));
        glide.jumpTo (1.0f);
        // The settling counts from the first sample after the change, so its last sample is at
        // changeAt + length - 1, and the ramp starts there.
        const size_t glideAt = changeAt + (size_t) alignment.settlingLength() - 1;
        float worst = 0.0f;
        for (size_t i = 0; i < x.size(); ++i)
        {
            if (i == glideAt)
                glide.start (target);
            const float g = glide.next();
            // Up to the start of the glide g is 1, so the output has to stay purely wet although a
            // dry share was already requested. Afterwards g falls to 0.25 and the dry share rises
            // to 0.75.
            worst = std::max (worst, std::abs (x[i] - ((1.0f - g) * dry[i] + g * wet[i])));
        }
        EXPECT_LT (worst, 1.0e-6f) << "k " << k;
    }
}

// Under silence the preamp settles on one exact state: a phrase after N and
// after N + 1 silent blocks comes out the same to the bit, so a bounce does
// not depend on how long a host ran the instance before it.
namespace
{
struct SilenceCase
{
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    Values values;
};

const SilenceCase silenceCases[] = {
    { "1x_boost", processorDefaults },
    { "1x", with (processorDefaults, OrvoPreamp::boostOffOn, 0.0f) },
    { "8x_boost", with (processorDefaults, OrvoPreamp::oversampling, oversamplingValue (3)) },
    { "8x_with_dry", with (with (with (processorDefaults, OrvoPreamp::oversampling, oversamplingValue (3)),
                                 OrvoPreamp::boostOffOn, 0.0f),
                           OrvoPreamp::dryWet, 0.5f) },
};

// Joins the fixture with one silence case as parameter, so the long runs are separate tests.
class PreampSilence
    : public Preamp
    , public ::testing::WithParamInterface<SilenceCase>
{
};
} // namespace

TEST_P (PreampSilence, EndsInOneExactState)
{
    const auto& c = GetParam();
    const auto phrase = klavortest::guitarPhrase (48000.0, 0.4, 0.4f);
    constexpr int silentBlocks = 1200; // 12.8 s: every case has settled by then

    std::vector<float> outputs[2];
    // The second pass runs one block of 512 silent samples more. A slow decay or a counter still
    // moving would then be at another point when the phrase starts.
    for (int extra = 0; extra < 2; ++extra)
    {
        preamp = std::make_unique<OrvoPreamp>();
        prepare (c.values, 48000.0f, 512);
        std::vector<float> silenceL (512), silenceR (512);
        for (int block = 0; block < silentBlocks + extra; ++block)
        {
            // Processing is in place, so the buffers hold the last output and must be cleared
            // again before each block.
            std::fill (silenceL.begin(), silenceL.end(), 0.0f);
            std::fill (silenceR.begin(), silenceR.end(), 0.0f);
            preamp->processStereo (silenceL.data(), silenceR.data(), 512);
        }
        auto left = phrase, right = phrase;
        runStereo (left, right);
        // The right channel is appended to the left, so one comparison covers both.
        outputs[extra] = left;
        outputs[extra].insert (outputs[extra].end(), right.begin(), right.end());
    }
    size_t differing = 0;
    // Differences are counted instead of comparing the vectors, so a failure reports how many
    // samples differ. NaN would count as different too.
    for (size_t i = 0; i < outputs[0].size(); ++i)
        differing += outputs[0][i] != outputs[1][i] ? 1 : 0;
    EXPECT_EQ (differing, 0u) << c.name;
    // Two silent outputs would agree as well, so the phrase has to be heard.
    EXPECT_GT (klavortest::rms (outputs[0]), 0.01) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Preamp, PreampSilence, ::testing::ValuesIn (silenceCases),
                          [] (const ::testing::TestParamInfo<SilenceCase>& silence) { return silence.param.name; });

// The oversampled path's two builds, for AVX2 and for any x86-64 processor,
// do the same operations on each lane: their outputs are the same to the bit,
// chains and dry path alike, stereo and mono.
TEST_F (Preamp, WideAndNarrowPathsAgreeToTheBit)
{
    if (!isVectorPathAvailable())
        GTEST_SKIP() << "this processor has no AVX2: only the narrow path runs";

    const auto input = klavortest::guitarPhrase (48000.0, 0.6, 0.5f);
    for (int k = 0; k < 4; ++k)
    {
        for (const float boost : { 0.0f, 1.0f })
        {
            // A dry/wet of 0.6 lets the chain and the dry path both reach the output, so a
            // difference in either would show.
            const auto values = with (with (with (processorDefaults, OrvoPreamp::oversampling, oversamplingValue (k)),
                                            OrvoPreamp::boostOffOn, boost),
                                      OrvoPreamp::dryWet, 0.6f);
            std::vector<float> outputs[2];
            for (const bool wide : { true, false })
            {
                // The choice is made before the preamp is built and prepared, so its whole life
                // runs under one setting.
                setVectorPathAllowed (wide);
                preamp = std::make_unique<OrvoPreamp>();
                prepare (values);
                auto left = input, right = input, mono = input;
                std::reverse (right.begin(), right.end());
                runStereo (left, right);
                // The mono run follows in the same preamp, so it starts from the state the stereo
                // run left. That is fine here, since both builds go through the same sequence.
                run (mono);
                auto& out = outputs[wide ? 0 : 1];
                for (const auto* part : { &left, &right, &mono })
                    out.insert (out.end(), part->begin(), part->end());
            }
            // The setting is not part of the preamp and outlives it, so it is restored for
            // whatever runs next.
            setVectorPathAllowed (true);
            EXPECT_EQ (outputs[0], outputs[1]) << "k " << k << " boost " << boost;
        }
    }
}

namespace
{
// Output of a preamp prepared with these values that has run silence for a
// long time before the input, so every state in its chain has settled.
std::vector<float> settledOutput (const Values& values, const std::vector<float>& input, float rate = 48000.0f,
                                  int blockSize = 256)
{
    // Uses a preamp of its own, so the fixture's instance is left as it is.
    OrvoPreamp p;
    p.setSampleRate (rate);
    p.setBlockSize (blockSize, true);
    p.initialise();
    for (int i = 0; i < OrvoPreamp::numParameters; ++i)
        p.setParameter (i, values[(size_t) i]);
    p.applyAllParameters();
    std::vector<float> silence ((size_t) blockSize);
    // Four seconds of silence: at 48 kHz and blocks of 256 these are 750 blocks.
    for (int n = 0; n < (int) rate * 4; n += blockSize)
    {
        // The last block's output is in the buffer, so it is cleared to feed true silence each
        // time.
        std::fill (silence.begin(), silence.end(), 0.0f);
        p.processMono (silence.data(), blockSize);
    }

    auto x = input;
    for (size_t i = 0; i < x.size(); i += (size_t) blockSize)
        p.processMono (x.data() + i, (int) std::min ((size_t) blockSize, x.size() - i));
    return x;
}

// The end is cut to the shorter signal, and an empty range gives 0.
float largestDifference (const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t to)
{
    float worst = 0.0f;
    for (size_t i = from; i < std::min ({ to, a.size(), b.size() }); ++i)
        worst = std::max (worst, std::abs (a[i] - b[i]));
    return worst;
}
} // namespace

// A boost switch cross-fades linearly in amplitude over the rate band's
// length, from the old chain to the new one, and the new chain starts warm:
// it sounds like a chain that has run on silence for long.
TEST_F (Preamp, CrossfadeLengthLawAndWarmChain)
{
    struct Case
    {
        float rate;
        int length;
        // The chain heard before the switch, 0 normal or 1 boost; the test switches to the other
        // one, 1 - fromChain.
        int fromChain;
    };
    const Case cases[] = { { 48000.0f, 2048, 0 }, { 48000.0f, 2048, 1 }, { 96000.0f, 4096, 0 } };

    for (const auto& c : cases)
    {
        const float boostValues[] = { 0.0f, 1.0f / 1.00000095f };
        const auto oldValues = with (processorDefaults, OrvoPreamp::boostOffOn, boostValues[c.fromChain]);
        const auto newValues = with (processorDefaults, OrvoPreamp::boostOffOn, boostValues[1 - c.fromChain]);
        const auto input = sine (c.rate, 196.0, 0.4f, (size_t) (c.rate * 0.5f));
        // 40 full blocks, so the switch falls on a block boundary and the cross-fade can be
        // counted from that sample.
        const size_t switchAt = 256 * 40;
        const std::vector<float> tail (input.begin() + (long) switchAt, input.end());

        preamp = std::make_unique<OrvoPreamp>();
        prepare (oldValues, c.rate);
        // Runs through the whole signal without a switch, because the old chain keeps processing
        // while it fades out and its share is needed there.
        auto oldChain = input;
        run (oldChain);

        // The new chain's reference: settled long on silence, then fed from the switch on.
        const auto newChain = settledOutput (newValues, tail, c.rate);

        preamp = std::make_unique<OrvoPreamp>();
        prepare (oldValues, c.rate);
        auto x = input;
        run (x, 0, switchAt);
        set (OrvoPreamp::boostOffOn, boostValues[1 - c.fromChain]);
        run (x, switchAt);

        float worst = 0.0f;
        for (size_t i = 0; i < tail.size(); ++i)
        {
            // The new chain's share: 0 at the switch, 0.5 after 1024 of 2048 samples, and 1 from
            // 2048 on, where only the new chain is left.
            const float g = (float) std::min<size_t> (i, (size_t) c.length) / (float) c.length;
            const float expected = g * newChain[i] + (1.0f - g) * oldChain[switchAt + i];
            worst = std::max (worst, std::abs (x[switchAt + i] - expected));
        }
        // The limit is loose compared with rounding, because the preamp's short warm-up comes
        // close to four seconds of silence without matching it exactly.
        EXPECT_LT (worst, 1.0e-4f) << "rate " << c.rate << " from chain " << c.fromChain;
    }
}

// Every warm-up leaves the chain as if it had run on silence for long: the
// first block after preparation, and after switching off and on again (the
// chain is cleared and the timer warms it), equals the settled chain's.
TEST_F (Preamp, FirstBlockAfterWarmUpEqualsASettledChain)
{
    const auto input = sine (48000.0, 82.41, 0.5f, 4800);
    for (int chain = 0; chain < 2; ++chain)
    {
        const auto values = with (processorDefaults, OrvoPreamp::boostOffOn, chain == 0 ? 0.0f : 1.0f / 1.00000095f);
        const auto settled = settledOutput (values, input);

        preamp = std::make_unique<OrvoPreamp>();
        prepare (values);
        auto x = input;
        run (x);
        // Only the first 256 samples are compared: that is where an unfinished warm-up would show
        // most.
        EXPECT_LT (largestDifference (x, settled, 0, 256), 1.0e-3f) << "after preparation, chain " << chain;

        // Off, the timer's warm-up, then on: past the 4.5 ms fade the
        // block is the settled chain's.
        std::vector<float> silence ((size_t) blockSize, 0.0f);
        std::vector<float> loud = sine (48000.0, 110.0, 0.5f, 4800);
        // Drives the chain well away from rest, so that the second check can only pass if the old
        // state is really gone.
        run (loud);
        set (OrvoPreamp::onBypass, 0.0f);
        // One block of 256 covers the 215-sample fade, so the preamp is fully off when the timer
        // is called.
        run (silence);
        ASSERT_EQ (preamp->getState(), 0);
        // Has to come between off and on: this tick does the warm-up, and the chain must be warm
        // when the fade-in starts.
        preamp->timerCallback();
        set (OrvoPreamp::onBypass, 1.0f);
        x = input;
        run (x);
        // The comparison starts at 216, the first sample after the fade, and ends with the second
        // block.
        EXPECT_LT (largestDifference (x, settled, 216, 512), 1.0e-3f) << "off and on, chain " << chain;
    }
}

// A pot turned through setParameter glides to where a preamp prepared with
// that value is, in the chain heard and in the other one once switched to.
TEST_F (Preamp, PotChangeSettlesWhereAFreshPreparationIs)
{
    struct Case
    {
        const char* name;
        int index;
        float value;
        float boost;      // chain heard
        bool switchAfter; // then switch to the other chain
    };
    const float boostOn = 1.0f / 1.00000095f;
    const Case cases[] = {
        { "edge", OrvoPreamp::edge, 0.1f, 0.0f, false },
        { "gain", OrvoPreamp::gain, 0.95f, 0.0f, false },
        { "low", OrvoPreamp::low, 0.2f, boostOn, false },
        { "high", OrvoPreamp::high, 0.9f, boostOn, false },
        { "level", OrvoPreamp::level, 0.8f, 0.0f, false },
        { "boost level", OrvoPreamp::boostLevel, 0.2f, boostOn, false },
        { "gain, then boost on", OrvoPreamp::gain, 0.95f, 0.0f, true },
        { "boost level, then boost on", OrvoPreamp::boostLevel, 0.2f, 0.0f, true },
    };
    const auto input = klavortest::guitarPhrase (48000.0, 1.5, 0.4f);
    // The change comes after 10240 samples and the comparison at 48000, which leaves about 0.8 s
    // for the glide.
    const size_t changeAt = 256 * 40, settledFrom = 48000;

    for (const auto& c : cases)
    {
        const auto before = with (processorDefaults, OrvoPreamp::boostOffOn, c.boost);
        // Switching means the opposite of the chain heard: a boost above 0.5 goes to 0, anything
        // else to on.
        const float boostAfter = c.switchAfter ? (c.boost > 0.5f ? 0.0f : boostOn) : c.boost;
        const auto after = with (with (processorDefaults, OrvoPreamp::boostOffOn, boostAfter), c.index, c.value);

        preamp = std::make_unique<OrvoPreamp>();
        prepare (after);
        auto reference = input;
        run (reference);

        preamp = std::make_unique<OrvoPreamp>();
        prepare (before);
        auto x = input;
        run (x, 0, changeAt);
        set (c.index, c.value);
        // Both changes come before the next block, so the pot has moved for a chain that is not
        // heard yet and must reach it all the same.
        if (c.switchAfter)
            set (OrvoPreamp::boostOffOn, boostAfter);
        run (x, changeAt);

        // Before the change the two runs must differ clearly, or agreement at the end would prove
        // nothing.
        EXPECT_GT (largestDifference (x, reference, changeAt - 2048, changeAt), 1.0e-2f)
            << c.name << ": the change is audible";
        EXPECT_LT (largestDifference (x, reference, settledFrom, x.size()), 1.0e-3f) << c.name;
    }
}

// The single setters and stage updates are the parameter table's cases.
TEST_F (Preamp, NamedOperationsActLikeTheirParameters)
{
    struct Case
    {
        const char* name;
        // The operation under its own name. It must do what setting the parameter at index to
        // value does.
        std::function<void (OrvoPreamp&)> named;
        int index;
        float value;
    };
    const Case cases[] = {
        { "setOnRequested",
          [] (OrvoPreamp& p)
          {
              // Storing the request and starting the fade are two calls here; a parameter change
              // does both.
              p.setOnRequested (false);
              p.startOnOffFade();
          },
          OrvoPreamp::onBypass, 0.0f },
        { "setInputGain", [] (OrvoPreamp& p) { p.setInputGain (1.5f); }, OrvoPreamp::inputVolume, 0.75f },
        { "setDryWet", [] (OrvoPreamp& p) { p.setDryWet (0.25f); }, OrvoPreamp::dryWet, 0.25f },
        { "setBoostIndex",
          [] (OrvoPreamp& p)
          {
              // Takes the chain index itself, not the normalised value: 0 is the normal chain.
              p.setBoostIndex (0);
              p.switchBoostChain();
          },
          OrvoPreamp::boostOffOn, 0.0f },
        { "setOversamplingRequest",
          [] (OrvoPreamp& p)
          {
              // Takes the index 1 for 2x, where the parameter takes about 0.333. The second call
              // then starts the change.
              p.setOversamplingRequest (1);
              p.requestOversamplingChange();
          },
          OrvoPreamp::oversampling, oversamplingValue (1) },
        { "updateEdgeStage",
          [] (OrvoPreamp& p)
          {
              // The stage update takes no pot value of its own, so the new one has to be stored
              // first. The same holds for the two updates below.
              p.setParameter (OrvoPreamp::edge, 0.1f);
              p.updateEdgeStage (1);
          },
          OrvoPreamp::edge, 0.1f },
        { "updateLevelStage",
          [] (OrvoPreamp& p)
          {
              // The gain pot belongs to the level stage's update, which is why this case does not
              // move the level pot.
              p.setParameter (OrvoPreamp::gain, 0.9f);
              p.updateLevelStage (1);
          },
          OrvoPreamp::gain, 0.9f },
        { "updateToneStackStage",
          [] (OrvoPreamp& p)
          {
              p.setParameter (OrvoPreamp::high, 0.9f);
              p.updateToneStackStage (1);
          },
          OrvoPreamp::high, 0.9f },
    };
    const auto input = klavortest::guitarPhrase (48000.0, 1.0, 0.4f);

    for (const auto& c : cases)
    {
        preamp = std::make_unique<OrvoPreamp>();
        // Both runs must see their ticks at the same samples, or the oversampling case could leave
        // its silence at different times and the exact comparison would fail.
        samplesSinceTick = 0;
        prepare (processorDefaults);
        auto byParameter = input;
        run (byParameter, 0, 2560);
        set (c.index, c.value);
        // Played with ticks, because the oversampling change is not complete without the timer.
        play (byParameter, 2560);

        preamp = std::make_unique<OrvoPreamp>();
        samplesSinceTick = 0;
        prepare (processorDefaults);
        auto byName = input;
        run (byName, 0, 2560);
        c.named (*preamp);
        play (byName, 2560);

        // Same operations at the same samples, so the outputs must match exactly.
        EXPECT_EQ (byName, byParameter) << c.name;
        EXPECT_GT (largestDifference (byName, input, 0, input.size()), 0.0f) << c.name;
    }
}

// The two chains agree in polarity (the boost front inverts, and so does its
// output gain), so a boost cross-fade never cancels: on a guitar phrase
// their outputs correlate strongly and positively.
TEST_F (Preamp, ChainsAgreeInPolarity)
{
    const auto input = klavortest::guitarPhrase (48000.0, 2.0, 0.4f);
    std::vector<float> out[2];
    for (int chain = 0; chain < 2; ++chain)
    {
        preamp = std::make_unique<OrvoPreamp>();
        prepare (with (processorDefaults, OrvoPreamp::boostOffOn, chain == 0 ? 0.0f : 1.0f / 1.00000095f));
        out[chain] = input;
        run (out[chain]);
    }

    double product = 0.0, normal = 0.0, boost = 0.0;
    // The first 0.1 s is skipped to keep the onset out of the measure.
    for (size_t i = 4800; i < input.size(); ++i)
    {
        product += (double) out[0][i] * out[1][i];
        normal += (double) out[0][i] * out[0][i];
        boost += (double) out[1][i] * out[1][i];
    }
    // Normalised by both energies, so the different loudness of the chains does not matter: 1 is
    // the same shape, 0 unrelated, and -1 the same shape inverted.
    const double correlation = product / std::sqrt (normal * boost);
    std::cout << "correlation of the normal and boost chains' outputs " << correlation << "\n";
    EXPECT_GT (correlation, 0.5);
}
