#pragma once

#include "gui/controls/LookAndFeel.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace Varnek
{
// What the settings panel and its channel lists need of the selector.
struct DeviceSetupDetails
{
    juce::AudioDeviceManager* manager = nullptr;
    int minNumInputChannels = 0;
    int maxNumInputChannels = 0;
    int minNumOutputChannels = 0;
    int maxNumOutputChannels = 0;
    bool useStereoPairs = false;
};

// A list whose rows carry tick boxes: a click in the tick column, a double
// click or the return key flips a row. An empty list says so over its upper half.
class TickBoxListBox
    : public juce::ListBox
    , private juce::ListBoxModel
{
public:
    explicit TickBoxListBox (const juce::String& noItemsMessage);

    void paintOverChildren (juce::Graphics&) override;

protected:
    // Makes the list its own model; called once the rows can be counted.
    void useAsModel();

    // Draws a row: its tick box, ticked when on, then its text, dimmed when off.
    void drawRow (juce::Graphics&, const juce::String& text, bool on, int width, int height);

    virtual void flipEnablement (int row) = 0;

private:
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int row) override;

    juce::String noItemsMessage_;

    JUCE_DECLARE_NON_COPYABLE (TickBoxListBox)
};

// The input level of a device manager as a bar meter, polled at 20 Hz while
// it is on screen.
class SimpleDeviceManagerInputLevelMeter
    : public juce::Component
    , public juce::Timer
{
public:
    explicit SimpleDeviceManagerInputLevelMeter (juce::AudioDeviceManager& manager);
    ~SimpleDeviceManagerInputLevelMeter() override;

    float getCurrentLevel() const { return currentLevel_; }

    void timerCallback() override;
    void paint (juce::Graphics&) override;

private:
    juce::AudioDeviceManager& manager_;
    juce::AudioDeviceManager::LevelMeter::Ptr inputLevelGetter_;
    float currentLevel_ = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (SimpleDeviceManagerInputLevelMeter)
};

// The devices of one device type: output and input device, active channels,
// sample rate, buffer size, a test tone and the device's own control panel.
// Lives inside an AudioDeviceSelectorComponent, which lays it out.
class AudioDeviceSettingsPanel
    : public juce::Component
    , private juce::ChangeListener
{
public:
    // Filled, rounded buttons in a quiet grey that brighten under the mouse.
    class TextButtonLookAndFeel : public Varnek::LookAndFeel
    {
    public:
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    };

    // The input or output channels of the current device, each with a tick
    // box; with stereo pairs one row stands for two channels.
    class ChannelSelectorListBox : public TickBoxListBox
    {
    public:
        enum BoxType
        {
            audioInputType = 0,
            audioOutputType = 1
        };

        ChannelSelectorListBox (const DeviceSetupDetails& setup, BoxType boxType, const juce::String& noItemsMessage);

        void refresh();
        const juce::StringArray& getItems() const { return items_; }

        // "Out 1" and "Out 2" give "Out 1 + 2"; names are split only after white space.
        static juce::String getNameForChannelPair (const juce::String& first, const juce::String& second);

        int getBestHeight (int maxHeight);

    private:
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
        void flipEnablement (int row) override;

        bool isChannelEnabled (int row) const;

        DeviceSetupDetails setup_;
        BoxType boxType_;
        juce::StringArray items_;

        JUCE_DECLARE_NON_COPYABLE (ChannelSelectorListBox)
    };

    AudioDeviceSettingsPanel (juce::AudioIODeviceType& deviceType, const DeviceSetupDetails& setup,
                              bool hideAdvancedOptionsWithButton);
    ~AudioDeviceSettingsPanel() override;

    void resized() override;
    void updateAllControls();
    void updateConfig (bool updateOutputDevice, bool updateInputDevice, bool updateSampleRate, bool updateBufferSize);

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void updateOutputsComboBox();
    void updateInputsComboBox();
    void updateControlPanelButton();
    void updateResetButton();
    void updateSampleRateComboBox (juce::AudioIODevice& device);
    void updateBufferSizeComboBox (juce::AudioIODevice& device);
    void addNamesToDeviceBox (juce::ComboBox& combo, bool isInputs);
    void showCurrentDevice (juce::ComboBox* combo, bool isInput);
    void toggleAdvancedSettings();
    void showDeviceUIPanel();
    void resetDevice();
    void useButtonLookAndFeel (juce::TextButton& button);

    juce::AudioIODeviceType& deviceType_;
    DeviceSetupDetails setup_;

    std::unique_ptr<juce::ComboBox> outputDeviceDropDown_, inputDeviceDropDown_, sampleRateDropDown_,
        bufferSizeDropDown_;
    std::unique_ptr<juce::Label> outputDeviceLabel_, inputDeviceLabel_, sampleRateLabel_, bufferSizeLabel_,
        inputChanLabel_, outputChanLabel_;
    std::unique_ptr<juce::TextButton> testButton_;
    std::unique_ptr<juce::Component> inputLevelMeter_;
    std::unique_ptr<juce::TextButton> showUIButton_, showAdvancedSettingsButton_, resetDeviceButton_;
    TextButtonLookAndFeel textButtonLookAndFeel_;
    std::unique_ptr<ChannelSelectorListBox> inputChanList_, outputChanList_;

    JUCE_DECLARE_NON_COPYABLE (AudioDeviceSettingsPanel)
};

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
