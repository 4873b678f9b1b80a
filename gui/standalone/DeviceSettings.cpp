#include "gui/standalone/DeviceSettings.h"

#include "resources/SharedResources.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <cmath>

namespace Varnek
{
namespace
{
juce::String noDeviceText() { return "<< " + TRANS ("none") + " >>"; }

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
TickBoxListBox::TickBoxListBox (const juce::String& noItemsMessage)
    : juce::ListBox ({}, nullptr)
    , noItemsMessage_ (noItemsMessage)
{
    setOutlineThickness (1);
}

void TickBoxListBox::useAsModel() { setModel (this); }

void TickBoxListBox::drawRow (juce::Graphics& g, const juce::String& text, bool on, int width, int height)
{
    const auto x = getRowHeight();
    const auto tickWidth = static_cast<float> (height) * 0.75f;

    getLookAndFeel().drawTickBox (g, *this, static_cast<float> (x) - tickWidth,
                                  (static_cast<float> (height) - tickWidth) * 0.5f, tickWidth, tickWidth, on, true,
                                  true, false);

    const juce::Rectangle<int> textArea (x + 5, 0, width - x - 5, height);
    juce::AttributedString attributed (text);
    attributed.setColour (findColour (juce::ListBox::textColourId, true).withMultipliedAlpha (on ? 1.0f : 0.6f));
    attributed.setFont (static_cast<float> (height) * 0.6f);
    attributed.setJustification (juce::Justification::centredLeft);
    attributed.setWordWrap (juce::AttributedString::WordWrap::none);

    juce::TextLayout layout;
    layout.createLayout (attributed, static_cast<float> (textArea.getWidth()),
                         static_cast<float> (textArea.getHeight()));
    layout.draw (g, textArea.toFloat());
}

// Drawn over the list's children: with an opaque background the list's
// viewport fills itself and would hide anything painted beneath it.
void TickBoxListBox::paintOverChildren (juce::Graphics& g)
{
    juce::ListBox::paintOverChildren (g);

    if (getNumRows() > 0)
        return;

    g.setColour (juce::Colours::grey);
    g.setFont (0.5f * static_cast<float> (getRowHeight()));
    g.drawText (noItemsMessage_, 0, 0, getWidth(), getHeight() / 2, juce::Justification::centred, true);
}

void TickBoxListBox::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    selectRow (row);

    if (event.x < getRowHeight())
        flipEnablement (row);
}

void TickBoxListBox::listBoxItemDoubleClicked (int row, const juce::MouseEvent&) { flipEnablement (row); }

void TickBoxListBox::returnKeyPressed (int row) { flipEnablement (row); }

//==============================================================================
SimpleDeviceManagerInputLevelMeter::SimpleDeviceManagerInputLevelMeter (juce::AudioDeviceManager& manager)
    : manager_ (manager)
    , inputLevelGetter_ (manager.getInputLevelGetter())
{
    startTimerHz (20);
}

SimpleDeviceManagerInputLevelMeter::~SimpleDeviceManagerInputLevelMeter() { stopTimer(); }

void SimpleDeviceManagerInputLevelMeter::timerCallback()
{
    if (!isShowing())
    {
        currentLevel_ = 0.0f;
        return;
    }

    const auto level = static_cast<float> (inputLevelGetter_->getCurrentLevel());

    if (std::abs (currentLevel_ - level) > 0.005f)
    {
        currentLevel_ = level;
        repaint();
    }
}

void SimpleDeviceManagerInputLevelMeter::paint (juce::Graphics& g)
{
    // The cube root lifts quiet levels into view.
    getLookAndFeel().drawLevelMeter (g, getWidth(), getHeight(), std::exp (std::log (currentLevel_) / 3.0f));
}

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

    if (auto* device = setup_.manager->getCurrentAudioDevice())
    {
        items_ = boxType_ == audioInputType ? device->getInputChannelNames() : device->getOutputChannelNames();

        if (setup_.useStereoPairs)
        {
            juce::StringArray pairs;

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
    return row * juce::jlimit (2, juce::jmax (2, maxHeight / row), getNumRows()) + getOutlineThickness() * 2;
}

int AudioDeviceSettingsPanel::ChannelSelectorListBox::getNumRows() { return items_.size(); }

bool AudioDeviceSettingsPanel::ChannelSelectorListBox::isChannelEnabled (int row) const
{
    const auto setup = setup_.manager->getAudioDeviceSetup();
    const auto& channels = boxType_ == audioInputType ? setup.inputChannels : setup.outputChannels;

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

    if (isInput)
        setup.useDefaultInputChannels = false;
    else
        setup.useDefaultOutputChannels = false;

    if (setup_.useStereoPairs)
    {
        juce::BigInteger pairs;

        for (int i = 0; i < 256; i += 2)
            pairs.setBit (i / 2, channels[i] || channels[i + 1]);

        flipBit (pairs, row, minNumber / 2, maxNumber / 2);

        for (int i = 0; i < 256; ++i)
            channels.setBit (i, pairs[i / 2]);
    }
    else
    {
        flipBit (channels, row, minNumber, maxNumber);
    }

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
        showAdvancedSettingsButton_->setClickingTogglesState (true);
        showAdvancedSettingsButton_->onClick = [this] { toggleAdvancedSettings(); };
    }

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

    juce::Rectangle<int> r (proportionOfWidth (0.35f), 0, proportionOfWidth (0.6f), 3000);
    const auto h = selector->getItemHeight();
    const auto space = h / 4;
    constexpr auto maxListHeight = 100;

    const auto placeChannelList = [&] (ChannelSelectorListBox& list, juce::Label* label)
    {
        list.setRowHeight (juce::jmin (22, h));
        list.setBounds (r.removeFromTop (list.getBestHeight (maxListHeight)));

        if (label != nullptr)
            label->setBounds (0, list.getBounds().getCentreY() - h / 2, r.getX(), h);

        r.removeFromTop (space);
    };

    if (inputDeviceDropDown_ != nullptr)
    {
        auto row = r.removeFromTop (h);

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

    if (showAdvancedSettingsButton_ != nullptr && sampleRateDropDown_ != nullptr && bufferSizeDropDown_ != nullptr)
    {
        showAdvancedSettingsButton_->setBounds (r.removeFromTop (h));
        r.removeFromTop (space);
        showAdvancedSettingsButton_->changeWidthToFitText();
    }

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

    setSize (getWidth(), r.getY());
}

void AudioDeviceSettingsPanel::updateConfig (bool updateOutputDevice, bool updateInputDevice, bool updateSampleRate,
                                             bool updateBufferSize)
{
    auto config = setup_.manager->getAudioDeviceSetup();
    juce::String error;

    if (updateOutputDevice || updateInputDevice)
    {
        const auto chosenName = [] (juce::ComboBox& combo)
        { return combo.getSelectedId() < 0 ? juce::String() : combo.getText(); };

        if (outputDeviceDropDown_ != nullptr)
            config.outputDeviceName = chosenName (*outputDeviceDropDown_);

        if (inputDeviceDropDown_ != nullptr)
            config.inputDeviceName = chosenName (*inputDeviceDropDown_);

        if (!deviceType_.hasSeparateInputsAndOutputs())
            config.inputDeviceName = config.outputDeviceName;

        if (updateInputDevice)
            config.useDefaultInputChannels = true;
        else
            config.useDefaultOutputChannels = true;

        error = setup_.manager->setAudioDeviceSetup (config, true);

        showCurrentDevice (inputDeviceDropDown_.get(), true);
        showCurrentDevice (outputDeviceDropDown_.get(), false);
        updateControlPanelButton();
        resized();
    }
    else if (updateSampleRate)
    {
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
    setSize (getWidth(), lowestChildBottom (*this) + 4);
}

void AudioDeviceSettingsPanel::updateOutputsComboBox()
{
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
    combo->setSelectedId (index < 0 ? index : index + 1, juce::dontSendNotification);

    if (testButton_ != nullptr && !isInput)
        testButton_->setEnabled (index >= 0);
}

void AudioDeviceSettingsPanel::updateControlPanelButton()
{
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

    for (const auto rate : device.getAvailableSampleRates())
        sampleRateDropDown_->addItem (rateText (juce::roundToInt (rate)), juce::roundToInt (rate));

    sampleRateDropDown_->setText (rateText (juce::roundToInt (device.getCurrentSampleRate())),
                                  juce::dontSendNotification);
    sampleRateDropDown_->onChange = [this] { updateConfig (false, false, true, false); };
}

void AudioDeviceSettingsPanel::updateBufferSizeComboBox (juce::AudioIODevice& device)
{
    prepareLabelledCombo (*this, bufferSizeDropDown_, bufferSizeLabel_, TRANS ("Audio buffer size"));

    auto rate = device.getCurrentSampleRate();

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
    modalWindow.enterModalState();

    if (device->showControlPanel())
    {
        setup_.manager->closeAudioDevice();
        setup_.manager->restartLastAudioDevice();
        getTopLevelComponent()->toFront (true);
    }
}

void AudioDeviceSettingsPanel::resetDevice()
{
    setup_.manager->closeAudioDevice();
    setup_.manager->restartLastAudioDevice();
}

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
    if (!juce::isPositiveAndBelow (row, items_.size()))
        return;

    if (rowIsSelected)
        g.fillAll (findColour (juce::TextEditor::highlightColourId).withMultipliedAlpha (0.3f));

    const auto& item = items_.getReference (row);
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

    if (types.size() > 1)
    {
        deviceTypeDropDown_ = std::make_unique<juce::ComboBox>();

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
    juce::Rectangle<int> r (proportionOfWidth (0.35f), 15, proportionOfWidth (0.6f), 3000);
    const auto space = itemHeight_ / 4;

    if (deviceTypeDropDown_ != nullptr)
    {
        deviceTypeDropDown_->setBounds (r.removeFromTop (itemHeight_));
        r.removeFromTop (space * 3);
    }

    if (settingsPanel_ != nullptr)
    {
        settingsPanel_->resized();
        settingsPanel_->setBounds (r.removeFromTop (settingsPanel_->getHeight()).withX (0).withWidth (getWidth()));
        r.removeFromTop (space);
    }

    if (midiInputsList_ != nullptr)
    {
        midiInputsList_->setRowHeight (juce::jmin (22, itemHeight_));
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
    setSize (getWidth(), r.getY());
}

void AudioDeviceSelectorComponent::timerCallback() { updateAllControls(); }

void AudioDeviceSelectorComponent::changeListenerCallback (juce::ChangeBroadcaster*) { updateAllControls(); }

void AudioDeviceSelectorComponent::updateAllControls()
{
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
        midiOutputSelector_->clear (juce::dontSendNotification);
        currentMidiOutputs_ = juce::MidiOutput::getAvailableDevices();

        midiOutputSelector_->addItem (noDeviceText(), -1);
        midiOutputSelector_->addSeparator();

        const auto defaultOutput = deviceManager_.getDefaultMidiOutputIdentifier();

        for (int i = 0; i < currentMidiOutputs_.size(); ++i)
        {
            const auto& output = currentMidiOutputs_.getReference (i);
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
    if (!juce::RuntimePermissions::isGranted (juce::RuntimePermissions::bluetoothMidi))
        juce::RuntimePermissions::request (juce::RuntimePermissions::bluetoothMidi, [] (bool) {});
    else
        juce::BluetoothMidiDevicePairingDialogue::open();
}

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
    const juce::ScopedValueSetter<bool> resizing (isResizing_, true);
    auto r = getLocalBounds();

    if (hasMuteSwitch_)
    {
        const auto itemHeight = selector_.getItemHeight();
        const auto row = r.removeFromTop (itemHeight);
        const auto separator = itemHeight / 2;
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
    const auto extra = hasMuteSwitch_ ? itemHeight + itemHeight / 2 : 0;
    setSize (getWidth(), selector_.getHeight() + extra);
}

void launchStandaloneAudioSettings (juce::AudioDeviceManager& deviceManager, int maxInputChannels,
                                    int maxOutputChannels, bool showMidiOutput, juce::Value* muteInput)
{
    auto content = std::make_unique<StandaloneAudioSettings> (deviceManager, maxInputChannels, maxOutputChannels,
                                                              showMidiOutput, muteInput);
    content->setSize (500, 550);
    content->setToRecommendedSize();

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = TRANS ("Audio/MIDI Settings");
    options.dialogBackgroundColour = content->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    options.content.setOwned (content.release());
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.launchAsync();
}
} // namespace Varnek
