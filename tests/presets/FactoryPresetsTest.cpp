#include "presets/FactoryPresets.h"
#include "plugin/PluginProcessor.h"
#include "plugin/UntrustedXml.h"
#include "tests/presets/Loudness.h"
#include "tests/presets/PluckedPhrase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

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

// What a loudness meter on the channel shows for one preset at one input level.
struct Reading
{
    double lufs;
    double peakDb;
};

// The plucked-string phrase at a given sample peak through a processor with
// the preset loaded, in stereo blocks as a host runs it. Half a second
// of silence first lets the preset's fades and glides settle, so every note of
// the phrase is measured.
Reading play (const juce::XmlElement& preset, const std::vector<float>& phrase)
{
    KlavorDroviaAudioProcessor processor;
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    EXPECT_EQ (processor.loadStateXml (&preset, true), KlavorDroviaAudioProcessor::presetLoaded);

    const auto settle = (size_t) (48 * blockSize);
    std::vector<float> input (settle, 0.0f);
    input.insert (input.end(), phrase.begin(), phrase.end());
    input.resize ((input.size() + blockSize - 1) / blockSize * blockSize, 0.0f);

    std::vector<std::vector<float>> output (2);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (size_t start = 0; start < input.size(); start += blockSize)
    {
        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, input.data() + start, blockSize);

        processor.processBlock (buffer, midi);

        for (int channel = 0; channel < 2; ++channel)
            if (start >= settle)
                output[(size_t) channel].insert (output[(size_t) channel].end(), buffer.getReadPointer (channel),
                                                 buffer.getReadPointer (channel) + blockSize);
    }

    return { klavortest::integratedLoudness (output, sampleRate),
             klavortest::decibels (klavortest::samplePeak (output)) };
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

// A fresh program is named Distortion and holds the parameters' defaults, so
// the file must hold them too, or a new instance shows itself modified. Its
// loudness is the one Init, and so every preset, is voiced to.
TEST_F (FactoryPresets, DistortionIsWhatANewInstanceStartsWith)
{
    const auto xml = readPreset (juce::File (KLAVOR_FACTORY_PRESETS_DIR).getChildFile ("Distortion.vdrnp"));
    ASSERT_NE (xml, nullptr);
    KlavorDroviaAudioProcessor processor;
    EXPECT_FALSE (processor.differsFromPreset (xml.get()));
}

// Switching presets compares sounds, so none may be louder or quieter than
// the neutral start by more than a listener shrugs off, at a player's soft and
// hard picking alike (one level a case, side by side); and a hard-picked clean
// preset must not clip a host's channel. Integrated loudness with the gates of
// BS.1770-4.
class FactoryPresetsAtLevel
    : public FactoryPresets
    , public ::testing::WithParamInterface<double>
{
};

TEST_P (FactoryPresetsAtLevel, LoudnessMatchesInitAndPeaksStayBelowFullScale)
{
    const double inputPeakDb = GetParam();
    constexpr double loudnessTolerance = 1.5, peakLimitDb = -1.0;
    const auto phrase = klavortest::pluckedPhrase (sampleRate, (float) juce::Decibels::decibelsToGain (inputPeakDb));

    std::vector<Reading> readings;
    for (const auto& preset : factoryPresets)
    {
        const auto xml =
            readPreset (juce::File (KLAVOR_FACTORY_PRESETS_DIR).getChildFile (preset.name + juce::String (".vdrnp")));
        ASSERT_NE (xml, nullptr) << preset.name;
        readings.push_back (play (*xml, phrase));
    }

    ASSERT_STREQ (factoryPresets[0].name, "Init");
    const auto& init = readings.front();

    for (size_t i = 0; i < readings.size(); ++i)
    {
        const auto& r = readings[i];
        std::printf ("%-16s  %6.1f LUFS %+5.1f LU, peak %6.1f dBFS at %.0f dBFS in\n", factoryPresets[i].name, r.lufs,
                     r.lufs - init.lufs, r.peakDb, inputPeakDb);
    }

    // The reference itself is neither faint nor overloaded.
    EXPECT_GT (init.lufs, -30.0);
    EXPECT_LT (init.lufs, -6.0);

    for (size_t i = 1; i < readings.size(); ++i)
        EXPECT_NEAR (readings[i].lufs, init.lufs, loudnessTolerance) << factoryPresets[i].name;

    for (size_t i = 0; i < readings.size(); ++i)
        EXPECT_LT (readings[i].peakDb, peakLimitDb) << factoryPresets[i].name;
}

INSTANTIATE_TEST_SUITE_P (FactoryPresets, FactoryPresetsAtLevel, ::testing::Values (-12.0, -6.0),
                          [] (const ::testing::TestParamInfo<double>& level)
                          { return "peak" + std::to_string ((int) -level.param) + "dB"; });
} // namespace
