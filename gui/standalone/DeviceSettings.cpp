/*
 * Shows and edits the setup of one audio device type: device, channels, sample rate and buffer
 * size, plus access to the device's own control panel. The drop-downs, through updateConfig, and
 * the channel lists, through flipEnablement, take a copy of the manager's setup, change it and
 * hand it back. The manager's change message then runs updateAllControls, which creates, refills
 * or removes controls to match the open device and lays them out. The panel has to sit inside an
 * AudioDeviceSelectorComponent, because resized takes the item height from it and does nothing
 * without one.
 */
#include "gui/standalone/DeviceSettings.h"

#include "gui/standalone/DeviceSelector.h"
#include "resources/SharedResources.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <cmath>

namespace Varnek
{
namespace
{
// Sets a bit, or clears it, keeping the number of set bits between the limits:
// a bit is cleared only while more than the minimum are set, and at the
// maximum the lowest set bit gives way to a higher one, else the highest.
void flipBit (juce::BigInteger& bits, int index, int minNumber, int maxNumber)
{
    const auto numActive = bits.countNumberOfSetBits();

    if (bits[index])
    {
        if (numActive > minNumber)
            bits.setBit (index, false);

        return;
    }

    // With a maximum of 2, bits 0 and 1 set and index 3, the lowest bit 0 gives way, leaving 1 and
    // 3. With bits 2 and 3 set and index 0, index is below the lowest, so the highest bit 3 goes,
    // leaving 0 and 2.
    if (numActive >= maxNumber)
    {
        const auto lowest = bits.findNextSetBit (0);
        bits.clearBit (index > lowest ? lowest : bits.getHighestBit());
    }

    bits.setBit (index, true);
}

// Makes a combo box with its caption on its left the first time; later
// empties it, with no change message and no change handler until refilled.
void prepareLabelledCombo (juce::Component& parent, std::unique_ptr<juce::ComboBox>& combo,
                           std::unique_ptr<juce::Label>& label, const juce::String& caption)
{
    if (combo != nullptr)
    {
        // The handler is detached here and the caller sets it again as its last step, so items and
        // selection can change without updateConfig running in between.
        combo->onChange = nullptr;
        combo->clear (juce::dontSendNotification);
        return;
    }

    combo = std::make_unique<juce::ComboBox>();
    parent.addAndMakeVisible (*combo);
    label = std::make_unique<juce::Label> (juce::String(), caption);
    label->attachToComponent (combo.get(), true);
}

int lowestChildBottom (const juce::Component& component)
{
    auto y = 0;

    for (auto* child : component.getChildren())
        y = juce::jmax (y, child->getBottom());

    return y;
}
} // namespace

//==============================================================================
void AudioDeviceSettingsPanel::TextButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                                            const juce::Colour& backgroundColour,
                                                                            bool shouldDrawButtonAsHighlighted,
                                                                            bool shouldDrawButtonAsDown)
{
    const auto bounds = button.getLocalBounds().toFloat().reduced (0.5f, 0.5f);

    auto colour = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                      .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    if (shouldDrawButtonAsDown)
        colour = colour.contrasting (0.2f);
    else if (shouldDrawButtonAsHighlighted)
        colour = colour.contrasting (0.05f);

    if (button.isMouseOver (false))
        colour = colour.brighter (0.4f);

    g.setColour (colour);

    constexpr auto cornerSize = 4.0f;

    if (button.isConnectedOnLeft() || button.isConnectedOnRight() || button.isConnectedOnTop()
        || button.isConnectedOnBottom())
    {
        const auto left = button.isConnectedOnLeft();
        const auto right = button.isConnectedOnRight();
        const auto top = button.isConnectedOnTop();
        const auto bottom = button.isConnectedOnBottom();

        juce::Path path;
        // A corner is rounded only if neither of its two edges joins another button: a connection
        // on the left squares both left corners and keeps the right ones round.
        path.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), cornerSize,
                                  cornerSize, !(left || top), !(right || top), !(left || bottom), !(right || bottom));
        g.fillPath (path);
    }
    else
    {
        g.fillRoundedRectangle (bounds, cornerSize);
    }
}

juce::Font AudioDeviceSettingsPanel::TextButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return getDefaultTextFont();
}

//==============================================================================
AudioDeviceSettingsPanel::ChannelSelectorListBox::ChannelSelectorListBox (const DeviceSetupDetails& setup,
                                                                          BoxType boxType,
                                                                          const juce::String& noItemsMessage)
    : TickBoxListBox (noItemsMessage)
    , setup_ (setup)
    , boxType_ (boxType)
{
    refresh();
    useAsModel();
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::refresh()
{
    items_.clear();

    // Without an open device the list stays empty.
    if (auto* device = setup_.manager->getCurrentAudioDevice())
    {
        items_ = boxType_ == audioInputType ? device->getInputChannelNames() : device->getOutputChannelNames();

        if (setup_.useStereoPairs)
        {
            juce::StringArray pairs;

            // In pair mode a row stands for channels 2 * row and 2 * row + 1, and a leftover odd
            // channel gets a row of its own: "in 1", "in 2", "in 3" become "in 1 + 2" and "in 3".
            for (int i = 0; i < items_.size(); i += 2)
                pairs.add (i + 1 < items_.size() ? getNameForChannelPair (items_[i], items_[i + 1]) : items_[i].trim());

            items_ = pairs;
        }
    }

    updateContent();
    repaint();
}

juce::String AudioDeviceSettingsPanel::ChannelSelectorListBox::getNameForChannelPair (const juce::String& first,
                                                                                      const juce::String& second)
{
    juce::String common;

    // Each longer match replaces the one before, so common ends as the longest shared prefix that
    // is shorter than first, ignoring case. "Left" and "Right" share nothing and give "Left +
    // Right".
    for (int j = 0; j < first.length(); ++j)
        if (first.substring (0, j).equalsIgnoreCase (second.substring (0, j)))
            common = first.substring (0, j);

    // "input 11" and "input 12" share "input 1", but must read "input 11 + 12".
    while (common.isNotEmpty() && !juce::CharacterFunctions::isWhitespace (common.getLastCharacter()))
        common = common.dropLastCharacters (1);

    return first.trim() + " + " + second.substring (common.length()).trim();
}

int AudioDeviceSettingsPanel::ChannelSelectorListBox::getBestHeight (int maxHeight)
{
    const auto row = getRowHeight();
    // The row count is held between two and what fits in maxHeight, and the inner jmax keeps the
    // upper limit from falling below the lower. With 22-pixel rows and maxHeight 100, 100 / 22
    // allows 4 rows, so seven channels get 88 pixels plus the outline and a single channel gets 44
    // plus the outline.
    return row * juce::jlimit (2, juce::jmax (2, maxHeight / row), getNumRows()) + getOutlineThickness() * 2;
}

int AudioDeviceSettingsPanel::ChannelSelectorListBox::getNumRows() { return items_.size(); }

bool AudioDeviceSettingsPanel::ChannelSelectorListBox::isChannelEnabled (int row) const
{
    const auto setup = setup_.manager->getAudioDeviceSetup();
    const auto& channels = boxType_ == audioInputType ? setup.inputChannels : setup.outputChannels;

    // A pair is ticked as soon as one of its channels is on, which is also how flipEnablement
    // reads it.
    if (setup_.useStereoPairs)
        return channels[row * 2] || channels[row * 2 + 1];

    return channels[row];
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::paintListBoxItem (int row, juce::Graphics& g, int width,
                                                                         int height, bool)
{
    if (!juce::isPositiveAndBelow (row, items_.size()))
        return;

    g.fillAll (findColour (juce::ListBox::backgroundColourId));
    drawRow (g, items_[row], isChannelEnabled (row), width, height);
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::flipEnablement (int row)
{
    if (!juce::isPositiveAndBelow (row, items_.size()))
        return;

    auto setup = setup_.manager->getAudioDeviceSetup();
    const auto isInput = boxType_ == audioInputType;
    auto& channels = isInput ? setup.inputChannels : setup.outputChannels;
    const auto minNumber = isInput ? setup_.minNumInputChannels : setup_.minNumOutputChannels;
    const auto maxNumber = isInput ? setup_.maxNumInputChannels : setup_.maxNumOutputChannels;

    // The manager ignores the channel bits while the matching default flag is set, so the flag
    // must be cleared for this edit to count.
    if (isInput)
        setup.useDefaultInputChannels = false;
    else
        setup.useDefaultOutputChannels = false;

    if (setup_.useStereoPairs)
    {
        // One bit per pair, 128 pairs for 256 channels, lets flipBit count pairs against the
        // halved limits. With channels 0 and 1 on, a maximum of 2 and a click on row 1, pairs
        // changes from bit 0 to bit 1, which is written back as channels 2 and 3.
        juce::BigInteger pairs;

        for (int i = 0; i < 256; i += 2)
            pairs.setBit (i / 2, channels[i] || channels[i + 1]);

        flipBit (pairs, row, minNumber / 2, maxNumber / 2);

        // Both channels take the pair's bit, so a pair that had only one channel on, and still
        // counts as on, comes back with both.
        for (int i = 0; i < 256; ++i)
            channels.setBit (i, pairs[i / 2]);
    }
    else
    {
        flipBit (channels, row, minNumber, maxNumber);
    }

    // The true argument marks this as the user's choice, so the manager includes it in the state
    // it saves.
    setup_.manager->setAudioDeviceSetup (setup, true);
}

//==============================================================================
AudioDeviceSettingsPanel::AudioDeviceSettingsPanel (juce::AudioIODeviceType& deviceType,
                                                    const DeviceSetupDetails& setup, bool hideAdvancedOptionsWithButton)
    : deviceType_ (deviceType)
    , setup_ (setup)
{
    textButtonLookAndFeel_.setColour (juce::TextButton::buttonColourId, foregroundGrey.withAlpha (0.2f));

    if (hideAdvancedOptionsWithButton)
    {
        showAdvancedSettingsButton_ = std::make_unique<juce::TextButton> (TRANS ("Show advanced settings..."));
        addAndMakeVisible (*showAdvancedSettingsButton_);
        // The toggle state is the one record of whether the advanced controls show;
        // toggleAdvancedSettings and resized both read it.
        showAdvancedSettingsButton_->setClickingTogglesState (true);
        showAdvancedSettingsButton_->onClick = [this] { toggleAdvancedSettings(); };
    }

    // JUCE requires a scan before the type can be asked for device names or indexes. No device
    // controls exist yet: the owner first adds the panel to itself and then calls
    // updateAllControls.
    deviceType_.scanForDevices();
    setup_.manager->addChangeListener (this);
}

AudioDeviceSettingsPanel::~AudioDeviceSettingsPanel()
{
    setup_.manager->removeChangeListener (this);

    // The buttons' look-and-feel is a member that dies before them.
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            button->setLookAndFeel (nullptr);
}

// A button passed here has to be a direct child of the panel, because the destructor goes through
// the children to detach the look-and-feel again.
void AudioDeviceSettingsPanel::useButtonLookAndFeel (juce::TextButton& button)
{
    button.setLookAndFeel (&textButtonLookAndFeel_);
}

// The input section comes first, with a gap of its own before the output section.
void AudioDeviceSettingsPanel::resized()
{
    auto* selector = findParentComponentOfClass<AudioDeviceSelectorComponent>();

    if (selector == nullptr)
        return;

    // These are the same columns as in the selector, and the panel spans the selector's full
    // width, so both sets of controls line up.
    juce::Rectangle<int> r (proportionOfWidth (0.35f), 0, proportionOfWidth (0.6f), 3000);
    const auto h = selector->getItemHeight();
    const auto space = h / 4;
    constexpr auto maxListHeight = 100;

    const auto placeChannelList = [&] (ChannelSelectorListBox& list, juce::Label* label)
    {
        list.setRowHeight (juce::jmin (22, h));
        list.setBounds (r.removeFromTop (list.getBestHeight (maxListHeight)));

        // This comes after the list is moved, because an attached label places itself whenever its
        // component moves. The label ends up one item high, centred on the list.
        if (label != nullptr)
            label->setBounds (0, list.getBounds().getCentreY() - h / 2, r.getX(), h);

        r.removeFromTop (space);
    };

    if (inputDeviceDropDown_ != nullptr)
    {
        auto row = r.removeFromTop (h);

        // The meter borrows the test button's width so that both drop-downs end at the same x.
        // Without a test button it takes a sixth of the row.
        if (inputLevelMeter_ != nullptr)
            inputLevelMeter_->setBounds (
                row.removeFromRight (testButton_ != nullptr ? testButton_->getWidth() : row.getWidth() / 6));

        row.removeFromRight (space);
        inputDeviceDropDown_->setBounds (row);
        r.removeFromTop (space);
    }

    if (inputChanList_ != nullptr)
        placeChannelList (*inputChanList_, inputChanLabel_.get());

    r.removeFromTop (space * 2);

    if (outputDeviceDropDown_ != nullptr)
    {
        auto row = r.removeFromTop (h);

        if (testButton_ != nullptr)
        {
            testButton_->changeWidthToFitText (h);
            testButton_->setBounds (row.removeFromRight (testButton_->getWidth()));
            row.removeFromRight (space);
        }

        outputDeviceDropDown_->setBounds (row);
        r.removeFromTop (space);
    }

    if (outputChanList_ != nullptr)
        placeChannelList (*outputChanList_, outputChanLabel_.get());

    r.removeFromTop (space * 2);

    // The button is placed only while both drop-downs it governs exist; they are removed when no
    // device is open.
    if (showAdvancedSettingsButton_ != nullptr && sampleRateDropDown_ != nullptr && bufferSizeDropDown_ != nullptr)
    {
        showAdvancedSettingsButton_->setBounds (r.removeFromTop (h));
        r.removeFromTop (space);
        showAdvancedSettingsButton_->changeWidthToFitText();
    }

    // Without the button there would be no way to reveal the advanced controls, so they then stay
    // visible.
    const auto advancedVisible =
        showAdvancedSettingsButton_ == nullptr || showAdvancedSettingsButton_->getToggleState();

    for (auto* combo : { sampleRateDropDown_.get(), bufferSizeDropDown_.get() })
    {
        if (combo == nullptr)
            continue;

        combo->setVisible (advancedVisible);

        if (advancedVisible)
        {
            combo->setBounds (r.removeFromTop (h));
            r.removeFromTop (space);
        }
    }

    r.removeFromTop (space);

    if (showUIButton_ != nullptr || resetDeviceButton_ != nullptr)
    {
        auto buttons = r.removeFromTop (h);

        if (showUIButton_ != nullptr)
        {
            showUIButton_->setVisible (advancedVisible);
            showUIButton_->changeWidthToFitText (h);
            showUIButton_->setBounds (buttons.removeFromLeft (showUIButton_->getWidth()));
            buttons.removeFromLeft (space);
        }

        if (resetDeviceButton_ != nullptr)
        {
            resetDeviceButton_->setVisible (advancedVisible);
            resetDeviceButton_->changeWidthToFitText (h);
            resetDeviceButton_->setBounds (buttons.removeFromLeft (resetDeviceButton_->getWidth()));
        }

        r.removeFromTop (space);
    }

    // The selector calls this method and then reads the height set here to place the panel.
    setSize (getWidth(), r.getY());
}

// Applies one kind of change per call: a device change goes before the sample rate, and that
// before the buffer size. The config starts as a copy of the current setup, so values not changed
// here go back as they were.
void AudioDeviceSettingsPanel::updateConfig (bool updateOutputDevice, bool updateInputDevice, bool updateSampleRate,
                                             bool updateBufferSize)
{
    auto config = setup_.manager->getAudioDeviceSetup();
    juce::String error;

    if (updateOutputDevice || updateInputDevice)
    {
        // The "none" item has id -1 and must become an empty name, which means no device to the
        // manager, instead of the item's visible text.
        const auto chosenName = [] (juce::ComboBox& combo)
        { return combo.getSelectedId() < 0 ? juce::String() : combo.getText(); };

        if (outputDeviceDropDown_ != nullptr)
            config.outputDeviceName = chosenName (*outputDeviceDropDown_);

        if (inputDeviceDropDown_ != nullptr)
            config.inputDeviceName = chosenName (*inputDeviceDropDown_);

        // Such a type has a single box, so the device chosen there serves both directions.
        if (!deviceType_.hasSeparateInputsAndOutputs())
            config.inputDeviceName = config.outputDeviceName;

        // Channel bits chosen for the old device need not suit the new one, so the changed side
        // goes back to the default channels.
        if (updateInputDevice)
            config.useDefaultInputChannels = true;
        else
            config.useDefaultOutputChannels = true;

        error = setup_.manager->setAudioDeviceSetup (config, true);

        // Opening the device may fail, so the boxes are set from what the manager really has open
        // and not from the user's choice.
        showCurrentDevice (inputDeviceDropDown_.get(), true);
        showCurrentDevice (outputDeviceDropDown_.get(), false);
        updateControlPanelButton();
        resized();
    }
    else if (updateSampleRate)
    {
        // The item id is the rate in Hz itself. Id 0 means that the box shows a text matching no
        // item, so there is nothing to apply.
        if (sampleRateDropDown_->getSelectedId() > 0)
        {
            config.sampleRate = sampleRateDropDown_->getSelectedId();
            error = setup_.manager->setAudioDeviceSetup (config, true);
        }
    }
    else if (updateBufferSize)
    {
        if (bufferSizeDropDown_->getSelectedId() > 0)
        {
            config.bufferSize = bufferSizeDropDown_->getSelectedId();
            error = setup_.manager->setAudioDeviceSetup (config, true);
        }
    }

    if (error.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                TRANS ("Error when trying to open audio device!"), error);
}

void AudioDeviceSettingsPanel::changeListenerCallback (juce::ChangeBroadcaster*) { updateAllControls(); }

void AudioDeviceSettingsPanel::updateAllControls()
{
    updateOutputsComboBox();
    updateInputsComboBox();
    updateControlPanelButton();
    updateResetButton();

    if (auto* device = setup_.manager->getCurrentAudioDevice())
    {
        // Creates, refreshes or removes one channel list together with its label. The label goes
        // first on removal because it is attached to the list.
        const auto updateList = [this] (std::unique_ptr<ChannelSelectorListBox>& list,
                                        std::unique_ptr<juce::Label>& label, ChannelSelectorListBox::BoxType boxType,
                                        bool wanted, const juce::String& noItemsMessage, const juce::String& caption)
        {
            if (!wanted)
            {
                label.reset();
                list.reset();
                return;
            }

            if (list == nullptr)
            {
                list = std::make_unique<ChannelSelectorListBox> (setup_, boxType, noItemsMessage);
                addAndMakeVisible (*list);
                label = std::make_unique<juce::Label> (juce::String(), caption);
                label->setJustificationType (juce::Justification::centredRight);
                label->attachToComponent (list.get(), true);
            }

            list->refresh();
        };

        // A list is wanted only if it offers a choice: with a minimum of 2 and a two-channel
        // device, 2 < 2 fails and the list is removed.
        updateList (outputChanList_, outputChanLabel_, ChannelSelectorListBox::audioOutputType,
                    setup_.maxNumOutputChannels > 0
                        && setup_.minNumOutputChannels < device->getOutputChannelNames().size(),
                    TRANS ("(no audio output channels found)"), TRANS ("Output Channels"));

        updateList (inputChanList_, inputChanLabel_, ChannelSelectorListBox::audioInputType,
                    setup_.maxNumInputChannels > 0
                        && setup_.minNumInputChannels < device->getInputChannelNames().size(),
                    TRANS ("(no audio input channels found)"), TRANS ("Input Channels"));

        updateSampleRateComboBox (*device);
        updateBufferSizeComboBox (*device);
    }
    else
    {
        // Channels, rates and buffer sizes belong to an open device, so their controls go. The
        // device boxes stay, so that the user can choose another device.
        inputChanLabel_.reset();
        outputChanLabel_.reset();
        sampleRateLabel_.reset();
        bufferSizeLabel_.reset();
        inputChanList_.reset();
        outputChanList_.reset();
        sampleRateDropDown_.reset();
        bufferSizeDropDown_.reset();

        if (outputDeviceDropDown_ != nullptr)
            outputDeviceDropDown_->setSelectedId (-1, juce::dontSendNotification);

        if (inputDeviceDropDown_ != nullptr)
            inputDeviceDropDown_->setSelectedId (-1, juce::dontSendNotification);
    }

    sendLookAndFeelChange();
    resized();
    // The children have just been placed by resized, so the final height comes from the lowest one
    // plus a margin of 4 pixels.
    setSize (getWidth(), lowestChildBottom (*this) + 4);
}

void AudioDeviceSettingsPanel::updateOutputsComboBox()
{
    // A type without separate inputs and outputs has this box as its only device list, so it is
    // needed even when no output channels are allowed.
    if (setup_.maxNumOutputChannels > 0 || !deviceType_.hasSeparateInputsAndOutputs())
    {
        if (outputDeviceDropDown_ == nullptr)
        {
            outputDeviceDropDown_ = std::make_unique<juce::ComboBox>();
            outputDeviceDropDown_->onChange = [this] { updateConfig (true, false, false, false); };
            addAndMakeVisible (*outputDeviceDropDown_);

            outputDeviceLabel_ = std::make_unique<juce::Label> (
                juce::String(), deviceType_.hasSeparateInputsAndOutputs() ? TRANS ("Output") : TRANS ("Device"));
            outputDeviceLabel_->attachToComponent (outputDeviceDropDown_.get(), true);

            if (setup_.maxNumOutputChannels > 0)
            {
                testButton_ = std::make_unique<juce::TextButton> (TRANS ("TEST"), TRANS ("Plays a test tone"));
                useButtonLookAndFeel (*testButton_);
                addAndMakeVisible (*testButton_);
                testButton_->onClick = [this] { setup_.manager->playTestSound(); };
            }
        }

        addNamesToDeviceBox (*outputDeviceDropDown_, false);
    }

    showCurrentDevice (outputDeviceDropDown_.get(), false);
}

void AudioDeviceSettingsPanel::updateInputsComboBox()
{
    if (setup_.maxNumInputChannels > 0 && deviceType_.hasSeparateInputsAndOutputs())
    {
        if (inputDeviceDropDown_ == nullptr)
        {
            inputDeviceDropDown_ = std::make_unique<juce::ComboBox>();
            inputDeviceDropDown_->onChange = [this] { updateConfig (false, true, false, false); };
            addAndMakeVisible (*inputDeviceDropDown_);

            inputDeviceLabel_ = std::make_unique<juce::Label> (juce::String(), TRANS ("Input"));
            inputDeviceLabel_->attachToComponent (inputDeviceDropDown_.get(), true);

            inputLevelMeter_ = std::make_unique<SimpleDeviceManagerInputLevelMeter> (*setup_.manager);
            addAndMakeVisible (*inputLevelMeter_);
        }

        addNamesToDeviceBox (*inputDeviceDropDown_, true);
    }

    showCurrentDevice (inputDeviceDropDown_.get(), true);
}

void AudioDeviceSettingsPanel::addNamesToDeviceBox (juce::ComboBox& combo, bool isInputs)
{
    const auto names = deviceType_.getDeviceNames (isInputs);

    // Cleared silently because onChange is still connected and would run updateConfig. Ids are the
    // index plus one, and "none" stays selected until showCurrentDevice picks the open device.
    combo.clear (juce::dontSendNotification);

    for (int i = 0; i < names.size(); ++i)
        combo.addItem (names[i], i + 1);

    combo.addItem (noDeviceText(), -1);
    combo.setSelectedId (-1, juce::dontSendNotification);
}

void AudioDeviceSettingsPanel::showCurrentDevice (juce::ComboBox* combo, bool isInput)
{
    if (combo == nullptr)
        return;

    const auto index = deviceType_.getIndexOfDevice (setup_.manager->getCurrentAudioDevice(), isInput);
    // A negative index, meaning no such device, doubles as the id of the "none" item, while index
    // 0 becomes id 1 to match addNamesToDeviceBox.
    combo->setSelectedId (index < 0 ? index : index + 1, juce::dontSendNotification);

    // The test tone needs an open output device, so only the output box decides this.
    if (testButton_ != nullptr && !isInput)
        testButton_->setEnabled (index >= 0);
}

void AudioDeviceSettingsPanel::updateControlPanelButton()
{
    // The button is made anew on each call, so one from a previous device cannot linger when the
    // current device has no control panel.
    showUIButton_.reset();

    auto* device = setup_.manager->getCurrentAudioDevice();

    if (device != nullptr && device->hasControlPanel())
    {
        showUIButton_ = std::make_unique<juce::TextButton> (TRANS ("CONTROL PANEL"),
                                                            TRANS ("Opens the device's own control panel"));
        useButtonLookAndFeel (*showUIButton_);
        addAndMakeVisible (*showUIButton_);
        showUIButton_->onClick = [this] { showDeviceUIPanel(); };
    }

    resized();
}

void AudioDeviceSettingsPanel::updateResetButton()
{
    auto* device = setup_.manager->getCurrentAudioDevice();

    if (device == nullptr || !device->hasControlPanel())
    {
        resetDeviceButton_.reset();
        return;
    }

    // Unlike the control panel button, this one is kept while the device has a control panel, so
    // the layout is redone only when it is new.
    if (resetDeviceButton_ == nullptr)
    {
        resetDeviceButton_ = std::make_unique<juce::TextButton> (
            TRANS ("RESET DEVICE"),
            TRANS ("Resets the audio interface - sometimes needed after changing a device's properties in its custom "
                   "control panel"));
        useButtonLookAndFeel (*resetDeviceButton_);
        addAndMakeVisible (*resetDeviceButton_);
        resetDeviceButton_->onClick = [this] { resetDevice(); };
        resized();
    }
}

void AudioDeviceSettingsPanel::updateSampleRateComboBox (juce::AudioIODevice& device)
{
    prepareLabelledCombo (*this, sampleRateDropDown_, sampleRateLabel_, TRANS ("Sample rate"));

    const auto rateText = [] (int rate) { return juce::String (rate) + " Hz"; };

    // The rounded rate serves as both text and id: 44100.0 becomes "44100 Hz" with id 44100, which
    // updateConfig uses directly as the new rate.
    for (const auto rate : device.getAvailableSampleRates())
        sampleRateDropDown_->addItem (rateText (juce::roundToInt (rate)), juce::roundToInt (rate));

    // setText selects the item with the same text. A rate missing from the list is still shown but
    // leaves id 0, which updateConfig ignores.
    sampleRateDropDown_->setText (rateText (juce::roundToInt (device.getCurrentSampleRate())),
                                  juce::dontSendNotification);
    sampleRateDropDown_->onChange = [this] { updateConfig (false, false, true, false); };
}

void AudioDeviceSettingsPanel::updateBufferSizeComboBox (juce::AudioIODevice& device)
{
    prepareLabelledCombo (*this, bufferSizeDropDown_, bufferSizeLabel_, TRANS ("Audio buffer size"));

    auto rate = device.getCurrentSampleRate();

    // A rate of 0 would make the division below meaningless. At 48000, a size of 512 reads "512
    // samples (10.7 ms)".
    if (rate == 0.0)
        rate = 48000.0;

    for (const auto size : device.getAvailableBufferSizes())
        bufferSizeDropDown_->addItem (
            juce::String (size) + " samples (" + juce::String (size * 1000.0 / rate, 1) + " ms)", size);

    bufferSizeDropDown_->setSelectedId (device.getCurrentBufferSizeSamples(), juce::dontSendNotification);
    bufferSizeDropDown_->onChange = [this] { updateConfig (false, false, false, true); };
}

void AudioDeviceSettingsPanel::toggleAdvancedSettings()
{
    // The click has already flipped the toggle state when this runs, so the text names what the
    // next click will do.
    showAdvancedSettingsButton_->setButtonText ((showAdvancedSettingsButton_->getToggleState() ? "Hide " : "Show ")
                                                + juce::String ("advanced settings..."));
    resized();
}

void AudioDeviceSettingsPanel::showDeviceUIPanel()
{
    auto* device = setup_.manager->getCurrentAudioDevice();

    if (device == nullptr)
        return;

    // The device's panel runs its own loop; this blocks clicks on everything else meanwhile.
    juce::Component modalWindow;
    modalWindow.setOpaque (true);
    modalWindow.addToDesktop (0);
    // The component lives on the stack, so the blocking ends when this method returns.
    modalWindow.enterModalState();

    // A true result means that the settings changed and the device has to be reopened. The device
    // pointer must not be used after closeAudioDevice, which destroys the device.
    if (device->showControlPanel())
    {
        setup_.manager->closeAudioDevice();
        setup_.manager->restartLastAudioDevice();
        getTopLevelComponent()->toFront (true);
    }
}

void AudioDeviceSettingsPanel::resetDevice()
{
    // The manager remembers its last setup across the close, so the restart reopens the same
    // device, and the change message that follows refreshes the controls.
    setup_.manager->closeAudioDevice();
    setup_.manager->restartLastAudioDevice();
}
} // namespace Varnek
