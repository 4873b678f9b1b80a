#include "tests/support/Lv2Host.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>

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

// Hosts list plug-ins by their class.
TEST_F (Lv2Host, ClassedAsDistortionPlugin)
{
    const auto types = world_.objects (world_.pluginUri(), "http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
    EXPECT_NE (std::find (types.begin(), types.end(), LV2_CORE__DistortionPlugin), types.end());
    EXPECT_NE (std::find (types.begin(), types.end(), LV2_CORE__Plugin), types.end());
}
