#include "tests/support/Lv2Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

// Offline renders on lilv with the free-wheeling port set, as Ardour exports:
// a render flat out and one paced in real time (the plug-in's own message
// thread running its timers meanwhile) give the same output to the bit, and
// the output is heard again within the fades of an oversampling or boost
// change. Before, the change waited for the plug-in's 10 Hz timer, so where
// it was heard depended on the machine's speed.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numBlocks = 100; // 1.07 s
// The longest run of exact zeros allowed: between a fade to silence and the fade back in.
constexpr int longestSilence = 32;

float testSample (int n, int channel)
{
    const double t = n / sampleRate;
    return (float) (std::exp (-2.0 * std::fmod (t, 0.4))
                    * (0.4 * std::sin (2.0 * 3.14159265358979 * 196.0 * t + channel + 0.5)
                       + 0.1 * std::sin (2.0 * 3.14159265358979 * 784.0 * t)));
}

// A port value set by the host before a block (plain units).
struct Change
{
    int block;
    const char* symbol;
    float value;
};

struct Scenario
{
    const char* name;
    std::vector<Change> changes;
};

const Scenario scenarios[] = {
    { "4x set right before the render", { { 0, "KDRV_000810", 2.0f } } },
    { "8x then 2x mid-render, boost off",
      { { 20, "KDRV_000810", 3.0f }, { 45, "KDRV_000100", 0.0f }, { 60, "KDRV_000810", 1.0f } } },
};

enum class Pace
{
    flatOut,
    realTime
};

class Lv2Offline : public ::testing::Test
{
protected:
    ::Lv2Host::World world_{ KLAVOR_LV2_BUNDLE_DIR, KLAVOR_LV2_URI };

    std::vector<float> render (const Scenario& scenario, Pace pace)
    {
        ::Lv2Host::Instance instance (world_, sampleRate, blockSize);
        instance.setFreeWheeling (true);

        std::vector<float> output;
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < numBlocks; ++b)
        {
            // A real-time host's next cycle comes when the previous block's time is up.
            if (pace == Pace::realTime)
                std::this_thread::sleep_until (
                    start + std::chrono::microseconds ((long long) (1.0e6 * b * blockSize / sampleRate)));

            for (const auto& change : scenario.changes)
                if (change.block == b)
                    instance.control (change.symbol) = change.value;

            for (int c = 0; c < instance.numAudioInputs(); ++c)
                for (int i = 0; i < blockSize; ++i)
                    instance.audioInput (c)[i] = testSample (b * blockSize + i, c);
            instance.run (blockSize);
            for (int c = 0; c < instance.numAudioOutputs(); ++c)
                output.insert (output.end(), instance.audioOutput (c), instance.audioOutput (c) + blockSize);
        }
        return output;
    }
};

int longestZeroRun (const std::vector<float>& samples)
{
    int longest = 0, run = 0;
    for (const float v : samples)
    {
        run = v == 0.0f ? run + 1 : 0;
        longest = std::max (longest, run);
    }
    return longest;
}
} // namespace

TEST_F (Lv2Offline, FreeWheelingRendersTheSameAtAnySpeed)
{
    const auto reference = render ({ "stays at 1x", {} }, Pace::flatOut);

    for (const auto& scenario : scenarios)
    {
        SCOPED_TRACE (scenario.name);
        const auto fast = render (scenario, Pace::flatOut);
        const auto paced = render (scenario, Pace::realTime);
        ASSERT_EQ (fast.size(), reference.size());
        ASSERT_EQ (paced.size(), reference.size());

        size_t differing = 0;
        for (size_t i = 0; i < fast.size(); ++i)
            differing += fast[i] != paced[i] ? 1 : 0;
        EXPECT_EQ (differing, 0u) << "flat out and in real time";

        EXPECT_LE (longestZeroRun (fast), longestSilence) << "silent after the change, flat out";
        EXPECT_LE (longestZeroRun (paced), longestSilence) << "silent after the change, in real time";

        // The last change took effect: the last blocks are no longer the 1x output.
        const size_t settled = (size_t) (2 * (scenario.changes.back().block + 20) * blockSize);
        float largest = 0.0f;
        for (size_t i = settled; i < fast.size(); ++i)
            largest = std::max (largest, std::abs (fast[i] - reference[i]));
        EXPECT_GT (largest, 1.0e-3f) << "the change was not applied";
    }
}
