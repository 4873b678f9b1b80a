#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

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

// The "none" entry of the device and MIDI output boxes.
juce::String noDeviceText();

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
} // namespace Varnek
