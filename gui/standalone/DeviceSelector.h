#pragma once

#include "gui/standalone/DeviceSettings.h"

namespace Varnek
{
// Lets the user choose and set up the audio and MIDI devices of a device
// manager: device type, the settings panel of that type, the active MIDI
// inputs and the default MIDI output. Keeps itself up to date with the
// manager's change messages and once a second.
class AudioDeviceSelectorComponent
    : public juce::Component
    , private juce::ChangeListener
    , private juce::Timer
{
public:
    class MidiInputSelectorComponentListBox;

    AudioDeviceSelectorComponent (juce::AudioDeviceManager& deviceManager, int minInputChannels, int maxInputChannels,
                                  int minOutputChannels, int maxOutputChannels, bool showMidiInputOptions,
                                  bool showMidiOutputSelector, bool showChannelsAsStereoPairs,
                                  bool hideAdvancedOptionsWithButton);
    ~AudioDeviceSelectorComponent() override;

    void setItemHeight (int newItemHeight);
    int getItemHeight() const { return itemHeight_; }
    juce::ListBox* getMidiInputSelectorListBox() const;

    void resized() override;

private:
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void updateAllControls();
    void updateDeviceType();
    void updateMidiOutput();
    void handleBluetoothButton();

    juce::AudioDeviceManager& deviceManager_;
    int itemHeight_ = 24;
    int minOutputChannels_, maxOutputChannels_, minInputChannels_, maxInputChannels_;
    bool showChannelsAsStereoPairs_, hideAdvancedOptionsWithButton_;

    std::unique_ptr<juce::ComboBox> deviceTypeDropDown_;
    std::unique_ptr<juce::Label> deviceTypeDropDownLabel_;
    std::unique_ptr<AudioDeviceSettingsPanel> settingsPanel_;
    juce::String settingsPanelType_;
    std::unique_ptr<MidiInputSelectorComponentListBox> midiInputsList_;
    std::unique_ptr<juce::Label> midiInputsLabel_;
    std::unique_ptr<juce::ComboBox> midiOutputSelector_;
    std::unique_ptr<juce::Label> midiOutputLabel_;
    std::unique_ptr<juce::TextButton> bluetoothButton_;
    juce::Array<juce::MidiDeviceInfo> currentMidiOutputs_;

    JUCE_DECLARE_NON_COPYABLE (AudioDeviceSelectorComponent)
};

// The MIDI input devices, each with a tick box that enables it in the manager.
class AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox : public TickBoxListBox
{
public:
    MidiInputSelectorComponentListBox (juce::AudioDeviceManager& deviceManager, const juce::String& noItemsMessage);

    void updateDevices();
    int getBestHeight (int preferredHeight);

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void flipEnablement (int row) override;

    juce::AudioDeviceManager& deviceManager_;
    juce::Array<juce::MidiDeviceInfo> items_;

    JUCE_DECLARE_NON_COPYABLE (MidiInputSelectorComponentListBox)
};
} // namespace Varnek
