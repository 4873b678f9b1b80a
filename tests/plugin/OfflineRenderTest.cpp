#include "plugin/PluginProcessor.h"
#include "tests/support/PluginHost.h"
#include "tests/support/TemporaryFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

// Offline renders (the host's non-real-time mode, as in an export) of changes
// that need a chain prepared: the output must not depend on how fast the host
// renders. A host rendering flat out gives the message thread no time between
// blocks; one rendering in real time gives it all the time a block lasts.
// Both must give the same output to the bit, and after the change the output
// is heard again within the change's fades.

using PluginHost::Format;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numBlocks = 100; // 1.07 s

// The longest run of exact zeros allowed in an output: the samples between a
// fade to silence and the fade back in.
constexpr int longestSilence = 32;

float testSample (int n, int channel)
{
    const double t = n / sampleRate;
    return (float) (std::exp (-2.0 * std::fmod (t, 0.4))
                    * (0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 196.0 * t + channel + 0.5)
                       + 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 784.0 * t)));
}

// Parameter changes due before a block: (block, parameter index, normalised
// value); block -1 is before the preparation.
struct Change
{
    int block, parameter;
    float value;
};

struct Scenario
{
    const char* name;
    std::vector<Change> changes;
};

float oversamplingValue (int index) { return (float) index / 3.0f; }

const Scenario scenarios[] = {
    { "4x set right before the render", { { 0, oversamplingIndex, oversamplingValue (2) } } },
    { "8x then 2x mid-render, boost off",
      { { 20, oversamplingIndex, oversamplingValue (3) },
        { 45, boostOffOnIndex, 0.0f },
        { 60, oversamplingIndex, oversamplingValue (1) } } },
};

const Scenario unchanged{ "stays at 1x", {} };

enum class Pace
{
    flatOut,
    realTime
};

// Lets the message thread run until the block's real-time deadline: the
// plug-in's own message thread meanwhile (JUCE's clients run one of their
// own), and this process's, the in-process processor's timer included.
void waitForDeadline (double startMs, int block)
{
    const double deadline = startMs + 1000.0 * block * blockSize / sampleRate;
    while (juce::Time::getMillisecondCounterHiRes() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

std::vector<float> render (juce::AudioProcessor& processor, const Scenario& scenario, Pace pace)
{
    juce::Array<juce::AudioProcessorParameter*> own;
    for (auto* parameter : processor.getParameters())
        if (parameter != processor.getBypassParameter())
            own.add (parameter);

    for (const auto& change : scenario.changes)
        if (change.block < 0)
            own[change.parameter]->setValueNotifyingHost (change.value);

    processor.setNonRealtime (true);
    processor.prepareToPlay (sampleRate, blockSize);

    std::vector<float> output;
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    const double startMs = juce::Time::getMillisecondCounterHiRes();

    for (int b = 0; b < numBlocks; ++b)
    {
        if (pace == Pace::realTime)
            waitForDeadline (startMs, b);

        for (const auto& change : scenario.changes)
            if (change.block == b)
                own[change.parameter]->setValueNotifyingHost (change.value);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (channel, i, testSample (b * blockSize + i, channel));
        processor.processBlock (block, midi);
        for (int channel = 0; channel < 2; ++channel)
            output.insert (output.end(), block.getReadPointer (channel), block.getReadPointer (channel) + blockSize);
    }

    processor.releaseResources();
    return output;
}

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

// One channel's samples from a block on, of an output rendered by render().
std::vector<float> tailFrom (const std::vector<float>& output, int channel, int firstBlock)
{
    std::vector<float> tail;
    for (int b = firstBlock; b < numBlocks; ++b)
    {
        const auto* block = output.data() + (size_t) (2 * b + channel) * blockSize;
        tail.insert (tail.end(), block, block + blockSize);
    }
    return tail;
}

using MakeInstance = std::function<std::unique_ptr<juce::AudioProcessor>()>;

// Each scenario rendered flat out and in real time, each render by a new instance.
void checkScenarios (const MakeInstance& make)
{
    const auto renderNew = [&make] (const Scenario& scenario, Pace pace)
    {
        auto instance = make();
        return instance != nullptr ? render (*instance, scenario, pace) : std::vector<float>();
    };

    const auto reference = renderNew (unchanged, Pace::flatOut);
    ASSERT_EQ (reference.size(), (size_t) (2 * numBlocks * blockSize));

    for (const auto& scenario : scenarios)
    {
        SCOPED_TRACE (scenario.name);
        const auto fast = renderNew (scenario, Pace::flatOut);
        const auto paced = renderNew (scenario, Pace::realTime);
        ASSERT_EQ (fast.size(), reference.size());
        ASSERT_EQ (paced.size(), reference.size());

        size_t differing = 0;
        for (size_t i = 0; i < fast.size(); ++i)
            differing += fast[i] != paced[i] ? 1 : 0;
        EXPECT_EQ (differing, 0u) << "flat out and in real time";

        for (const auto* output : { &fast, &paced })
            EXPECT_LE (longestZeroRun (*output), longestSilence) << "silent after the change";

        // The last change took effect: the output is no longer the 1x one.
        const int settled = scenario.changes.back().block + 20;
        const auto changed = tailFrom (fast, 0, settled);
        const auto before = tailFrom (reference, 0, settled);
        float largest = 0.0f;
        for (size_t i = 0; i < changed.size(); ++i)
            largest = std::max (largest, std::abs (changed[i] - before[i]));
        EXPECT_GT (largest, 1.0e-3f) << "the change was not applied";
    }
}

class OfflineRender : public ::testing::TestWithParam<Format>
{
protected:
    static void SetUpTestSuite() { juce_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { juce_.reset(); }

    static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_;
    klavortest::TemporaryProductFolders folders_;
    PluginHost::Loader loader_;
};

std::unique_ptr<juce::ScopedJuceInitialiser_GUI> OfflineRender::juce_;
} // namespace

TEST_P (OfflineRender, HostedBinaryRendersTheSameAtAnySpeed)
{
    checkScenarios (
        [this]() -> std::unique_ptr<juce::AudioProcessor>
        {
            juce::String error;
            auto instance = loader_.load (GetParam(), sampleRate, blockSize, error);
            EXPECT_NE (instance, nullptr) << error;
            return instance;
        });
}

// The processor in this process, whose timer runs only while this thread
// runs the message loop: flat out, it never runs.
TEST (OfflineRenderProcessor, RendersTheSameAtAnySpeed)
{
    juce::ScopedJuceInitialiser_GUI juce;
    klavortest::TemporaryProductFolders folders;
    checkScenarios ([] { return std::make_unique<KlavorDroviaAudioProcessor>(); });
}

// A switch made after the preparation and before the first offline block (as
// a host sets its automation's values at the start of an export) plays from
// sample 0 exactly as if it had been made before the preparation: nothing
// was heard yet, so there is nothing to fade or cross-fade from.
TEST (OfflineRenderProcessor, ChangeBeforeTheFirstBlockPlaysAsIfMadeBeforePreparation)
{
    juce::ScopedJuceInitialiser_GUI juce;
    klavortest::TemporaryProductFolders folders;

    struct Case
    {
        const char* name;
        std::vector<Change> before; // set before the preparation in both renders
        Change change;              // then made before the preparation, or before block 0
    };

    const Case cases[] = {
        { "4x", {}, { 0, oversamplingIndex, oversamplingValue (2) } },
        { "boost on", { { -1, boostOffOnIndex, 0.0f } }, { 0, boostOffOnIndex, 1.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Scenario early{ "before the preparation", c.before };
        early.changes.push_back ({ -1, c.change.parameter, c.change.value });
        Scenario late{ "before the first block", c.before };
        late.changes.push_back (c.change);

        KlavorDroviaAudioProcessor first, second, unchanged;
        const auto expected = render (first, early, Pace::flatOut);
        const auto output = render (second, late, Pace::flatOut);
        ASSERT_EQ (output.size(), expected.size());
        EXPECT_NE (render (unchanged, { "without the change", c.before }, Pace::flatOut), expected)
            << "the change is not heard";

        const auto difference = std::mismatch (output.begin(), output.end(), expected.begin()).first;
        const auto at = (size_t) (difference - output.begin());
        EXPECT_TRUE (difference == output.end()) << "differs from sample " << at % blockSize << " of block "
                                                 << at / (2 * blockSize) << " (channel " << (at / blockSize) % 2 << ")";
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, OfflineRender, ::testing::Values (Format::vst3, Format::lv2),
                          [] (const auto& test) { return std::string (PluginHost::getFormatName (test.param)); });
