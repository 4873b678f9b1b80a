/*
 * Builds and lays out controls for the device type, MIDI inputs, Bluetooth pairing and MIDI
 * output, around one AudioDeviceSettingsPanel for the current type. The AudioDeviceManager holds
 * the state: user actions write to it, and updateAllControls reads it back, rebuilds the panel
 * when the type has changed and ends in resized. The constructor, the timer and the manager's
 * change messages lead there. Controls that were not asked for stay null, so the update and layout
 * code tests them before use.
 */
#include "gui/standalone/DeviceSelector.h"

#include "resources/SharedResources.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace Varnek
{
//==============================================================================
AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::MidiInputSelectorComponentListBox (
    juce::AudioDeviceManager& deviceManager, const juce::String& noItemsMessage)
    : TickBoxListBox (noItemsMessage)
    , deviceManager_ (deviceManager)
{
    updateDevices();
    useAsModel();
}

void AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::updateDevices()
{
    items_ = juce::MidiInput::getAvailableDevices();
}

// Fits the height to the rows, up to preferredHeight, but with room for at least two. With
// 22-pixel rows, an extra of 2 and preferredHeight 192, five devices give 112, while an empty list
// gives the floor of 46.
int AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::getBestHeight (int preferredHeight)
{
    const auto extra = getOutlineThickness() * 2;
    return juce::jmax (getRowHeight() * 2 + extra, juce::jmin (getRowHeight() * getNumRows() + extra, preferredHeight));
}

int AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::getNumRows() { return items_.size(); }

void AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::paintListBoxItem (int row, juce::Graphics& g,
                                                                                        int width, int height,
                                                                                        bool rowIsSelected)
{
    // A ListBox also asks for rows past the end to paint its blank space, so row can lie beyond
    // items_.
    if (!juce::isPositiveAndBelow (row, items_.size()))
        return;

    if (rowIsSelected)
        g.fillAll (findColour (juce::TextEditor::highlightColourId).withMultipliedAlpha (0.3f));

    const auto& item = items_.getReference (row);
    // The tick is read from the manager at each paint instead of being cached, so a repaint is
    // enough to show a change made elsewhere.
    drawRow (g, item.name, deviceManager_.isMidiInputDeviceEnabled (item.identifier), width, height);
}

void AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox::flipEnablement (int row)
{
    if (!juce::isPositiveAndBelow (row, items_.size()))
        return;

    const auto identifier = items_[row].identifier;
    deviceManager_.setMidiInputDeviceEnabled (identifier, !deviceManager_.isMidiInputDeviceEnabled (identifier));
}

//==============================================================================
AudioDeviceSelectorComponent::AudioDeviceSelectorComponent (juce::AudioDeviceManager& deviceManager,
                                                            int minInputChannels, int maxInputChannels,
                                                            int minOutputChannels, int maxOutputChannels,
                                                            bool showMidiInputOptions, bool showMidiOutputSelector,
                                                            bool showChannelsAsStereoPairs,
                                                            bool hideAdvancedOptionsWithButton)
    : deviceManager_ (deviceManager)
    , minOutputChannels_ (minOutputChannels)
    , maxOutputChannels_ (maxOutputChannels)
    , minInputChannels_ (minInputChannels)
    , maxInputChannels_ (maxInputChannels)
    , showChannelsAsStereoPairs_ (showChannelsAsStereoPairs)
    , hideAdvancedOptionsWithButton_ (hideAdvancedOptionsWithButton)
{
    const auto& types = deviceManager_.getAvailableDeviceTypes();

    // With a single type there is nothing to choose: the drop-down stays null and
    // updateAllControls falls back to type index 0.
    if (types.size() > 1)
    {
        deviceTypeDropDown_ = std::make_unique<juce::ComboBox>();

        // Item ids are the index plus one, because a ComboBox keeps id 0 for no selection.
        // updateDeviceType and updateAllControls subtract the one again.
        for (int i = 0; i < types.size(); ++i)
            deviceTypeDropDown_->addItem (types.getUnchecked (i)->getTypeName(), i + 1);

        addAndMakeVisible (*deviceTypeDropDown_);
        deviceTypeDropDown_->onChange = [this] { updateDeviceType(); };

        deviceTypeDropDownLabel_ = std::make_unique<juce::Label> (juce::String(), TRANS ("Audio device type"));
        deviceTypeDropDownLabel_->setJustificationType (juce::Justification::centredRight);
        deviceTypeDropDownLabel_->attachToComponent (deviceTypeDropDown_.get(), true);
    }

    if (showMidiInputOptions)
    {
        midiInputsList_ = std::make_unique<MidiInputSelectorComponentListBox> (
            deviceManager_, "(" + TRANS ("No MIDI inputs available") + ")");
        addAndMakeVisible (*midiInputsList_);

        midiInputsLabel_ = std::make_unique<juce::Label> (juce::String(), TRANS ("MIDI inputs"));
        midiInputsLabel_->setJustificationType (juce::Justification::topRight);
        midiInputsLabel_->attachToComponent (midiInputsList_.get(), true);

        if (juce::BluetoothMidiDevicePairingDialogue::isAvailable())
        {
            bluetoothButton_ = std::make_unique<juce::TextButton> (TRANS ("Bluetooth MIDI"),
                                                                   TRANS ("Scan for bluetooth MIDI devices"));
            addAndMakeVisible (*bluetoothButton_);
            bluetoothButton_->onClick = [this] { handleBluetoothButton(); };
        }
    }

    if (showMidiOutputSelector)
    {
        midiOutputSelector_ = std::make_unique<juce::ComboBox>();
        addAndMakeVisible (*midiOutputSelector_);
        midiOutputSelector_->onChange = [this] { updateMidiOutput(); };

        midiOutputLabel_ = std::make_unique<juce::Label> ("lm", TRANS ("MIDI Output"));
        midiOutputLabel_->attachToComponent (midiOutputSelector_.get(), true);
    }

    deviceManager_.addChangeListener (this);
    // This first pass creates the settings panel and fills the lists. The timer then rereads the
    // MIDI devices every second, so one plugged in later shows up without a message from the
    // manager.
    updateAllControls();
    startTimer (1000);
}

AudioDeviceSelectorComponent::~AudioDeviceSelectorComponent()
{
    stopTimer();
    deviceManager_.removeChangeListener (this);
}

void AudioDeviceSelectorComponent::setItemHeight (int newItemHeight)
{
    itemHeight_ = newItemHeight;
    resized();
}

juce::ListBox* AudioDeviceSelectorComponent::getMidiInputSelectorListBox() const { return midiInputsList_.get(); }

void AudioDeviceSelectorComponent::resized()
{
    // The controls share a strip from 35% to 95% of the width, which leaves the left part to the
    // attached labels. The 3000 is just ample height: each removeFromTop lowers the top, so
    // r.getY() is the next free y. With itemHeight_ 24 the type drop-down spans 15 to 39, and the
    // panel starts at 39 + 18 = 57.
    juce::Rectangle<int> r (proportionOfWidth (0.35f), 15, proportionOfWidth (0.6f), 3000);
    const auto space = itemHeight_ / 4;

    if (deviceTypeDropDown_ != nullptr)
    {
        deviceTypeDropDown_->setBounds (r.removeFromTop (itemHeight_));
        r.removeFromTop (space * 3);
    }

    if (settingsPanel_ != nullptr)
    {
        // The panel works out its own height in resized, so that has to run before getHeight is
        // read. It gets the full width because it makes the same 35% split inside itself.
        settingsPanel_->resized();
        settingsPanel_->setBounds (r.removeFromTop (settingsPanel_->getHeight()).withX (0).withWidth (getWidth()));
        r.removeFromTop (space);
    }

    if (midiInputsList_ != nullptr)
    {
        midiInputsList_->setRowHeight (juce::jmin (22, itemHeight_));
        // The list may take eight item heights, or less when this component is too short to hold a
        // gap and one more item below it. getBestHeight still grants two rows.
        midiInputsList_->setBounds (r.removeFromTop (midiInputsList_->getBestHeight (
            juce::jmin (itemHeight_ * 8, getHeight() - r.getY() - space - itemHeight_))));
        r.removeFromTop (space);
    }

    if (bluetoothButton_ != nullptr)
    {
        bluetoothButton_->setBounds (r.removeFromTop (24));
        r.removeFromTop (space);
    }

    if (midiOutputSelector_ != nullptr)
        midiOutputSelector_->setBounds (r.removeFromTop (itemHeight_));

    r.removeFromTop (itemHeight_);
    // The height becomes what the controls used. A changed height makes setSize call resized
    // again, and a pass that reaches the current height ends this.
    setSize (getWidth(), r.getY());
}

void AudioDeviceSelectorComponent::timerCallback() { updateAllControls(); }

void AudioDeviceSelectorComponent::changeListenerCallback (juce::ChangeBroadcaster*) { updateAllControls(); }

void AudioDeviceSelectorComponent::updateAllControls()
{
    // setText also selects the item with that text, and the type index further down is taken from
    // this selection. A notification would run updateDeviceType from here.
    if (deviceTypeDropDown_ != nullptr)
        deviceTypeDropDown_->setText (deviceManager_.getCurrentAudioDeviceType(), juce::dontSendNotification);

    if (settingsPanel_ == nullptr || settingsPanelType_ != deviceManager_.getCurrentAudioDeviceType())
    {
        settingsPanelType_ = deviceManager_.getCurrentAudioDeviceType();
        settingsPanel_.reset();

        const auto typeIndex = deviceTypeDropDown_ == nullptr ? 0 : deviceTypeDropDown_->getSelectedId() - 1;

        if (auto* type = deviceManager_.getAvailableDeviceTypes()[typeIndex])
        {
            DeviceSetupDetails details;
            details.manager = &deviceManager_;
            details.minNumInputChannels = minInputChannels_;
            details.maxNumInputChannels = maxInputChannels_;
            details.minNumOutputChannels = minOutputChannels_;
            details.maxNumOutputChannels = maxOutputChannels_;
            details.useStereoPairs = showChannelsAsStereoPairs_;

            settingsPanel_ =
                std::make_unique<AudioDeviceSettingsPanel> (*type, details, hideAdvancedOptionsWithButton_);
            // The panel needs its parent before updateAllControls runs, because its resized looks
            // up this selector for the item height and returns early without it.
            addAndMakeVisible (*settingsPanel_);
            settingsPanel_->updateAllControls();
        }
    }

    if (midiInputsList_ != nullptr)
    {
        midiInputsList_->updateDevices();
        midiInputsList_->updateContent();
        midiInputsList_->repaint();
    }

    if (midiOutputSelector_ != nullptr)
    {
        // Refilled silently, since a notification would run updateMidiOutput and write a passing
        // selection to the manager.
        midiOutputSelector_->clear (juce::dontSendNotification);
        currentMidiOutputs_ = juce::MidiOutput::getAvailableDevices();

        midiOutputSelector_->addItem (noDeviceText(), -1);
        midiOutputSelector_->addSeparator();

        const auto defaultOutput = deviceManager_.getDefaultMidiOutputIdentifier();

        for (int i = 0; i < currentMidiOutputs_.size(); ++i)
        {
            const auto& output = currentMidiOutputs_.getReference (i);
            // updateMidiOutput turns id i + 1 back into index i, so the items and
            // currentMidiOutputs_ must be refreshed together. The third output has id 3 and index
            // 2.
            midiOutputSelector_->addItem (output.name, i + 1);

            if (defaultOutput.isNotEmpty() && output.identifier == defaultOutput)
                midiOutputSelector_->setSelectedId (i + 1, juce::dontSendNotification);
        }
    }

    resized();
}

void AudioDeviceSelectorComponent::updateDeviceType()
{
    if (auto* type = deviceManager_.getAvailableDeviceTypes()[deviceTypeDropDown_->getSelectedId() - 1])
    {
        // Dropping the panel before the switch removes its listener and leaves settingsPanel_
        // null, so updateAllControls builds a new one for the chosen type.
        settingsPanel_.reset();
        deviceManager_.setCurrentAudioDeviceType (type->getTypeName(), true);
        updateAllControls();
    }
}

void AudioDeviceSelectorComponent::updateMidiOutput()
{
    const auto selectedId = midiOutputSelector_->getSelectedId();

    // An id outside the list reads as no device, like the "none" item.
    deviceManager_.setDefaultMidiOutputDevice (selectedId == -1 ? juce::String()
                                                                : currentMidiOutputs_[selectedId - 1].identifier);
}

void AudioDeviceSelectorComponent::handleBluetoothButton()
{
    // The permission request is answered later and its callback does nothing, so the pairing
    // dialogue opens on a click made after the permission was granted.
    if (!juce::RuntimePermissions::isGranted (juce::RuntimePermissions::bluetoothMidi))
        juce::RuntimePermissions::request (juce::RuntimePermissions::bluetoothMidi, [] (bool) {});
    else
        juce::BluetoothMidiDevicePairingDialogue::open();
}
} // namespace Varnek
