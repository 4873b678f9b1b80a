#include "tests/presets/Loudness.h"
#include "tests/presets/PluckedPhrase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double fs = 48000.0;

struct Segment
{
    double seconds, peakDb;
};

// A sine in segments of given lengths and levels, the same in both channels.
std::vector<std::vector<float>> stereoSine (double frequency, std::initializer_list<Segment> segments)
{
    std::vector<float> x;
    for (const auto& s : segments)
    {
        const auto amplitude = std::pow (10.0, s.peakDb / 20.0);
        const auto end = x.size() + (size_t) std::lround (s.seconds * fs);
        while (x.size() < end)
            x.push_back ((float) (amplitude * std::sin (2.0 * 3.14159265358979 * frequency * (double) x.size() / fs)));
    }
    return { x, x };
}

// The stages at 48 kHz as the standard tabulates them.
TEST (Loudness, KWeightingIsTheStandardsFilterAt48kHz)
{
    const auto k = klavortest::kWeighting (48000.0);
    const struct
    {
        double value, expected;
    } cases[] = {
        { k.shelf.b0, 1.53512485958697 },
        { k.shelf.b1, -2.69169618940638 },
        { k.shelf.b2, 1.19839281085285 },
        { k.shelf.a1, -1.69065929318241 },
        { k.shelf.a2, 0.73248077421585 },
        { k.highPass.b0, 1.0 },
        { k.highPass.b1, -2.0 },
        { k.highPass.b2, 1.0 },
        { k.highPass.a1, -1.99004745483398 },
        { k.highPass.a2, 0.99007225036621 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (c.value, c.expected, 1e-9);
}

// The EBU's minimum requirements for a loudness meter (Tech 3341, cases 1 to
// 5): stereo 1 kHz sines, the gates dropping the quiet parts of cases 3 and 4.
TEST (Loudness, MeasuresTheEbuReferenceSignals)
{
    const struct
    {
        const char* name;
        std::initializer_list<Segment> segments;
        double lufs;
    } cases[] = {
        { "case 1", { { 20.0, -23.0 } }, -23.0 },
        { "case 2", { { 20.0, -33.0 } }, -33.0 },
        { "case 3 (relative gate)", { { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 } }, -23.0 },
        { "case 4 (both gates)",
          { { 10.0, -72.0 }, { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 }, { 10.0, -72.0 } },
          -23.0 },
        { "case 5", { { 20.0, -26.0 }, { 20.1, -20.0 }, { 20.0, -26.0 } }, -23.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (klavortest::integratedLoudness (stereoSine (1000.0, c.segments), fs), c.lufs, 0.1) << c.name;
}

// The head's response (relative to 1 kHz): deep bass counts for little,
// presence for more.
TEST (Loudness, WeighsLowsLessAndHighsMoreThanMids)
{
    const auto at = [] (double frequency) {
        return klavortest::integratedLoudness (stereoSine (frequency, { { 2.0, -20.0 } }), fs);
    };
    const double mids = at (1000.0);
    EXPECT_LT (at (20.0), mids - 12.0);
    EXPECT_NEAR (at (100.0), mids - 1.8, 0.3);
    EXPECT_NEAR (at (8000.0), mids + 3.3, 0.3);
}

TEST (Loudness, SilenceHasNoLoudness)
{
    const std::vector<std::vector<float>> silence (2, std::vector<float> ((size_t) fs, 0.0f));
    EXPECT_TRUE (std::isinf (klavortest::integratedLoudness (silence, fs)));
    EXPECT_EQ (klavortest::samplePeak (silence), 0.0);
}

// The phrase has the requested peak and a guitar's crest (RMS about 20 dB
// below the peak), and is the same on every call.
TEST (PluckedPhrase, HasItsPeakAGuitarsCrestAndRepeats)
{
    const auto phrase = klavortest::pluckedPhrase (fs, 0.5f);
    EXPECT_FLOAT_EQ ((float) klavortest::samplePeak ({ phrase }), 0.5f);

    double sum = 0.0;
    for (const float v : phrase)
        sum += (double) v * v;
    const double crestDb = klavortest::decibels (0.5 / std::sqrt (sum / (double) phrase.size()));
    EXPECT_GT (crestDb, 15.0);
    EXPECT_LT (crestDb, 24.0);

    EXPECT_EQ (klavortest::pluckedPhrase (fs, 0.5f), phrase);
}
} // namespace
