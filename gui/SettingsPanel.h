#pragma once

#include "gui/LookAndFeel.h"
#include "gui/Meter.h"
#include "gui/VectorKnob.h"
#include "resources/SharedResources.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>

namespace Varnek::Control
{
// One toggling text button in a component of its own. Its owner sets the
// text, radio group, click action and state.
template <typename P>
class Toggle : public juce::Component
{
public:
    // The text over a thin bar, both orange while on; the bar dark grey while
    // off. The text is the strip labels' font on their baseline, so the row
    // reads as one line.
    class LookAndFeel : public Varnek::LookAndFeel
    {
    public:
        juce::Font getTextButtonFont (juce::TextButton&, int) override { return getDefaultTextFont(); }

        void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool) override
        {
            const int w = button.getWidth();
            const int h = button.getHeight();

            g.setColour (button.getToggleState() ? accentOrange : foregroundGrey.darker (1.0f));
            g.fillRoundedRectangle (1.0f, (float) (h - barFromBottom), (float) (w - 2), 2.0f, 0.1f);

            g.setFont (getTextButtonFont (button, h));

            if (button.isMouseOver (false))
                g.setColour (button.isMouseButtonDown (false) ? foregroundGrey.darker (0.5f) : juce::Colours::white);
            else
                g.setColour (button.getToggleState() ? accentOrange : foregroundGrey);

            // A label's own area: its default border of 1 pixel above and below.
            g.drawText (button.getButtonText(), juce::Rectangle<int> (0, 1, w, h - 2), juce::Justification::centred,
                        true);
        }

        static constexpr int barFromBottom = 7;
    };

    explicit Toggle (P* processor)
        : processor_ (processor)
    {
        button_ = std::make_unique<juce::TextButton>();
        button_->setLookAndFeel (&toggleLookAndFeel_);
        button_->setClickingTogglesState (true);
        addAndMakeVisible (*button_);
    }

    ~Toggle() override { button_->setLookAndFeel (nullptr); }

    void resized() override { button_->setBounds (getLocalBounds()); }

    P* processor_;
    std::unique_ptr<juce::TextButton> button_;
    LookAndFeel toggleLookAndFeel_;

private:
    JUCE_DECLARE_NON_COPYABLE (Toggle)
};
} // namespace Varnek::Control

namespace Varnek::Klavor::Panel::Settings
{
// The INPUT knob's text: its value doubled is the gain, so 0.5 is unity.
inline juce::String inputGainToText (float v)
{
    return juce::Decibels::toString (juce::Decibels::gainToDecibels (v + v));
}

// The DRY/WET knob's text: the two shares in percent, with the one decimal
// the knob's steps (0.1 %) need, so the bubble keeps its width while it turns.
inline juce::String dryWetToText (float v)
{
    const auto wet = v * 100.0f;
    const auto dry = 100.0f - wet;
    return "Dry =" + juce::String (dry, 1) + "%, " + "Wet =" + juce::String (wet, 1) + "%";
}

// The settings strip under the top bar: the INPUT knob with the input level
// meter, the oversampling selector and the DRY/WET knob, on translucent black.
// The editor binds the controls to their parameters and feeds the meter.
template <typename P, typename E>
class Distortion : public juce::Component
{
public:
    static constexpr int oversamplingRadioGroup = 9435;
    static constexpr int bubbleHoverTimeoutMs = 2000;

    Distortion (P* processor, E* editor)
        : processor_ (processor)
        , editor_ (editor)
    {
        setComponentID ("FXSETTINGS");

        inputKnob_ = makeKnob (0.5, processor_->inputVolParam_->get(), &inputGainToText);
        dryWetKnob_ = makeKnob (1.0, processor_->dryWetParam_->get(), &dryWetToText);

        const char* const toggleTexts[] = { "OFF", "2x", "4x", "8x" };
        for (size_t i = 0; i < oversamplingToggles_.size(); ++i)
        {
            auto& toggle = oversamplingToggles_[i];
            toggle = std::make_unique<Varnek::Control::Toggle<P>> (processor_);
            addAndMakeVisible (*toggle);
            toggle->button_->setButtonText (toggleTexts[i]);
            toggle->button_->setRadioGroupId (oversamplingRadioGroup, juce::sendNotification);

            // JUCE's radio groups reach only sibling buttons, and each button
            // sits in a toggle of its own: the one turned on turns the others off.
            toggle->button_->onStateChange = [this, i]
            {
                if (oversamplingToggles_[i]->button_->getToggleState())
                    for (size_t other = 0; other < oversamplingToggles_.size(); ++other)
                        if (other != i && oversamplingToggles_[other] != nullptr)
                            oversamplingToggles_[other]->button_->setToggleState (false, juce::dontSendNotification);
            };
        }

        meter_ = std::make_unique<Varnek::Meter>();
        addAndMakeVisible (*meter_);

        inputLabel_ = makeLabel ({}, "INPUT");
        ovLabel_ = makeLabel ("ovLabel_", "OVERSAMPLING");
        dryLabel_ = makeLabel ({}, "DRY");
        wetLabel_ = makeLabel ({}, "WET");
    }

    // Black at 70 %, through which the face shows.
    void paint (juce::Graphics& g) override
    {
        g.setColour (panelBackground);
        g.setOpacity (0.7f);
        g.fillAll();
    }

    // Always laid out at 650 x 31 and scaled by the editor; the top pixel row
    // lies under the top bar.
    void resized() override
    {
        const auto below = getLocalBounds().withTrimmedTop (1);

        auto left = below;
        left.removeFromLeft (5);
        inputLabel_->setBounds (left.removeFromLeft (38));
        inputKnob_->setBounds (left.removeFromLeft (30));
        left.removeFromLeft (10);
        meter_->setBounds (left.removeFromLeft (58));

        auto right = below;
        wetLabel_->setBounds (right.removeFromRight (30));
        right.removeFromRight (5);
        dryWetKnob_->setBounds (right.removeFromRight (30));
        right.removeFromRight (5);
        dryLabel_->setBounds (right.removeFromRight (30));

        // The label and the four toggles, 210 pixels, centred.
        auto centre = below;
        centre.removeFromLeft (juce::roundToInt ((float) (getWidth() - 210) * 0.5f));
        ovLabel_->setBounds (centre.removeFromLeft (90));
        for (auto& toggle : oversamplingToggles_)
            toggle->setBounds (centre.removeFromLeft (30));
    }

    P* processor_;
    E* editor_;
    std::unique_ptr<juce::Label> inputLabel_;
    std::unique_ptr<Varnek::Knob> inputKnob_;
    std::unique_ptr<Varnek::Meter> meter_;
    std::unique_ptr<juce::Label> ovLabel_;
    std::array<std::unique_ptr<Varnek::Control::Toggle<P>>, 4> oversamplingToggles_;
    std::unique_ptr<juce::Label> dryLabel_;
    std::unique_ptr<Varnek::Knob> dryWetKnob_;
    std::unique_ptr<juce::Label> wetLabel_;

private:
    std::unique_ptr<Varnek::Knob> makeKnob (double doubleClickValue, float value, juce::String (*toText) (float))
    {
        auto knob = std::make_unique<Varnek::Knob>();
        knob->setDoubleClickReturnValue (true, doubleClickValue, juce::ModifierKeys::altModifier);
        knob->setValue (value, juce::dontSendNotification);
        // The strip has no parent yet, so the bubble gets a window of its own.
        knob->setPopupDisplayEnabled (true, true, getParentComponent(), bubbleHoverTimeoutMs);
        knob->textFromValueFunction = [toText] (double v) { return toText ((float) v); };
        addAndMakeVisible (*knob);
        return knob;
    }

    // The font set here is not the one drawn: the look-and-feel's label font is.
    std::unique_ptr<juce::Label> makeLabel (const juce::String& name, const juce::String& text)
    {
        auto label = std::make_unique<juce::Label> (name, juce::String());
        label->setFont (juce::Font (openSansRegular));
        label->setText (text, juce::dontSendNotification);
        addAndMakeVisible (*label);
        return label;
    }

    JUCE_DECLARE_NON_COPYABLE (Distortion)
};
} // namespace Varnek::Klavor::Panel::Settings
