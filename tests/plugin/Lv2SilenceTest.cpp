#include "tests/support/Lv2Host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// A host may run an instance on silence for any number of cycles before a
// bounce (Ardour does, unreset, before each export). Once settled, the
// preamp's state no longer changes under silence, so what follows is the
// same to the bit however long the silence was.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

float phraseSample (int n, int channel)
{
    const double t = n / sampleRate;
    return (float) (std::exp (-3.0 * std::fmod (t, 0.3))
                    * (0.3 * std::sin (2.0 * 3.14159265358979 * 147.0 * t + channel)
                       + 0.05 * std::sin (2.0 * 3.14159265358979 * 1175.0 * t)));
}

class Lv2Silence : public ::testing::Test
{
protected:
    ::Lv2Host::World world_{ KLAVOR_LV2_BUNDLE_DIR, KLAVOR_LV2_URI };

    // The output of a phrase after silentBlocks blocks of silence, the
    // oversampling index and dry/wet set through their ports before an
    // activation.
    std::vector<float> renderAfterSilence (int silentBlocks, float oversampling, float dryWet)
    {
        ::Lv2Host::Instance instance (world_, sampleRate, blockSize);
        instance.control ("KDRV_000810") = oversampling;
        instance.control ("KDRV_000800") = dryWet;
        instance.run (blockSize);
        instance.reactivate();

        for (int c = 0; c < instance.numAudioInputs(); ++c)
            std::fill (instance.audioInput (c), instance.audioInput (c) + blockSize, 0.0f);
        for (int block = 0; block < silentBlocks; ++block)
            instance.run (blockSize);

        std::vector<float> output;
        for (int block = 0; block < 40; ++block)
        {
            for (int c = 0; c < instance.numAudioInputs(); ++c)
                for (int i = 0; i < blockSize; ++i)
                    instance.audioInput (c)[i] = phraseSample (block * blockSize + i, c);
            instance.run (blockSize);
            for (int c = 0; c < instance.numAudioOutputs(); ++c)
                output.insert (output.end(), instance.audioOutput (c), instance.audioOutput (c) + blockSize);
        }
        return output;
    }
};
} // namespace

TEST_F (Lv2Silence, RendersAfterDifferentLengthsOfSilenceAreTheSame)
{
    struct Case
    {
        const char* name;
        float oversampling, dryWet;
    };
    const Case cases[] = { { "1x", 0.0f, 1.0f },
                           { "8x", 3.0f, 1.0f },
                           { "1x with dry", 0.0f, 0.5f },
                           { "8x with dry", 3.0f, 0.5f } };
    std::vector<float> atOnce[2]; // the 1x renders, without and with dry

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto first = renderAfterSilence (4000, c.oversampling, c.dryWet);
        const auto second = renderAfterSilence (4001, c.oversampling, c.dryWet);
        ASSERT_EQ (first.size(), second.size());

        float largest = 0.0f;
        size_t differing = 0;
        for (size_t i = 0; i < first.size(); ++i)
        {
            largest = std::max (largest, std::abs (first[i]));
            differing += first[i] != second[i] ? 1 : 0;
        }
        EXPECT_GT (largest, 0.05f);
        EXPECT_EQ (differing, 0u);

        // The factor took effect: 8x sounds unlike 1x at the same dry/wet.
        auto& oneTimes = atOnce[c.dryWet < 1.0f ? 1 : 0];
        if (c.oversampling == 0.0f)
        {
            oneTimes = first;
            continue;
        }
        ASSERT_EQ (oneTimes.size(), first.size());
        float fromOneTimes = 0.0f;
        for (size_t i = 0; i < first.size(); ++i)
            fromOneTimes = std::max (fromOneTimes, std::abs (first[i] - oneTimes[i]));
        EXPECT_GT (fromOneTimes, 1.0e-3f) << "the same output as at 1x";
    }
}
