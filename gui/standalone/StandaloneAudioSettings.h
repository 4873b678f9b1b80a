#pragma once

#include "gui/standalone/DeviceSelector.h"

namespace Varnek
{
// The Standalone app's audio settings: the device selector and, when the
// processor's output could reach its own input, a switch that mutes the input.
class StandaloneAudioSettings : public juce::Component
{
public:
    // muteInput is the app's value of that switch; without one no switch is shown.
    StandaloneAudioSettings (juce::AudioDeviceManager& deviceManager, int maxInputChannels, int maxOutputChannels,
                             bool showMidiOutput, juce::Value* muteInput);

    AudioDeviceSelectorComponent& getSelector() { return selector_; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;

    // Fits the height to the selector's.
    void setToRecommendedSize();

private:
    AudioDeviceSelectorComponent selector_;
    juce::Label muteLabel_;
    juce::ToggleButton muteButton_;
    bool hasMuteSwitch_;
    bool isResizing_ = false;

    JUCE_DECLARE_NON_COPYABLE (StandaloneAudioSettings)
};

// Opens the Standalone app's audio settings in a window of their own.
void launchStandaloneAudioSettings (juce::AudioDeviceManager& deviceManager, int maxInputChannels,
                                    int maxOutputChannels, bool showMidiOutput, juce::Value* muteInput);
} // namespace Varnek
