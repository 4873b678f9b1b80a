#include "tests/support/Lv2Host.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

std::string parameterUri (const std::string& id) { return std::string (KLAVOR_LV2_URI) + ":" + id; }

// The plug-in's XML state inside what it saves through the state interface:
// JUCE's base64 text of the binary XML chunk.
std::unique_ptr<juce::XmlElement> decodeState (const std::map<std::string, std::pair<std::string, std::string>>& saved)
{
    const auto it = saved.find (std::string (KLAVOR_LV2_URI) + ":StateString");
    if (it == saved.end())
        return {};

    juce::MemoryBlock chunk;
    if (!chunk.fromBase64Encoding (juce::String::fromUTF8 (it->second.first.c_str())) || chunk.getSize() <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (chunk.getData());
    return juce::parseXML (juce::String::fromUTF8 (bytes + 8, (int) chunk.getSize() - 8));
}

// The text a state holds for a parameter in the current program's active channel.
juce::String storedText (const juce::XmlElement& state, const juce::String& id)
{
    const auto* properties = state.getChildByName ("Properties");
    const auto* program =
        properties != nullptr ? properties->getChildElement (properties->getIntAttribute ("activePreset")) : nullptr;
    const auto* channel =
        program != nullptr ? program->getChildElement (program->getIntAttribute ("activeChannel")) : nullptr;
    if (channel != nullptr)
        for (const auto* value : channel->getChildIterator())
            if (value->getStringAttribute ("property") == id)
                return value->getAllSubText();
    return {};
}

// The eleven parameters with their defaults as a host reads them, in plain units.
const std::pair<const char*, float> defaultValues[] = {
    { "KDRV_000000", 1.0f },   { "KDRV_000010", 0.5f },   { "KDRV_000100", 1.0f }, { "KDRV_000200", 0.784f },
    { "KDRV_000300", 0.768f }, { "KDRV_000400", 0.568f }, { "KDRV_000500", 1.0f }, { "KDRV_000600", 0.236f },
    { "KDRV_000700", 0.42f },  { "KDRV_000800", 1.0f },   { "KDRV_000810", 0.0f },
};

// The last value sent for each parameter, by ID.
std::map<std::string, float> byParameter (const std::vector<std::pair<std::string, float>>& sets)
{
    std::map<std::string, float> values;
    const std::string prefix = parameterUri ("");
    for (const auto& [uri, value] : sets)
        if (uri.compare (0, prefix.size(), prefix) == 0)
            values[uri.substr (prefix.size())] = value;
    return values;
}

void expectValues (const std::map<std::string, float>& values, const std::map<std::string, float>& changed)
{
    EXPECT_EQ (values.size(), std::size (defaultValues));
    for (const auto& [id, fallback] : defaultValues)
    {
        SCOPED_TRACE (id);
        const auto it = changed.find (id);
        const float expected = it != changed.end() ? it->second : fallback;
        const auto found = values.find (id);
        ASSERT_NE (found, values.end());
        EXPECT_FLOAT_EQ (found->second, expected);
    }
}

float testSample (int n, int channel)
{
    const double t = n / sampleRate;
    return (float) (std::exp (-2.0 * std::fmod (t, 0.4))
                    * (0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 196.0 * t + channel)
                       + 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 784.0 * t)));
}

class Lv2Host : public ::testing::Test
{
protected:
    ::Lv2Host::World world_{ KLAVOR_LV2_BUNDLE_DIR, KLAVOR_LV2_URI };
};
} // namespace

// A host builds a parameter's menu from its scale points and sends the value
// of the point picked; the plug-in must then be at the choice of that label.
TEST_F (Lv2Host, ScalePointsSelectTheChoiceTheyName)
{
    struct Choices
    {
        const char* id;
        std::vector<std::string> labels;
        std::vector<juce::String> storedTexts;
    };

    const Choices table[] = {
        { "KDRV_000000", { "Off", "On" }, { "false", "true" } },
        { "KDRV_000100", { "Boost Off", "Boost On" }, { "0", "1" } },
        { "KDRV_000810", { "1 x", "2 x", "4 x", "8 x" }, { "0", "1", "2", "3" } },
    };

    ::Lv2Host::Instance instance (world_, sampleRate, blockSize);
    int parametersWithPoints = 0;

    for (const auto& parameter : world_.objects (world_.pluginUri(), LV2_PATCH__writable))
    {
        const auto points = world_.scalePoints (parameter);
        if (points.empty())
            continue;

        ++parametersWithPoints;
        const auto* choices = std::find_if (std::begin (table), std::end (table),
                                            [&] (const Choices& c) { return parameter == parameterUri (c.id); });
        ASSERT_NE (choices, std::end (table)) << parameter << " has scale points";
        ASSERT_EQ (points.size(), choices->labels.size()) << parameter;

        for (const auto& point : points)
        {
            SCOPED_TRACE (parameter + " '" + point.label + "' = " + std::to_string (point.value));
            const auto label = std::find (choices->labels.begin(), choices->labels.end(), point.label);
            ASSERT_NE (label, choices->labels.end());

            instance.run (blockSize, { { parameter, point.value } });
            const auto state = decodeState (instance.saveState());
            ASSERT_NE (state, nullptr);
            EXPECT_EQ (storedText (*state, choices->id),
                       choices->storedTexts[(size_t) (label - choices->labels.begin())]);
        }
    }

    EXPECT_EQ (parametersWithPoints, (int) std::size (table));
}

// A host learns every value from the plug-in: after instantiation and
// activation, and after a state restore, all eleven come as patch:Set.
TEST_F (Lv2Host, AnnouncesEveryValue)
{
    ::Lv2Host::Instance first (world_, sampleRate, blockSize);
    expectValues (byParameter (first.run (blockSize)), {});
    // Only once: later blocks send only changes.
    EXPECT_TRUE (first.run (blockSize).empty());

    first.reactivate();
    expectValues (byParameter (first.run (blockSize)), {});

    // The host changes two values; the state saved then carries them.
    first.run (blockSize, { { parameterUri ("KDRV_000400"), 0.8f }, { parameterUri ("KDRV_000100"), 0.0f } });
    const auto saved = first.saveState();

    ::Lv2Host::Instance second (world_, sampleRate, blockSize);
    second.run (blockSize);
    ASSERT_EQ (second.restoreState (saved), LV2_STATE_SUCCESS);
    expectValues (byParameter (second.run (blockSize)), { { "KDRV_000400", 0.8f }, { "KDRV_000100", 0.0f } });
}

// Hosts list plug-ins by their class.
TEST_F (Lv2Host, ClassedAsDistortionPlugin)
{
    const auto types = world_.objects (world_.pluginUri(), "http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
    EXPECT_NE (std::find (types.begin(), types.end(), LV2_CORE__DistortionPlugin), types.end());
    EXPECT_NE (std::find (types.begin(), types.end(), LV2_CORE__Plugin), types.end());
}

// An offline render as a host makes it: the instance has played in real time
// for a while (a different while each time), the host deactivates and
// activates it, switches to free-wheeling and renders as fast as it can. The
// renders are the same to the bit.
TEST_F (Lv2Host, OfflineRendersRepeatWhateverCameBefore)
{
    constexpr int renderBlocks = 60;

    const auto render = [&] (int playedBlocks, bool playedSignal)
    {
        ::Lv2Host::Instance instance (world_, sampleRate, blockSize);
        instance.run (blockSize, { { parameterUri ("KDRV_000400"), 0.8f }, { parameterUri ("KDRV_000500"), 0.3f } });

        for (int block = 0; block < playedBlocks; ++block)
        {
            for (int c = 0; c < instance.numAudioInputs(); ++c)
                for (int i = 0; i < blockSize; ++i)
                    instance.audioInput (c)[i] = playedSignal ? testSample (block * blockSize + i, c) : 0.0f;
            instance.run (blockSize);
        }

        instance.reactivate();
        instance.setFreeWheeling (true);
        std::vector<float> output;

        // Automation of the knobs, levels and dry/wet during the render.
        const std::map<int, std::vector<std::pair<std::string, float>>> automation = {
            { 10, { { parameterUri ("KDRV_000400"), 0.3f }, { parameterUri ("KDRV_000010"), 0.7f } } },
            { 25, { { parameterUri ("KDRV_000700"), 0.7f }, { parameterUri ("KDRV_000300"), 0.2f } } },
            { 40, { { parameterUri ("KDRV_000800"), 0.6f }, { parameterUri ("KDRV_000600"), 0.9f } } },
        };

        for (int block = 0; block < renderBlocks; ++block)
        {
            for (int c = 0; c < instance.numAudioInputs(); ++c)
                for (int i = 0; i < blockSize; ++i)
                    instance.audioInput (c)[i] = testSample (block * blockSize + i, c);
            const auto changes = automation.find (block);
            instance.run (blockSize,
                          changes != automation.end() ? changes->second : std::vector<std::pair<std::string, float>>());
            for (int c = 0; c < instance.numAudioOutputs(); ++c)
                output.insert (output.end(), instance.audioOutput (c), instance.audioOutput (c) + blockSize);
        }

        return output;
    };

    const auto first = render (3, true);
    float largest = 0.0f;
    for (const float sample : first)
        largest = std::max (largest, std::abs (sample));
    EXPECT_GT (largest, 0.05f);

    struct Before
    {
        int blocks;
        bool signal;
    };

    for (const auto& before : { Before{ 3, true }, Before{ 40, true }, Before{ 200, false }, Before{ 0, false } })
    {
        SCOPED_TRACE (std::to_string (before.blocks) + (before.signal ? " blocks of signal" : " blocks of silence"));
        const auto again = render (before.blocks, before.signal);
        ASSERT_EQ (again.size(), first.size());
        size_t differing = 0;
        for (size_t i = 0; i < first.size(); ++i)
            differing += again[i] != first[i] ? 1 : 0;
        EXPECT_EQ (differing, 0u);
    }
}
