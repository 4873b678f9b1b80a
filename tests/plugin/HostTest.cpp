#include "plugin/PluginProcessor.h"
#include "plugin/UntrustedXml.h"
#include "tests/support/GuiTestEnvironment.h"
#include "tests/support/LifetimeRounds.h"
#include "tests/support/PluginHost.h"
#include "tests/support/TemporaryFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <set>
#include <vector>

using PluginHost::Format;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numBlocks = 40;

const char* const parameterIds[] = { "KDRV_000000", "KDRV_000010", "KDRV_000100", "KDRV_000200",
                                     "KDRV_000300", "KDRV_000400", "KDRV_000500", "KDRV_000600",
                                     "KDRV_000700", "KDRV_000800", "KDRV_000810" };

// How each format spells a parameter's ID to its host.
juce::String hostedParameterId (Format format, const juce::String& id)
{
    if (format == Format::vst3)
        return juce::String ((juce::uint32) id.hashCode() & 0x7fffffffu); // JUCE's VST3 parameter IDs
    return "sym:" + id; // JUCE's LV2 host names a control port by its symbol
}

// The plug-in's own parameters in their order, without the bypass a format adds.
juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioProcessor& processor)
{
    juce::Array<juce::AudioProcessorParameter*> own;
    for (auto* parameter : processor.getParameters())
        if (parameter != processor.getBypassParameter())
            own.add (parameter);
    return own;
}

void fillTestSignal (juce::AudioBuffer<float>& buffer, int startSample)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double t = (startSample + i) / sampleRate;
            buffer.setSample (channel, i,
                              (float) (std::exp (-2.0 * std::fmod (t, 0.4))
                                       * (0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 196.0 * t + channel)
                                          + 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 784.0 * t))));
        }
}

// Knob settings away from the defaults.
const std::pair<int, float> knobSettings[] = {
    { gainIndex, 0.8f }, { lowIndex, 0.3f }, { levelIndex, 0.6f }, { dryWetIndex, 0.9f }
};

void applyKnobs (juce::AudioProcessor& processor)
{
    for (const auto& [index, value] : knobSettings)
        ownParameters (processor)[index]->setValueNotifyingHost (value);
}

// Runs the test signal through a processor and returns the output.
juce::AudioBuffer<float> render (juce::AudioProcessor& processor, int numChannels)
{
    juce::AudioBuffer<float> output (numChannels, numBlocks * blockSize);
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (int b = 0; b < numBlocks; ++b)
    {
        fillTestSignal (block, b * blockSize);
        processor.processBlock (block, midi);
        for (int channel = 0; channel < numChannels; ++channel)
            output.copyFrom (channel, b * blockSize, block, channel, 0, blockSize);
    }

    return output;
}

// Plays the test signal through a hosted plug-in and through the processor in
// this process, set up alike, and returns the largest difference. Hosts hand
// knob changes over with the next block; the preamp takes them at the start of
// a block either way.
float largestDifferenceFromProcessor (juce::AudioProcessor& hosted)
{
    KlavorDroviaAudioProcessor reference;
    EXPECT_TRUE (reference.setBusesLayout (hosted.getBusesLayout()));
    const int numChannels = hosted.getTotalNumOutputChannels();

    for (auto* processor : { &hosted, static_cast<juce::AudioProcessor*> (&reference) })
    {
        processor->prepareToPlay (sampleRate, blockSize);
        applyKnobs (*processor);
    }

    const auto output = render (hosted, numChannels);
    const auto expected = render (reference, numChannels);
    EXPECT_GT (expected.getRMSLevel (0, 0, expected.getNumSamples()), 0.01f);

    float largest = 0.0f;
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < output.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (output.getSample (channel, i) - expected.getSample (channel, i)));
    return largest;
}

class Host : public ::testing::TestWithParam<Format>
{
protected:
    static void SetUpTestSuite() { juce_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { juce_.reset(); }

    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = loader_.load (GetParam(), sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    // Delivers what the plug-in and the host queued on this message thread.
    static void pumpMessages() { ASSERT_TRUE (klavortest::deliverPendingMessages()); }

    static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_;
    // The hosted editor's folders; HOME stays the build's (the loader finds the LV2 bundle without it).
    klavortest::TemporaryProductFolders folders_;
    PluginHost::Loader loader_;
};

std::unique_ptr<juce::ScopedJuceInitialiser_GUI> Host::juce_;
} // namespace

TEST_P (Host, DescribesThePlugin)
{
    const auto description = loader_.describe (GetParam());
    EXPECT_EQ (description.name, "Klavor Drovia");
    EXPECT_EQ (description.manufacturerName, "Varnek");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
    if (GetParam() == Format::vst3)
    {
        EXPECT_EQ (description.version, "1.0.0");
    }
}

TEST_P (Host, PublishesTheElevenParameters)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    KlavorDroviaAudioProcessor reference;
    const auto hosted = ownParameters (*instance);

    // The format may add a program parameter after ours.
    ASSERT_GE (hosted.size(), numParameters);
    for (int i = 0; i < numParameters; ++i)
    {
        SCOPED_TRACE (parameterIds[i]);
        auto* parameter = dynamic_cast<juce::HostedAudioProcessorParameter*> (hosted[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), hostedParameterId (GetParam(), parameterIds[i]));
        EXPECT_EQ (parameter->getName (100), reference.getParameters()[i]->getName (100));
        EXPECT_FLOAT_EQ (parameter->getValue(), reference.getParameters()[i]->getValue());
        EXPECT_FLOAT_EQ (parameter->getDefaultValue(), reference.getParameters()[i]->getDefaultValue());
    }
}

TEST_P (Host, LayoutsAndStereoAudioMatchTheProcessor)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (mono);
    layout.outputBuses.add (stereo);
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layout));
    layout.inputBuses.getReference (0) = stereo;
    EXPECT_TRUE (instance->checkBusesLayoutSupported (layout));

    EXPECT_EQ (largestDifferenceFromProcessor (*instance), 0.0f);
}

TEST_P (Host, StateTravelsBetweenInstances)
{
    auto first = load();
    auto second = load();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // Prepared first: JUCE's LV2 host makes a new instance there, which takes
    // the values of the old one's ports, where values set since the last block
    // have not arrived yet.
    first->prepareToPlay (sampleRate, blockSize);
    second->prepareToPlay (sampleRate, blockSize);
    applyKnobs (*first);
    ownParameters (*first)[boostOffOnIndex]->setValueNotifyingHost (0.0f);
    render (*first, 2); // the values reach the plug-in with the next block
    pumpMessages();

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);
    second->setStateInformation (state.getData(), (int) state.getSize());
    pumpMessages();
    render (*second, 2);

    const auto from = ownParameters (*first);
    const auto to = ownParameters (*second);
    // The values arrive through the format's own messages.
    EXPECT_TRUE (klavortest::pumpUntil (
        [&]
        {
            for (int i = 0; i < numParameters; ++i)
                if (std::abs (to[i]->getValue() - from[i]->getValue()) > 1.0e-6f)
                    return false;
            return true;
        }));
    for (int i = 0; i < numParameters; ++i)
        EXPECT_FLOAT_EQ (to[i]->getValue(), from[i]->getValue()) << parameterIds[i];
    EXPECT_FLOAT_EQ (to[gainIndex]->getValue(), 0.8f);
    EXPECT_FLOAT_EQ (to[boostOffOnIndex]->getValue(), 0.0f);

    juce::MemoryBlock again;
    second->getStateInformation (again);
    EXPECT_EQ (again, state);
}

// The plug-in's own editor, embedded by the format's host window: it opens at
// its base size, follows a resize from the host and closes; opened again, it
// comes back at the size it was left at, which the plug-in kept.
TEST_P (Host, OpensResizesAndClosesTheEditor)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    const auto showInWindow = [] (juce::AudioProcessorEditor& editor)
    {
        editor.addToDesktop (0);
        editor.setVisible (false);
        editor.setVisible (true);
        pumpMessages();
    };

    // JUCE's LV2 host answers the embedded window's resize with a call queued
    // on its own pointer: it must run before the window goes.
    const auto hideBeforeClosing = [] (juce::AudioProcessorEditor& editor)
    {
        editor.setVisible (false);
        pumpMessages();
    };

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        showInWindow (*editor);
        EXPECT_EQ (editor->getWidth(), 650);
        EXPECT_EQ (editor->getHeight(), 530);

        editor->setSize (1300, 1060);
        pumpMessages();
        EXPECT_EQ (editor->getWidth(), 1300);
        EXPECT_EQ (editor->getHeight(), 1060);
        hideBeforeClosing (*editor);
    }
    EXPECT_TRUE (klavortest::pumpUntil ([&instance] { return instance->getActiveEditor() == nullptr; }));

    std::unique_ptr<juce::AudioProcessorEditor> again (instance->createEditorIfNeeded());
    ASSERT_NE (again, nullptr);
    showInWindow (*again);
    EXPECT_EQ (again->getWidth(), 1300);
    EXPECT_EQ (again->getHeight(), 1060);
    hideBeforeClosing (*again);
}

// What a host shows for the switches and menus, and how it turns the same
// texts back into values.
TEST_P (Host, ChoiceTextsBothWays)
{
    struct Case
    {
        int index;
        juce::StringArray texts;
    };

    const Case cases[] = {
        { onBypassIndex, { "Off", "On" } },
        { boostOffOnIndex, { "Boost Off", "Boost On" } },
        { oversamplingIndex, { "1 x", "2 x", "4 x", "8 x" } },
    };

    auto instance = load();
    ASSERT_NE (instance, nullptr);
    const auto hosted = ownParameters (*instance);

    for (const auto& c : cases)
    {
        auto* parameter = hosted[c.index];
        SCOPED_TRACE (parameter->getName (100));
        const int last = c.texts.size() - 1;
        EXPECT_EQ (parameter->getNumSteps(), c.texts.size());

        for (int i = 0; i <= last; ++i)
        {
            const float value = (float) i / (float) last;
            EXPECT_EQ (parameter->getText (value, 100), c.texts[i]) << value;
            // The LV2 switch is a toggled port without a list (Ardour shows a
            // list instead of a switch for an enumeration): JUCE's LV2 host
            // reads such a port's text as a number.
            const auto text = GetParam() == Format::lv2 && c.index == onBypassIndex ? juce::String (i) : c.texts[i];
            EXPECT_NEAR (parameter->getValueForText (text), value, 1.0e-6f) << text;
        }
    }
}

// The plug-in's own state XML inside what a host saves for it: the VST3
// component state, or the LV2 state string.
std::unique_ptr<juce::XmlElement> pluginStateXml (juce::AudioPluginInstance& instance, Format format)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    juce::MemoryBlock chunk;

    if (format == Format::vst3)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        if (xml == nullptr || !chunk.fromBase64Encoding (xml->getChildElementAllSubText ("IComponent", {})))
            return {};
    }
    else
    {
        // A Turtle text whose state string is a quoted literal after its key.
        const auto turtle = hostState.toString();
        const auto literal = turtle.fromFirstOccurrenceOf ("StateString>", false, false)
                                 .fromFirstOccurrenceOf ("\"", false, false)
                                 .upToFirstOccurrenceOf ("\"", false, false);
        if (!chunk.fromBase64Encoding (literal))
            return {};
    }

    return parseUntrustedXmlFromBinary (chunk.getData(), (int) chunk.getSize());
}

// A stored value of the current program's active channel, as text.
juce::String currentStoredText (const juce::XmlElement& state, int parameterIndex)
{
    const auto* properties = state.getChildByName ("Properties");
    const auto* program = properties->getChildElement (properties->getIntAttribute ("activePreset"));
    const auto* channel = program->getChildElement (program->getIntAttribute ("activeChannel"));
    return channel->getChildElement (parameterIndex)->getAllSubText();
}

// The program a host's entry names: "3: Clean Edge" is the third, index 2;
// -1 for a name without a number.
int programNamedBy (const juce::String& name)
{
    const auto number = name.upToFirstOccurrenceOf (": ", false, false);
    if (number.isEmpty() || number.length() == name.length() || !number.containsOnly ("0123456789"))
        return -1;
    return number.getIntValue() - 1;
}

// A host's program menu: twelve entries, each numbered after the program it
// loads and named after that program's preset, so a new instance, whose
// programs all hold Distortion, still lists twelve different entries. JUCE's
// LV2 host reads them from the bundle's presets in the order of their URIs
// (preset1, preset10, ...): choosing an entry must still load the program its
// name gives. Each program keeps what was set in it: a change through the host
// brings back that program's values in the plug-in. Every name is the
// processor's own, so the LV2 bundle's presets, written at build time, are
// labelled as the VST3 lists its programs.
TEST_P (Host, ProgramsAndTheirNames)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (sampleRate, blockSize);

    KlavorDroviaAudioProcessor reference;
    ASSERT_EQ (instance->getNumPrograms(), KlavorDroviaAudioProcessor::numPrograms);
    std::vector<int> programOfEntry;
    std::set<int> programs;
    for (int i = 0; i < instance->getNumPrograms(); ++i)
    {
        const auto name = instance->getProgramName (i);
        const int program = programNamedBy (name);
        ASSERT_TRUE (juce::isPositiveAndBelow (program, KlavorDroviaAudioProcessor::numPrograms)) << name;
        EXPECT_EQ (name, reference.getProgramName (program));
        EXPECT_TRUE (name.endsWith (": Distortion")) << name;
        programOfEntry.push_back (program);
        programs.insert (program);
    }
    EXPECT_EQ (programs.size(), (size_t) KlavorDroviaAudioProcessor::numPrograms);

    auto* gain = ownParameters (*instance)[gainIndex];
    const auto gainIn = [] (int program) { return 0.1f + 0.05f * (float) program; };
    const auto change = [&] (int program)
    {
        instance->setCurrentProgram (program);
        render (*instance, 2);
        pumpMessages();
    };

    for (int program = 0; program < instance->getNumPrograms(); ++program)
    {
        change (program);
        gain->setValueNotifyingHost (gainIn (program));
        render (*instance, 2);
        pumpMessages();
    }

    for (const int program : { 3, 0, 11, 7 })
    {
        SCOPED_TRACE (program);
        change (program);
        EXPECT_EQ (instance->getCurrentProgram(), program);

        const auto state = pluginStateXml (*instance, GetParam());
        ASSERT_NE (state, nullptr);
        const auto* properties = state->getChildByName ("Properties");
        ASSERT_NE (properties, nullptr);
        EXPECT_EQ (properties->getIntAttribute ("activePreset", -1), programOfEntry[(size_t) program]);
        EXPECT_EQ (currentStoredText (*state, gainIndex), juce::String (gainIn (program), 5, false));

        // An LV2 host holds its control ports' values itself (the plug-in's
        // editor writes them when open): the block rendered after the change
        // left the program's gain in place (checked above), the host's
        // unchanged port did not undo it. (What a VST3 host reads after a
        // change: HostVst3.ProgramChangeLeavesTheHostReadingWhatPlays.)
    }
}

// The lifetime rounds through the built binary: this thread, the host's,
// frees, releases or prepares the instance again while the plug-in's own
// message thread may be applying the change.
TEST_P (Host, NoCrashInAnyOrderHostsUse)
{
    constexpr int defaultRounds = 10;
    const unsigned seed = klavortest::lifetimeSeed();
    const int rounds = klavortest::lifetimeRounds (defaultRounds);
    std::cout << "lifetime: seed " << seed << " (KLAVOR_LIFETIME_SEED), " << rounds << " rounds" << std::endl;

    const auto description = loader_.describe (GetParam());
    klavortest::LifetimeHost host;
    host.create = [&]() -> std::unique_ptr<juce::AudioProcessor>
    {
        juce::String error;
        auto instance = loader_.load (description, sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    };

    klavortest::LifetimeStats stats;
    klavortest::runLifetimeRounds (seed, rounds, host, boostOffOnIndex, oversamplingIndex, stats);
    pumpMessages();
    EXPECT_EQ (stats.rounds, rounds);
}

TEST (HostVst3, MonoAudioMatchesTheProcessor)
{
    juce::ScopedJuceInitialiser_GUI juce;
    PluginHost::Loader loader;
    juce::String error;
    auto instance = loader.load (Format::vst3, sampleRate, blockSize, error);
    ASSERT_NE (instance, nullptr) << error;

    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (instance->setBusesLayout (mono));

    EXPECT_EQ (largestDifferenceFromProcessor (*instance), 0.0f);
}

// A program change through the host's program list leaves the host reading
// the values that play: those the new program holds, every parameter, the
// switches among them. The host used to keep the previous program's values
// until its own save and restore brought the new ones, so a host checking its
// values against a restored state saw them jump. (An LV2 host keeps its
// control ports' values through a program change; only the plug-in's UI can
// write them.)
TEST (HostVst3, ProgramChangeLeavesTheHostReadingWhatPlays)
{
    juce::ScopedJuceInitialiser_GUI juce;
    klavortest::TemporaryProductFolders folders;
    PluginHost::Loader loader;
    juce::String error;
    auto instance = loader.load (Format::vst3, sampleRate, blockSize, error);
    ASSERT_NE (instance, nullptr) << error;
    instance->prepareToPlay (sampleRate, blockSize);
    const auto parameters = ownParameters (*instance);

    // Program 0 set away from the defaults; the others keep them.
    const std::pair<int, float> edits[] = { { onBypassIndex, 0.0f },
                                            { gainIndex, 0.1f },
                                            { boostOffOnIndex, 0.0f },
                                            { highIndex, 0.9f } };
    for (const auto& [index, value] : edits)
        parameters[index]->setValueNotifyingHost (value);
    render (*instance, 2);
    ASSERT_TRUE (klavortest::deliverPendingMessages());

    KlavorDroviaAudioProcessor reference;
    const auto expectedIn = [&] (int program, int index)
    {
        if (program == 0)
            for (const auto& [edited, value] : edits)
                if (edited == index)
                    return value;
        return reference.getDefaultParameterValue (index);
    };
    const auto activeProgram = [&]
    {
        const auto state = pluginStateXml (*instance, Format::vst3);
        return state != nullptr ? state->getChildByName ("Properties")->getIntAttribute ("activePreset") : -1;
    };

    for (const int program : { 1, 0, 5, 0 })
    {
        SCOPED_TRACE (program);
        instance->setCurrentProgram (program);
        // The host hands the change over on its message thread, at the latest when it saves.
        ASSERT_TRUE (klavortest::pumpUntil ([&] { return activeProgram() == program; }));
        render (*instance, 2);
        ASSERT_TRUE (klavortest::deliverPendingMessages());

        for (int i = 0; i < numParameters; ++i)
            EXPECT_NEAR (parameters[i]->getValue(), expectedIn (program, i), 1.0e-5f) << parameterIds[i];
    }
}

// An offline render as a host makes it: the plug-in has played in real time
// for a while (a different while each time), then the host switches to
// offline processing, prepares it again and renders as fast as it can. The
// renders are the same to the bit. (JUCE's LV2 host makes a new instance at
// every preparation, so the LV2's renders are checked on lilv instead.)
TEST (HostVst3, OfflineRendersRepeatWhateverCameBefore)
{
    juce::ScopedJuceInitialiser_GUI juce;
    PluginHost::Loader loader;

    const auto renderAfter = [&] (int playedBlocks)
    {
        juce::String error;
        auto instance = loader.load (Format::vst3, sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        if (instance == nullptr)
            return juce::AudioBuffer<float>();

        instance->prepareToPlay (sampleRate, blockSize);
        applyKnobs (*instance);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < playedBlocks; ++b)
        {
            fillTestSignal (block, b * blockSize);
            instance->processBlock (block, midi);
        }

        instance->releaseResources();
        instance->setNonRealtime (true);
        instance->prepareToPlay (sampleRate, blockSize);
        return render (*instance, 2);
    };

    const auto first = renderAfter (3);
    EXPECT_GT (first.getMagnitude (0, first.getNumSamples()), 0.05f);

    for (const int playedBlocks : { 3, 40, 0 })
    {
        SCOPED_TRACE (playedBlocks);
        const auto again = renderAfter (playedBlocks);
        ASSERT_EQ (again.getNumSamples(), first.getNumSamples());
        int differing = 0;
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < first.getNumSamples(); ++i)
                differing += again.getSample (channel, i) != first.getSample (channel, i) ? 1 : 0;
        EXPECT_EQ (differing, 0);
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, Host, ::testing::Values (Format::vst3, Format::lv2),
                          [] (const auto& test) { return std::string (PluginHost::getFormatName (test.param)); });
