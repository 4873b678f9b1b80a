// The editor opened and closed again and again, as hosts do, while one thread
// plays audio through the processor and another automates every parameter:
// run under AddressSanitizer and ThreadSanitizer. Windows need a display; run
// without one, the program runs itself again under xvfb-run.

#include "gui/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "tests/gui/Driving.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/GuiTestEnvironment.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr int openings = 100;
constexpr int blockSize = 512;

// The host's audio thread: blocks under the callback lock, a little faster
// than real time.
void playAudio (KlavorDroviaAudioProcessor& processor, std::atomic<bool>& stop, std::atomic<int>& blocks)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    double phase = 0.0;

    klavortest::startCountingAllocations();

    while (!stop)
    {
        for (int i = 0; i < blockSize; ++i, phase += 0.031)
        {
            buffer.setSample (0, i, 0.5f * (float) std::sin (phase));
            buffer.setSample (1, i, 0.4f * (float) std::sin (phase * 1.3));
        }

        {
            const juce::ScopedLock lock (processor.getCallbackLock());
            processor.processBlock (buffer, midi);
        }

        ++blocks;
        std::this_thread::sleep_for (std::chrono::milliseconds (4));
    }

    klavortest::stopCountingAllocations();
}

// The host's automation thread: every parameter at random values. The on,
// boost and oversampling switches, each of which makes the preamp prepare and
// warm a chain up on the message thread (slow in a sanitizer build), move once
// every ten openings of the editor; the knobs move all the time.
void automate (KlavorDroviaAudioProcessor& processor, std::atomic<bool>& stop, const std::atomic<int>& opened,
               std::atomic<int>& rounds)
{
    std::mt19937 random (12);
    std::uniform_real_distribution<float> value (0.0f, 1.0f);
    const auto& parameters = processor.getParameters();
    const auto isSwitch = [] (int index)
    { return index == onBypassIndex || index == boostOffOnIndex || index == oversamplingIndex; };
    int switchedAt = -1;

    while (!stop)
    {
        const bool switchNow = opened / 10 != switchedAt;
        switchedAt = opened / 10;

        for (int index = 0; index < parameters.size(); ++index)
            if (switchNow || !isSwitch (index))
                parameters[index]->setValueNotifyingHost (value (random));

        ++rounds;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}

using klavortest::GuiTest;

TEST_F (GuiTest, EditorOpensAndClosesWhileAudioAndAutomationRun)
{
    KlavorDroviaAudioProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);

    std::atomic<bool> stop{ false };
    std::atomic<int> blocks{ 0 };
    std::atomic<int> automationRounds{ 0 };
    std::atomic<int> opened{ 0 };
    std::thread audio (playAudio, std::ref (processor), std::ref (stop), std::ref (blocks));
    std::thread automation (automate, std::ref (processor), std::ref (stop), std::cref (opened),
                            std::ref (automationRounds));

    for (int i = 0; i < openings; ++i, ++opened)
    {
        auto* editor = dynamic_cast<KlavorDroviaAudioProcessorEditor*> (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        // In a window when there is a display, so that painting runs too.
        if (std::getenv ("DISPLAY") != nullptr)
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
        }

        // The user plays a knob and a switch, and resizes now and then.
        editor->gainKnob_->setValue ((double) (i % 10) / 10.0, juce::sendNotificationSync);
        if (i % 10 == 0)
            editor->onSwitch_->triggerClick();
        if (i % 7 == 0)
            editor->setSize (919, 749);

        // The async updates and repaints the changes posted (and any timer
        // tick that is due); then back to the base size for the next opening.
        EXPECT_TRUE (klavortest::deliverPendingMessages());
        editor->setSize (650, 530);
        editor->timerCallback();

        // Closed as the plug-in wrappers close it.
        processor.editorBeingDeleted (editor);
        delete editor;
        ASSERT_EQ (processor.getActiveEditor(), nullptr);
    }

    stop = true;
    audio.join();
    automation.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_GT (automationRounds.load(), 0);
    EXPECT_EQ (klavortest::countedAllocations(), 0) << "allocations on the audio thread";
}
// A host may close its window while the user still holds a control: each
// kind of control is pressed and dragged, and the editor destroyed before the
// button is let go. Clean under ASan+UBSan, where a drag callback reaching a
// control's members already gone would be reported.
TEST_F (GuiTest, EditorClosesWhileAControlIsHeld)
{
    using Editor = KlavorDroviaAudioProcessorEditor;

    struct Control
    {
        const char* name;
        std::function<juce::Component&(Editor&)> find;
        int parameter; // moved by the drag, or -1 for a button
    };

    const Control controls[] = {
        { "film-strip knob", [] (Editor& e) -> juce::Component& { return *e.gainKnob_; }, gainIndex },
        { "INPUT knob", [] (Editor& e) -> juce::Component& { return *e.settingsPanel_->inputKnob_; }, inputVolIndex },
        { "DRY/WET knob", [] (Editor& e) -> juce::Component& { return *e.settingsPanel_->dryWetKnob_; }, dryWetIndex },
        { "foot switch", [] (Editor& e) -> juce::Component& { return *e.onSwitch_; }, -1 },
        { "oversampling toggle",
          [] (Editor& e) -> juce::Component& { return *e.settingsPanel_->oversamplingToggles_[2]->button_; }, -1 },
        { "preset arrow", [] (Editor& e) -> juce::Component& { return *e.topPanel_->presetList_->buttons_[1]; }, -1 },
    };

    KlavorDroviaAudioProcessor processor;
    processor.settingsVisible_ = true;

    for (const auto& control : controls)
    {
        SCOPED_TRACE (control.name);
        auto* editor = dynamic_cast<Editor*> (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);

        auto& target = control.find (*editor);
        const auto before = control.parameter >= 0 ? processor.getParameters()[control.parameter]->getValue() : 0.0f;
        const auto from = target.getLocalBounds().getCentre().toFloat();
        const auto to = from.translated (0.0f, 40.0f); // down: DRY/WET starts at its top
        const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        target.mouseDown (klavortest::mouse::event (target, from, left, from));
        target.mouseDrag (klavortest::mouse::event (target, to, left, from));

        if (control.parameter >= 0)
        {
            EXPECT_NE (processor.getParameters()[control.parameter]->getValue(), before) << "the drag was not held";
        }

        processor.editorBeingDeleted (editor);
        delete editor;
        ASSERT_TRUE (klavortest::deliverPendingMessages());
        ASSERT_EQ (processor.getActiveEditor(), nullptr);
    }
}
} // namespace

int main (int argc, char** argv)
{
    // Windows need a display: run again on a virtual one when there is none
    // (without xvfb-run the editor opens without a window).
    if (std::getenv ("DISPLAY") == nullptr && std::getenv ("KLAVOR_NO_XVFB_RUN") == nullptr)
    {
        ::setenv ("KLAVOR_NO_XVFB_RUN", "1", 1);
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
        std::vector<char*> command{ const_cast<char*> ("xvfb-run"), const_cast<char*> ("-a"),
                                    const_cast<char*> (self.toRawUTF8()) };
        for (int i = 1; i < argc; ++i)
            command.push_back (argv[i]);
        command.push_back (nullptr);
        ::execvp (command[0], command.data());
    }

    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
