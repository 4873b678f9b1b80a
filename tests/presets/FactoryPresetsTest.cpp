#include "plugin/PluginProcessor.h"
#include "plugin/UntrustedXml.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// The presets as the build wrote them.
juce::Array<juce::File> factoryPresetFiles()
{
    return juce::File (KLAVOR_FACTORY_PRESETS_DIR).findChildFiles (juce::File::findFiles, false, "*.vdrnp");
}

std::unique_ptr<juce::XmlElement> readPreset (const juce::File& file)
{
    const auto text = file.loadFileAsString().toStdString();
    return parseUntrustedXml (text.data(), text.size());
}

struct Rendering
{
    double rmsDb;
    double peak;
};

// A plucked-string phrase at guitar level (peaks at -12 dBFS) through a
// processor with the preset loaded, in stereo blocks as a host runs it.
Rendering render (const juce::XmlElement& preset)
{
    KlavorDroviaAudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    EXPECT_EQ (processor.loadStateXml (&preset, true), KlavorDroviaAudioProcessor::presetLoaded);

    const auto input = klavortest::guitarPhrase (sampleRate, 2.5, 0.25f);
    std::vector<float> output;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (size_t start = 0; start + blockSize <= input.size(); start += blockSize)
    {
        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, input.data() + start, blockSize);

        processor.processBlock (buffer, midi);
        output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }

    // Past the fades in and the first note's attack.
    const auto from = (size_t) (0.5 * sampleRate);
    double peak = 0.0;

    for (size_t i = from; i < output.size(); ++i)
        peak = std::max (peak, (double) std::abs (output[i]));

    return { 20.0 * std::log10 (klavortest::rms (output, from) + 1e-12), peak };
}

// The processor's timers and messages need JUCE's message manager.
class FactoryPresets : public ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce_;
};

TEST_F (FactoryPresets, EachLoadsAsAPresetOfThisBuild)
{
    const auto files = factoryPresetFiles();
    ASSERT_GE (files.size(), 9);

    KlavorDroviaAudioProcessor processor;
    EXPECT_TRUE (juce::File (KLAVOR_FACTORY_PRESETS_DIR).getChildFile ("Init.vdrnp").existsAsFile());

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        const auto xml = readPreset (file);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (processor.loadStateXml (xml.get(), true), KlavorDroviaAudioProcessor::presetLoaded);
        EXPECT_FALSE (processor.differsFromPreset (xml.get()));
        EXPECT_EQ (processor.createStateXml (true).toString(), xml->toString());
    }
}

TEST_F (FactoryPresets, NoTwoAreTheSame)
{
    std::map<juce::String, juce::String> valuesByPreset;

    for (const auto& file : factoryPresetFiles())
    {
        const auto xml = readPreset (file);
        ASSERT_NE (xml, nullptr);
        const auto* properties = xml->getChildByName ("Properties");
        ASSERT_NE (properties, nullptr);
        juce::String values;

        for (const auto* value : properties->getChildIterator())
            values << value->getAttributeValue (0) << "=" << value->getAllSubText() << " ";

        for (const auto& [other, otherValues] : valuesByPreset)
            EXPECT_NE (values, otherValues) << file.getFileName() << " plays as " << other;

        valuesByPreset[file.getFileName()] = values;
    }
}

// At guitar level every preset sounds: not silent, not clipping hard.
TEST_F (FactoryPresets, LevelsStayInASaneRange)
{
    for (const auto& file : factoryPresetFiles())
    {
        SCOPED_TRACE (file.getFileName());
        const auto xml = readPreset (file);
        ASSERT_NE (xml, nullptr);
        const auto r = render (*xml);
        EXPECT_GT (r.rmsDb, -36.0);
        EXPECT_LT (r.rmsDb, -6.0);
        EXPECT_LT (r.peak, 1.0);
    }
}
} // namespace
