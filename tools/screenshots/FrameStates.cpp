// The top bar and the settings strip: the strip shown with the meter lit by
// a loud input and 4x oversampling chosen, at the base and the largest size;
// and channel B selected, its copy arrow pointing back to A.

#include "Screenshots.h"

#include <cmath>

namespace
{
using screenshots::openEditor;
using screenshots::snapshot;

// A sine peaking at 0.75 through the processor, so that the meter shows
// seven bars when the editor reads it.
void playLoudInput (KlavorDroviaAudioProcessor& processor)
{
    constexpr int blockSize = 512;
    processor.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < 4; ++block)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, 0.75f * std::sin (0.05f * (float) (block * blockSize + i)));
        processor.processBlock (buffer, midi);
    }
}

juce::Image stripShown (KlavorDroviaAudioProcessor& processor, int width, int height)
{
    *processor.onBypassParam_ = true;
    *processor.oversamplingParam_ = 2;
    processor.settingsVisible_ = true;
    playLoudInput (processor);
    return snapshot (*openEditor (processor, width, height));
}

juce::Image stripAtBase (KlavorDroviaAudioProcessor& processor) { return stripShown (processor, 650, 530); }
juce::Image stripAtLargest (KlavorDroviaAudioProcessor& processor) { return stripShown (processor, 1300, 1060); }

juce::Image channelB (KlavorDroviaAudioProcessor& processor)
{
    auto editor = openEditor (processor, 650, 530);
    editor->topPanel_->setActiveChannel (1);
    editor->topPanel_->channelPage_->channelButtons_[1]->setToggleState (true, juce::dontSendNotification);
    editor->timerCallback();
    return snapshot (*editor);
}

const bool added = screenshots::add ("strip-shown-650x530", stripAtBase)
                   && screenshots::add ("strip-shown-1300x1060", stripAtLargest)
                   && screenshots::add ("channel-b-650x530", channelB);
} // namespace
