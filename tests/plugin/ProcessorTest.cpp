#include "plugin/PluginProcessor.h"
#include "tests/support/TemporaryFolders.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Every round of the thread storm re-prepares the preamp several times, which
// a sanitized build runs many times slower.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int stormRounds = 8;
#else
constexpr int stormRounds = 40;
#endif

using Layout = juce::AudioProcessor::BusesLayout;

Layout makeLayout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    Layout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

// A plucked-string-like test signal: a few decaying partials.
float testSample (int i, int channel)
{
    const double t = i / sampleRate;
    const double envelope = std::exp (-3.0 * std::fmod (t, 0.5));
    return (float) (envelope
                    * (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t + channel)
                       + 0.15 * std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * t)
                       + 0.05 * std::sin (2.0 * juce::MathConstants<double>::pi * 1210.0 * t)));
}

void fillTestSignal (juce::AudioBuffer<float>& buffer, int startSample)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, testSample (startSample + i, channel));
}

// A preamp driven as the processor drives its own at preparation.
void prepareLikeProcessor (OrvoPreamp& preamp, const juce::AudioProcessor& processor)
{
    preamp.setSampleRate ((float) sampleRate);
    preamp.setBlockSize (blockSize, true);
    preamp.initialise();
    for (int i = 0; i < numParameters; ++i)
        preamp.setParameter (i, processor.getParameters()[i]->getValue());
    preamp.applyAllParameters();
}

// Counts what the host would be told.
struct HostListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changed.add (index);
        values.set (index, value);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    juce::Array<int> changed;
    juce::Array<float> values;
};

class Processor : public ::testing::Test
{
protected:
    void expectNoFlags()
    {
        EXPECT_FALSE (processor_.parametersChanged_);
        EXPECT_FALSE (processor_.programChanged_);
        EXPECT_FALSE (processor_.presetCheckPending_);
    }

    void clearFlags()
    {
        processor_.parametersChanged_ = false;
        processor_.programChanged_ = false;
        processor_.presetCheckPending_ = false;
    }

    // What the editor's channel switch does: the other channel's values go to the parameters.
    void switchChannel (int channel)
    {
        processor_.programs_[processor_.getCurrentProgram()].activeChannel = channel;
        processor_.setCurrentProgram (processor_.getCurrentProgram());
    }

    juce::ScopedJuceInitialiser_GUI juce_;
    KlavorDroviaAudioProcessor processor_;
};
} // namespace

TEST_F (Processor, DescribesItself)
{
    EXPECT_EQ (processor_.getName(), "Klavor Drovia");
    EXPECT_FALSE (processor_.acceptsMidi());
    EXPECT_FALSE (processor_.producesMidi());
    EXPECT_FALSE (processor_.isMidiEffect());
    EXPECT_EQ (processor_.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor_.getNumPrograms(), 12);
    EXPECT_EQ (processor_.getCurrentProgram(), 0);
    EXPECT_EQ (processor_.getBypassParameter(), nullptr);
    EXPECT_EQ (processor_.presetFileExtension_, "vdrnp");
    EXPECT_EQ (processor_.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor_.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor_.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor_.getBus (false, 0)->getName(), "Output");
    expectNoFlags();
    EXPECT_FALSE (processor_.isPrepared_);
    EXPECT_FALSE (processor_.preampInSync_);
}

TEST_F (Processor, AcceptsMonoAndStereoWithEqualInputAndOutput)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto surround = juce::AudioChannelSet::create5point1();

    struct Case
    {
        juce::AudioChannelSet in, out;
        bool supported;
    };

    const Case cases[] = {
        { mono, mono, true },          { stereo, stereo, true }, { mono, stereo, false }, { stereo, mono, false },
        { surround, surround, false }, { {}, stereo, false },    { stereo, {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.in.getDescription() + " -> " + c.out.getDescription());
        EXPECT_EQ (processor_.checkBusesLayoutSupported (makeLayout (c.in, c.out)), c.supported);
    }

    EXPECT_FALSE (processor_.setBusesLayout (makeLayout (mono, stereo)));
    EXPECT_EQ (processor_.getTotalNumInputChannels(), 2);
}

TEST_F (Processor, ProgramChangeBounds)
{
    processor_.programs_[3].values[0][gainIndex] = 0.125f;

    for (const int outside : { 12, -1, 100 })
    {
        processor_.setCurrentProgram (outside);
        EXPECT_EQ (processor_.getCurrentProgram(), 0);
        expectNoFlags();
    }

    HostListener host;
    processor_.addListener (&host);
    processor_.setCurrentProgram (3);
    processor_.removeListener (&host);

    EXPECT_EQ (processor_.getCurrentProgram(), 3);
    EXPECT_FLOAT_EQ (processor_.gainParam_->get(), 0.125f);
    EXPECT_EQ (processor_.getStoredParameterValue (gainIndex), 0.125f);
    EXPECT_TRUE (processor_.parametersChanged_);
    EXPECT_TRUE (processor_.programChanged_);
    EXPECT_TRUE (processor_.presetCheckPending_);

    // Every parameter is written with host notification, in index order.
    ASSERT_EQ (host.changed.size(), numParameters);
    for (int i = 0; i < numParameters; ++i)
        EXPECT_EQ (host.changed[i], i);

    // Not prepared: the preamp is not pushed, so it is not in sync.
    EXPECT_FALSE (processor_.preampInSync_);
}

TEST_F (Processor, ListenerIgnoresUnknownIndices)
{
    for (const int index : { (int) numParameters, 12, -1 })
        processor_.parameterValueChanged (index, 0.3f);

    expectNoFlags();

    processor_.parameterValueChanged (gainIndex, 0.3f);
    EXPECT_EQ (processor_.getStoredParameterValue (gainIndex), 0.3f);
    EXPECT_TRUE (processor_.parametersChanged_);
    EXPECT_TRUE (processor_.presetCheckPending_);
    EXPECT_FALSE (processor_.programChanged_);
    EXPECT_EQ (processor_.getStoredParameterValue (numParameters), 0.0f);
}

TEST_F (Processor, AutomationIsStoredPerChannel)
{
    const float edgeDefault = processor_.getDefaultParameterValue (edgeIndex);
    processor_.edgeParam_->setValueNotifyingHost (0.3f);

    EXPECT_EQ (processor_.programs_[0].values[0][edgeIndex].load(), 0.3f);
    EXPECT_EQ (processor_.programs_[0].values[1][edgeIndex].load(), edgeDefault);
    for (int program = 1; program < 12; ++program)
        EXPECT_EQ (processor_.programs_[program].values[0][edgeIndex].load(), edgeDefault);

    switchChannel (1);
    EXPECT_FLOAT_EQ (processor_.edgeParam_->get(), edgeDefault);
    processor_.edgeParam_->setValueNotifyingHost (0.9f);
    EXPECT_EQ (processor_.programs_[0].values[1][edgeIndex].load(), 0.9f);

    switchChannel (0);
    EXPECT_FLOAT_EQ (processor_.edgeParam_->get(), 0.3f);
    switchChannel (1);
    EXPECT_FLOAT_EQ (processor_.edgeParam_->get(), 0.9f);

    // The copy touches values only.
    clearFlags();
    processor_.programs_[0].presetPath[1] = "Lead.vdrnp";
    processor_.copyChannelValues (1, 0);
    EXPECT_EQ (processor_.programs_[0].values[0][edgeIndex].load(), 0.9f);
    EXPECT_EQ (processor_.programs_[0].presetPath[0].get(), "Distortion.vdrnp");
    EXPECT_FLOAT_EQ (processor_.edgeParam_->get(), 0.9f);
    expectNoFlags();

    // A channel outside A and B is ignored.
    processor_.copyChannelValues (0, 2);
    processor_.copyChannelValues (-1, 0);
}

// A host lists the programs by these names: each is numbered, so a new
// instance, whose programs all hold Distortion, still shows twelve entries,
// in the programs' order even where the host sorts them by name (Ardour).
TEST_F (Processor, ProgramNamesFollowPresetPaths)
{
    EXPECT_EQ (processor_.getProgramName (0), "01: Distortion");
    EXPECT_EQ (processor_.getProgramName (11), "12: Distortion");
    juce::StringArray names, sorted;
    for (int i = 0; i < processor_.getNumPrograms(); ++i)
        names.add (processor_.getProgramName (i));
    sorted = names;
    sorted.sort (false);
    EXPECT_EQ (sorted, names);

    const auto fullPath = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("somewhere")
                              .getChildFile ("Crunch Lead.vdrnp");
    processor_.programs_[4].presetPath[1] = fullPath.getFullPathName();
    processor_.programs_[4].presetPath[0] = "Clean/Sparkle.vdrnp";
    EXPECT_EQ (processor_.getProgramName (4), "05: Sparkle");
    processor_.programs_[4].activeChannel = 1;
    EXPECT_EQ (processor_.getProgramName (4), "05: Crunch Lead");

    EXPECT_EQ (processor_.getProgramName (12), juce::String());
    EXPECT_EQ (processor_.getProgramName (-1), juce::String());
}

TEST_F (Processor, PrepareTracksBlockSizes)
{
    struct Step
    {
        int block, expectedMax;
    };

    for (const auto& step : { Step{ 512, 512 }, Step{ 256, 512 }, Step{ 1024, 1024 }, Step{ 64, 1024 } })
    {
        processor_.prepareToPlay (sampleRate, step.block);
        EXPECT_EQ (processor_.currentBlockSize_, step.block);
        EXPECT_EQ (processor_.maxBlockSize_, step.expectedMax);
        EXPECT_EQ (processor_.preamp_.getBlockSize(), step.block);
        EXPECT_FLOAT_EQ (processor_.preamp_.getSampleRate(), (float) sampleRate);
        EXPECT_TRUE (processor_.isPrepared_);
        EXPECT_TRUE (processor_.preampInSync_);
    }
}

// Hosts may re-prepare with a longer block, or hand over a longer block than
// announced. Each preparation readies the preamp for the new size from scratch
// (the buffers grow with it), and a longer block is processed in full.
TEST_F (Processor, LongerBlocksAfterPreparation)
{
    struct Step
    {
        int prepared, sent, expectedMax;
    };

    const Step steps[] = { { 256, 256, 256 },
                           { 1024, 1024, 1024 },
                           { 512, 2048, 1024 },
                           { 4096, 4096, 4096 },
                           { 64, 1000, 4096 } };
    juce::MidiBuffer midi;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.prepared) + " then " + juce::String (step.sent));
        processor_.prepareToPlay (sampleRate, step.prepared);
        EXPECT_EQ (processor_.maxBlockSize_, step.expectedMax);
        EXPECT_EQ (processor_.preamp_.getBlockSize(), step.prepared);

        OrvoPreamp reference;
        reference.setSampleRate ((float) sampleRate);
        reference.setBlockSize (step.prepared, true);
        reference.initialise();
        for (int i = 0; i < numParameters; ++i)
            reference.setParameter (i, processor_.getParameters()[i]->getValue());
        reference.applyAllParameters();

        for (int block = 0; block < 3; ++block)
        {
            juce::AudioBuffer<float> buffer (2, step.sent);
            fillTestSignal (buffer, block * step.sent);
            juce::AudioBuffer<float> expected (buffer);
            processor_.processBlock (buffer, midi);
            reference.processStereo (expected.getWritePointer (0), expected.getWritePointer (1), step.sent);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < step.sent; ++i)
                    ASSERT_EQ (buffer.getSample (channel, i), expected.getSample (channel, i)) << i;
            EXPECT_GT (buffer.getRMSLevel (0, step.sent - 64, 64), 0.0f);
        }
    }
}

TEST_F (Processor, BeforePreparationOnlyUnpairedOutputsAreCleared)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    fillTestSignal (buffer, 0);
    juce::AudioBuffer<float> input (buffer);
    juce::MidiBuffer midi;

    processor_.processBlock (buffer, midi);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (buffer.getSample (channel, i), input.getSample (channel, i));
}

TEST_F (Processor, SuspendedOutputsSilence)
{
    processor_.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    fillTestSignal (buffer, 0);
    juce::MidiBuffer midi;

    processor_.suspendProcessing (true);
    processor_.processBlock (buffer, midi);
    processor_.suspendProcessing (false);

    EXPECT_EQ (buffer.getMagnitude (0, blockSize), 0.0f);
}

namespace
{
// The processor's output must be the preamp's, driven as the processor drives it.
class ProcessorAgainstPreamp : public Processor
{
protected:
    void prepareBoth (int numChannels)
    {
        const auto set = juce::AudioChannelSet::canonicalChannelSet (numChannels);
        ASSERT_TRUE (processor_.setBusesLayout (makeLayout (set, set)));

        // Away from the defaults, so that every parameter reaches the preamp.
        processor_.gainParam_->setValueNotifyingHost (0.8f);
        processor_.lowParam_->setValueNotifyingHost (0.3f);
        processor_.dryWetParam_->setValueNotifyingHost (0.9f);
        processor_.prepareToPlay (sampleRate, blockSize);

        prepareLikeProcessor (reference_, processor_);
    }

    OrvoPreamp reference_;
};
} // namespace

TEST_F (ProcessorAgainstPreamp, StereoBlocksGoToThePreamp)
{
    prepareBoth (2);
    juce::MidiBuffer midi;
    bool changedSomething = false;

    for (int block = 0; block < 20; ++block)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        fillTestSignal (buffer, block * blockSize);
        juce::AudioBuffer<float> expected (buffer);

        processor_.processBlock (buffer, midi);
        reference_.processStereo (expected.getWritePointer (0), expected.getWritePointer (1), blockSize);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
            {
                ASSERT_EQ (buffer.getSample (channel, i), expected.getSample (channel, i));
                changedSomething |= buffer.getSample (channel, i) != testSample (block * blockSize + i, channel);
            }
    }

    EXPECT_TRUE (changedSomething);
}

TEST_F (ProcessorAgainstPreamp, MonoBlocksGoToThePreamp)
{
    prepareBoth (1);
    juce::MidiBuffer midi;

    for (int block = 0; block < 20; ++block)
    {
        juce::AudioBuffer<float> buffer (1, blockSize);
        fillTestSignal (buffer, block * blockSize);
        juce::AudioBuffer<float> expected (buffer);

        processor_.processBlock (buffer, midi);
        reference_.processMono (expected.getWritePointer (0), blockSize);

        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (buffer.getSample (0, i), expected.getSample (0, i));
    }
}

namespace
{
// A host that runs one channel in and two out although the layout is refused.
class MonoToStereoProcessor : public KlavorDroviaAudioProcessor
{
public:
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
};
} // namespace

TEST (ProcessorMonoToStereo, BothOutputsCarryTheProcessedChannel)
{
    juce::ScopedJuceInitialiser_GUI juce;
    MonoToStereoProcessor processor;
    processor.setPlayConfigDetails (1, 2, sampleRate, blockSize);
    ASSERT_EQ (processor.getTotalNumInputChannels(), 1);
    ASSERT_EQ (processor.getTotalNumOutputChannels(), 2);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, blockSize);
    fillTestSignal (buffer, 0);
    const juce::AudioBuffer<float> input (buffer);

    // Unprepared: the unpaired output is cleared, the input left alone.
    processor.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (1, 0, blockSize), 0.0f);
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (buffer.getSample (0, i), input.getSample (0, i));

    processor.prepareToPlay (sampleRate, blockSize);
    OrvoPreamp reference;
    prepareLikeProcessor (reference, processor);

    for (int block = 0; block < 10; ++block)
    {
        fillTestSignal (buffer, block * blockSize);
        std::vector<float> expected (buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        reference.processMono (expected.data(), blockSize);

        processor.processBlock (buffer, midi);

        for (int i = 0; i < blockSize; ++i)
        {
            ASSERT_EQ (buffer.getSample (0, i), expected[(size_t) i]);
            ASSERT_EQ (buffer.getSample (1, i), expected[(size_t) i]);
        }
    }
}

TEST_F (Processor, ChangesAfterPreparationReachThePreamp)
{
    processor_.prepareToPlay (sampleRate, blockSize);
    processor_.levelParam_->setValueNotifyingHost (0.123f);
    EXPECT_EQ (processor_.preamp_.getParameter (levelIndex),
               processor_.getParameters().getUnchecked (levelIndex)->getValue());

    // A program change pushes every value again.
    processor_.programs_[5].values[0][levelIndex] = 0.75f;
    processor_.setCurrentProgram (5);
    EXPECT_EQ (processor_.preamp_.getParameter (levelIndex),
               processor_.getParameters().getUnchecked (levelIndex)->getValue());
    EXPECT_TRUE (processor_.preampInSync_);
}

// JUCE's LV2 wrapper tells the host a value only when it changes, so the LV2
// build tells every value after preparation and activation; a VST3 or AAX
// host would take the same calls for the user's edits.
TEST (ProcessorAnnouncement, OnlyTheLv2BuildAnnouncesItsValues)
{
    juce::ScopedJuceInitialiser_GUI juce;

    struct Case
    {
        juce::AudioProcessor::WrapperType format;
        int announced;
    };

    const Case cases[] = {
        { juce::AudioProcessor::wrapperType_LV2, numParameters },
        { juce::AudioProcessor::wrapperType_VST3, 0 },
        { juce::AudioProcessor::wrapperType_AAX, 0 },
        { juce::AudioProcessor::wrapperType_Standalone, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (c.format));
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.format);
        KlavorDroviaAudioProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor.gainParam_->setValueNotifyingHost (0.8f);
        processor.parametersChanged_ = false;
        processor.presetCheckPending_ = false;

        HostListener host;
        processor.addListener (&host);
        processor.prepareToPlay (sampleRate, blockSize);
        processor.activateLv2Instance();
        processor.removeListener (&host);

        ASSERT_EQ (host.changed.size(), 2 * c.announced);
        for (int i = 0; i < host.changed.size(); ++i)
            EXPECT_EQ (host.changed[i], i % numParameters);
        EXPECT_FLOAT_EQ (host.values[gainIndex], c.announced > 0 ? 0.8f : 0.0f);

        // The announcement is no change to the processor itself.
        EXPECT_FALSE (processor.parametersChanged_);
        EXPECT_FALSE (processor.presetCheckPending_);
        EXPECT_FLOAT_EQ (processor.gainParam_->get(), 0.8f);
    }
}

TEST_F (Processor, EditorIsCreated)
{
    // The editor reads its settings and copies factory presets when it opens.
    const klavortest::TemporaryHome home;
    EXPECT_TRUE (processor_.hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor_.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (&editor->processor, &processor_);
}

// The threads of a host at once, overlapping: blocks on the audio thread
// (under the callback lock, as the format wrappers hold it) with automation
// delivered there too, automation of every parameter on a thread of its own,
// and the message thread changing programs, restoring states, loading presets
// and letting the preamp's timer run. The output stays finite and bounded;
// once the storm stops, a restored state sounds exactly as it does in a
// processor that never saw the storm.
TEST_F (Processor, AutomationProgramChangesStatesAndPresetsAtOnce)
{
    processor_.prepareToPlay (sampleRate, blockSize);

    KlavorDroviaAudioProcessor source;
    for (int program = 0; program < KlavorDroviaAudioProcessor::numPrograms; ++program)
    {
        source.setCurrentProgram (program);
        source.gainParam_->setValueNotifyingHost (0.05f * (float) program);
        source.boostOffOnParam_->setValueNotifyingHost (program % 2 == 0 ? 1.0f : 0.0f);
        source.oversamplingParam_->setValueNotifyingHost ((float) (program % 2) / 3.0f);
    }
    source.setCurrentProgram (5);
    juce::MemoryBlock sourceState;
    source.getStateInformation (sourceState);
    const auto preset = source.createStateXml (true);

    // Any parameter to any value; the oversampling choice to 1x or 2x only: the
    // higher factors add nothing to the threads' overlap but time.
    const auto automate = [this] (juce::Random& random)
    {
        const int index = random.nextInt (numParameters);
        const float value = random.nextFloat();
        processor_.setParameterNotifyingHost (index, index == oversamplingIndex ? 0.5f * value : value);
    };

    constexpr float bound = 8.0f;
    std::atomic<bool> playing{ true };
    std::atomic<bool> automating{ true };
    std::atomic<bool> finite{ true };
    std::atomic<float> peak{ 0.0f };
    std::atomic<int> blocks{ 0 };

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            juce::Random random (3);
            for (int block = 0; playing; ++block)
            {
                fillTestSignal (buffer, block * blockSize);
                {
                    const juce::ScopedLock lock (processor_.getCallbackLock());
                    // Formats hand automation over inside their process call.
                    if (block % 3 == 0)
                        automate (random);
                    processor_.processBlock (buffer, midi);
                }
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const float sample = buffer.getSample (channel, i);
                        if (!std::isfinite (sample))
                            finite = false;
                        else if (std::abs (sample) > peak)
                            peak = std::abs (sample);
                    }
                ++blocks;
                // A host's callbacks come one period apart; the lock is free in between.
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

    std::thread automation (
        [&]
        {
            juce::Random random (7);
            while (automating)
            {
                automate (random);
                std::this_thread::sleep_for (std::chrono::microseconds (20));
            }
        });

    juce::MemoryBlock state;
    for (int round = 0; round < stormRounds; ++round)
    {
        processor_.programs_[round % 12].activeChannel = round % 2;
        processor_.setCurrentProgram (round % 12);
        processor_.loadStateXml (&preset, true);
        (void) processor_.differsFromPreset (&preset);
        processor_.getStateInformation (state);
        processor_.setStateInformation (round % 4 == 0 ? sourceState.getData() : state.getData(),
                                        (int) (round % 4 == 0 ? sourceState.getSize() : state.getSize()));
        processor_.copyChannelValues (round % 2, 1 - round % 2);
        (void) processor_.getProgramName (round % 12);

        // The audio thread plays between two changes, and the preamp's timer
        // gets its turns while the loop waits for it.
        const int played = blocks.load();
        EXPECT_TRUE (klavortest::pumpUntil ([&] { return blocks.load() > played; }));
    }

    automating = false;
    automation.join();
    playing = false;
    audio.join();

    EXPECT_GT (blocks.load(), stormRounds);
    EXPECT_TRUE (finite);
    EXPECT_LT (peak.load(), bound);

    // After the storm: the source's state, against a processor that never saw it.
    processor_.setStateInformation (sourceState.getData(), (int) sourceState.getSize());
    KlavorDroviaAudioProcessor reference;
    reference.prepareToPlay (sampleRate, blockSize);
    reference.setStateInformation (sourceState.getData(), (int) sourceState.getSize());

    juce::MidiBuffer midi;
    for (int block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        fillTestSignal (buffer, block * blockSize);
        juce::AudioBuffer<float> expected (buffer);
        processor_.processBlock (buffer, midi);
        reference.processBlock (expected, midi);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (buffer.getSample (channel, i), expected.getSample (channel, i))
                    << "block " << block << " channel " << channel << " sample " << i;
    }
}
