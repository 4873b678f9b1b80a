/*
 * Builds the audio settings panel and opens it in its own dialog. Height flows upwards: when the
 * selector changes its own bounds, the panel resizes to fit it, then lays the selector out again
 * below the optional mute row. A flag set during layout keeps that second step from starting the
 * first again.
 */
#include "gui/standalone/StandaloneAudioSettings.h"

#include "resources/SharedResources.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace Varnek
{
//==============================================================================
StandaloneAudioSettings::StandaloneAudioSettings (juce::AudioDeviceManager& deviceManager, int maxInputChannels,
                                                  int maxOutputChannels, bool showMidiOutput, juce::Value* muteInput)
    : selector_ (deviceManager, 0, maxInputChannels, 0, maxOutputChannels, true, showMidiOutput, true, false)
    , muteLabel_ ({}, TRANS ("Feedback loop"))
    , muteButton_ (TRANS ("Mute audio input"))
    , hasMuteSwitch_ (muteInput != nullptr)
{
    setOpaque (true);
    addAndMakeVisible (selector_);

    if (hasMuteSwitch_)
    {
        muteButton_.setClickingTogglesState (true);
        // Shares the caller's value source, so a click and a change made elsewhere both show in
        // each other; the pointer itself is not kept.
        muteButton_.getToggleStateValue().referTo (*muteInput);
        addAndMakeVisible (muteButton_);
        addAndMakeVisible (muteLabel_);
        muteLabel_.attachToComponent (&muteButton_, true);
    }
}

void StandaloneAudioSettings::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void StandaloneAudioSettings::resized()
{
    // Restored on leaving; without it, setBounds below would re-enter through childBoundsChanged.
    const juce::ScopedValueSetter<bool> resizing (isResizing_, true);
    auto r = getLocalBounds();

    if (hasMuteSwitch_)
    {
        const auto itemHeight = selector_.getItemHeight();
        const auto row = r.removeFromTop (itemHeight);
        const auto separator = itemHeight / 2;
        // The button starts half an item down, so it ends exactly where the selector begins: with
        // items 24 high, it spans 12 to 36.
        muteButton_.setBounds (row.proportionOfWidth (0.35f), separator, row.proportionOfWidth (0.6f), itemHeight);
        r.removeFromTop (separator);
    }

    selector_.setBounds (r);
}

void StandaloneAudioSettings::childBoundsChanged (juce::Component* child)
{
    if (!isResizing_ && child == &selector_)
        setToRecommendedSize();
}

void StandaloneAudioSettings::setToRecommendedSize()
{
    const auto itemHeight = selector_.getItemHeight();
    // Must equal what resized() takes off the top, or the selector's height would change with each
    // pass.
    const auto extra = hasMuteSwitch_ ? itemHeight + itemHeight / 2 : 0;
    setSize (getWidth(), selector_.getHeight() + extra);
}

void launchStandaloneAudioSettings (juce::AudioDeviceManager& deviceManager, int maxInputChannels,
                                    int maxOutputChannels, bool showMidiOutput, juce::Value* muteInput)
{
    auto content = std::make_unique<StandaloneAudioSettings> (deviceManager, maxInputChannels, maxOutputChannels,
                                                              showMidiOutput, muteInput);
    // Sets the width first, since setToRecommendedSize() changes only the height.
    content->setSize (500, 550);
    content->setToRecommendedSize();

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = TRANS ("Audio/MIDI Settings");
    options.dialogBackgroundColour = content->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    // The dialog now owns the content, so anything read from it comes before this line.
    options.content.setOwned (content.release());
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.launchAsync();
}
} // namespace Varnek
