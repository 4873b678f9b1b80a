// The channel switch and the copy on the message thread, with the editor's
// ticks between them, while a host plays and automates: no data race (run
// under ThreadSanitizer), no NaN, and no allocation on the audio thread.
#include "gui/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TemporaryFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

TEST (ChannelThreads, SwitchesAndCopiesWhileAudioRunsAndAHostAutomates)
{
    // The editor reads its settings and copies factory presets when it opens.
    const klavortest::TemporaryHome home;
    KlavorDroviaAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);

    // Channel B drives harder than A, so every switch changes the sound.
    for (int i = 0; i < numParameters; ++i)
        processor.programs_[0].values[1][i] = processor.programs_[0].values[0][i].load();
    processor.programs_[0].values[1][gainIndex] = 0.9f;
    processor.programs_[0].values[1][levelIndex] = 0.3f;

    KlavorDroviaAudioProcessorEditor editor (processor);
    auto& top = *editor.topPanel_;
    auto& page = *top.channelPage_;

    std::atomic<bool> playing{ true };
    std::atomic<bool> automating{ true };
    std::atomic<bool> finite{ true };
    std::atomic<int> blocks{ 0 };

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            for (int block = 0; playing; ++block)
            {
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (channel, i, 0.5f * std::sin (0.05f * (float) (block * blockSize + i)));

                {
                    // As the plug-in wrappers call it.
                    const juce::ScopedLock lock (processor.getCallbackLock());
                    klavortest::startCountingAllocations();
                    processor.processBlock (buffer, midi);
                    klavortest::stopCountingAllocations();
                }

                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < blockSize; ++i)
                        if (!std::isfinite (buffer.getSample (channel, i)))
                            finite = false;
                ++blocks;
            }
        });

    std::thread automation (
        [&]
        {
            const int knobs[] = { inputVolIndex, boostLevelIndex, edgeIndex,  gainIndex,
                                  lowIndex,      highIndex,       levelIndex, dryWetIndex };
            juce::Random random (11);
            while (automating)
            {
                processor.setParameterNotifyingHost (knobs[random.nextInt (8)], random.nextFloat());
                std::this_thread::yield();
            }
        });

    for (int round = 0; round < 16; ++round)
    {
        top.setActiveChannel (round % 2);
        page.copyButton_->onClick();
        editor.timerCallback();
        std::this_thread::yield();
    }

    automating = false;
    automation.join();
    playing = false;
    audio.join();

    EXPECT_TRUE (finite);
    EXPECT_EQ (klavortest::countedAllocations(), 0);
    EXPECT_GT (blocks.load(), 0);
    EXPECT_FALSE (processor.isSuspended());
    EXPECT_TRUE (processor.preampInSync_);
}
} // namespace
