#include "dsp/SmoothVolume.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
// The block ramp and the per-sample ramp behind one face: set a target (the
// block ramp starts it at the next block, the per-sample ramp's user starts
// it at once) and read the gain of each following sample.
struct BlockRamp
{
    SmoothVolumeFx volume;

    void setSampleRate (float fs) { volume.setSampleRate (fs); }
    void setTarget (float gain) { volume.setTargetGain (gain); }
    void jumpToTarget() { volume.jumpToTarget(); }
    int length() const { return volume.getRampLength(); }

    // Gains of the next n samples, in blocks of the given size.
    std::vector<double> gains (int n, int blockSize = 64)
    {
        std::vector<float> ones ((size_t) n, 1.0f);
        for (int start = 0; start < n; start += blockSize)
            volume.processMono (ones.data() + start, std::min (blockSize, n - start));
        return { ones.begin(), ones.end() };
    }
};

struct SampleRamp
{
    SmoothVolume volume;

    void setSampleRate (float fs) { volume.setSampleRate (fs); }
    void setTarget (float gain)
    {
        volume.setTargetGain (gain);
        volume.startRamp();
    }
    void jumpToTarget() { volume.jumpToTarget(); }
    int length() const { return volume.getRampLength(); }

    std::vector<double> gains (int n, int = 0)
    {
        std::vector<double> out;
        for (int i = 0; i < n; ++i)
        {
            double x = 1.0;
            volume.processMonoSample (&x);
            out.push_back (x);
        }
        return out;
    }
};

template <typename Ramp>
class GainRamps : public ::testing::Test
{
protected:
    Ramp ramp_;
    // Float gain steps accumulate rounding; the double ramp stays exact to 1e-12.
    static constexpr double tolerance = std::is_same_v<Ramp, BlockRamp> ? 1e-5 : 1e-12;
};

using RampTypes = ::testing::Types<BlockRamp, SampleRamp>;
TYPED_TEST_SUITE (GainRamps, RampTypes);
} // namespace

TYPED_TEST (GainRamps, LengthByRateBand)
{
    struct Case
    {
        float fs;
        int length;
    };
    const Case cases[] = { { 32000.0f, 1024 },  { 34049.0f, 1024 },  { 34050.0f, 2048 }, { 44100.0f, 2048 },
                           { 48000.0f, 2048 },  { 67999.0f, 2048 },  { 68000.0f, 4096 }, { 96000.0f, 4096 },
                           { 135999.0f, 4096 }, { 136000.0f, 8192 }, { 192000.0f, 8192 } };

    EXPECT_EQ (this->ramp_.length(), 2048);
    for (const auto& c : cases)
    {
        this->ramp_.setSampleRate (c.fs);
        EXPECT_EQ (this->ramp_.length(), c.length) << c.fs;
    }
}

TYPED_TEST (GainRamps, FirstRampJumpsThenRampsAreLinearAndLandExactly)
{
    auto& ramp = this->ramp_;
    ramp.setSampleRate (48000.0f);
    ramp.setTarget (1.0f);
    for (const double g : ramp.gains (3000, 100))
        ASSERT_EQ (g, 1.0) << "no ramp up from 0 at the start";

    ramp.setTarget (0.0f);
    const auto gains = ramp.gains (3000, 333); // the ramp spans blocks freely
    for (int n = 1; n < 2048; ++n)
        ASSERT_NEAR (gains[(size_t) n - 1], 1.0 - n / 2048.0, this->tolerance) << "sample " << n;
    for (size_t n = 2047; n < gains.size(); ++n)
        ASSERT_EQ (gains[n], 0.0) << "exactly 0 from the ramp's last sample on, index " << n;

    // A step that is not a power of two does not sum to the target by itself.
    const double target = (double) 0.3f;
    ramp.setTarget (0.3f);
    const auto up = ramp.gains (2100, 1000);
    EXPECT_NEAR (up[1000], 1001 * target / 2048.0, this->tolerance);
    EXPECT_EQ (up[2047], target);
    EXPECT_EQ (up.back(), target);
}

TYPED_TEST (GainRamps, NewTargetMidRampRestartsFromCurrentGain)
{
    auto& ramp = this->ramp_;
    ramp.setSampleRate (44100.0f);
    ramp.setTarget (1.0f);
    ramp.gains (10);
    ramp.setTarget (0.0f);
    const double reached = ramp.gains (1000, 100).back();
    EXPECT_NEAR (reached, 1.0 - 1000.0 / 2048.0, this->tolerance);

    ramp.setTarget (0.5f);
    const auto gains = ramp.gains (2100, 100);
    for (int n = 1; n < 2048; ++n)
        ASSERT_NEAR (gains[(size_t) n - 1], reached + n * (0.5 - reached) / 2048.0, this->tolerance) << n;
    EXPECT_EQ (gains[2047], 0.5) << "a full-length ramp again";
    EXPECT_EQ (gains.back(), 0.5);
}

TYPED_TEST (GainRamps, JumpToTargetAppliesTheTargetToEverySample)
{
    auto& ramp = this->ramp_;
    ramp.setTarget (1.0f);
    ramp.gains (10);
    ramp.setTarget (0.25f);
    ramp.gains (100);
    ramp.jumpToTarget();
    for (const double g : ramp.gains (500))
        ASSERT_EQ (g, 0.25);
}

// After a jump the gain is at a known value: the next target ramps from it,
// even when no ramp ran since the defaults (as after a preparation).
TYPED_TEST (GainRamps, FirstChangeAfterAJumpRamps)
{
    auto& ramp = this->ramp_;
    ramp.setSampleRate (48000.0f);
    ramp.setTarget (1.0f);
    ramp.jumpToTarget();
    ramp.setTarget (0.0f);
    const auto gains = ramp.gains (2048);
    EXPECT_NEAR (gains[0], 1.0 - 1.0 / 2048.0, this->tolerance);
    EXPECT_NEAR (gains[1023], 0.5, this->tolerance);
    EXPECT_EQ (gains[2047], 0.0);
}

// A rate change keeps a settled gain where it is and brings a running ramp
// that the new length has already passed to its target.
TYPED_TEST (GainRamps, RateChangeNeverMovesASettledGain)
{
    auto& ramp = this->ramp_;
    ramp.setSampleRate (44100.0f);
    ramp.setTarget (1.0f);
    ramp.gains (10);
    ramp.setTarget (0.0f);
    ramp.gains (3000);
    ramp.setSampleRate (96000.0f);
    for (const double g : ramp.gains (5000))
        ASSERT_EQ (g, 0.0);

    ramp.setTarget (1.0f); // 4096 samples at 96 kHz
    ramp.gains (3000);
    ramp.setSampleRate (44100.0f);
    for (const double g : ramp.gains (100))
        ASSERT_EQ (g, 1.0);
}

TEST (SmoothVolumeFx, SameTargetStartsNothingAndStereoStepsPerFrame)
{
    SmoothVolumeFx volume;
    volume.setTargetGain (1.0f);
    std::vector<float> left (64, 1.0f), right (64, -1.0f);
    volume.processStereo (left.data(), right.data(), 64);

    volume.setTargetGain (0.5f);
    left.assign (4096, 1.0f);
    right.assign (4096, -1.0f);
    volume.processStereo (left.data(), right.data(), 1000);
    volume.setTargetGain (0.5f); // the same target again: the ramp runs on
    volume.processStereo (left.data() + 1000, right.data() + 1000, 3096);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ (right[i], -left[i]) << "both channels take one gain per frame";
    EXPECT_NEAR (left[1023], 1.0f - 0.5f * 1024.0f / 2048.0f, 1e-5f);
    EXPECT_EQ (left[2047], 0.5f);
    EXPECT_EQ (left.back(), 0.5f);
    EXPECT_EQ (volume.getTargetGain(), 0.5f);
}

TEST (SmoothVolumeFx, InitialiseMakesTheNextRampJump)
{
    SmoothVolumeFx volume;
    EXPECT_STREQ (volume.getName(), "FxModuleBase");
    volume.setTargetGain (1.0f);
    std::vector<float> block (64, 1.0f);
    volume.processMono (block.data(), 64);
    volume.setTargetGain (0.0f);
    volume.processMono (block.data(), 64);
    EXPECT_GT (block.back(), 0.9f);

    volume.initialise();
    volume.setTargetGain (2.0f);
    block.assign (64, 1.0f);
    volume.processMono (block.data(), 64);
    for (const float x : block)
        ASSERT_EQ (x, 2.0f);
}

// Initialise with the target it already had: the gain is at that target from
// the first sample on, not held at 0 for a ramp's length.
TEST (SmoothVolumeFx, InitialiseWithUnchangedTargetIsAtTheTargetAtOnce)
{
    for (const float target : { 1.0f, 0.5f, 2.0f })
    {
        SmoothVolumeFx volume;
        volume.setSampleRate (48000.0f);
        volume.setTargetGain (target);
        std::vector<float> block (64, 1.0f);
        volume.processMono (block.data(), 64);

        volume.initialise();
        block.assign (4096, 1.0f);
        for (size_t start = 0; start < block.size(); start += 256)
            volume.processMono (block.data() + start, 256);
        for (size_t i = 0; i < block.size(); ++i)
            ASSERT_EQ (block[i], target) << "target " << target << " sample " << i;
    }
}

// The parameter thread sets targets while the audio thread runs blocks; under
// ThreadSanitizer this shows the hand-over is race-free. Every gain stays
// between the smallest and largest target.
TEST (SmoothVolumeFx, TargetsFromAnotherThread)
{
    SmoothVolumeFx volume;
    volume.setTargetGain (0.5f);
    std::atomic<bool> done{ false };
    std::thread control (
        [&]
        {
            for (int i = 0; i < 20000; ++i)
                volume.setTargetGain (0.5f + 0.5f * (float) (i % 3));
            done = true;
        });

    std::vector<float> block (128);
    while (!done)
    {
        block.assign (block.size(), 1.0f);
        volume.processMono (block.data(), (int) block.size());
        for (const float g : block)
            ASSERT_TRUE (g >= 0.5f - 1e-5f && g <= 1.5f + 1e-5f) << g;
    }
    control.join();
}
