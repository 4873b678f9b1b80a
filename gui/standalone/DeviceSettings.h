#pragma once

#include "gui/controls/LookAndFeel.h"
#include "gui/standalone/DeviceControls.h"

namespace Varnek
{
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
} // namespace Varnek
