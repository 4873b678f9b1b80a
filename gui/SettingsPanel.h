#pragma once

#include "gui/controls/LookAndFeel.h"
#include "gui/controls/Meter.h"
#include "gui/controls/ShownValue.h"
#include "gui/controls/VectorKnob.h"
#include "resources/SharedResources.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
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
        juce::Font getTextButtonFont (juce::TextButton&, int) override { return font; }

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

        // The strip's text font, set by the strip.
        juce::Font font = getDefaultTextFont();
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

    // The texts' height on the screen, at the least: the family's text font
    // as the base size shows it. The strip is drawn scaled with the window,
    // and at the smallest sizes that font would leave capitals 5 pixels high.
    static constexpr float minimumScreenFontHeight = 14.0f;

    // The strip's labels draw in the strip's own font.
    class LabelLookAndFeel : public Varnek::LookAndFeel
    {
    public:
        juce::Font getLabelFont (juce::Label&) override { return font; }

        juce::Font font = getDefaultTextFont();
    };

    Distortion (P* processor, E* editor)
        : processor_ (processor)
        , editor_ (editor)
    {
        setComponentID ("FXSETTINGS");

        inputKnob_ = makeKnob (0.5, Varnek::shownValue (processor_->inputVolParam_->get()), &inputGainToText);
        dryWetKnob_ = makeKnob (1.0, Varnek::shownValue (processor_->dryWetParam_->get()), &dryWetToText);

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

    // The scale the editor draws the strip at: below the base size the texts
    // grow so that they keep minimumScreenFontHeight on the screen, and the
    // row is laid out again around them.
    void setScreenScale (float scale)
    {
        auto font = getDefaultTextFont();
        if (scale > 0.0f)
            font.setHeight (juce::jmax (font.getHeight(), minimumScreenFontHeight / scale));

        if (font == labelLookAndFeel_.font)
            return;

        labelLookAndFeel_.font = font;
        for (auto& toggle : oversamplingToggles_)
        {
            toggle->toggleLookAndFeel_.font = font;
            toggle->repaint();
        }
        for (auto* label : { inputLabel_.get(), ovLabel_.get(), dryLabel_.get(), wetLabel_.get() })
            label->repaint();
        resized();
    }

    const juce::Font& getTextFont() const { return labelLookAndFeel_.font; }

    // Black at 70 %, through which the face shows.
    void paint (juce::Graphics& g) override
    {
        g.setColour (panelBackground);
        g.setOpacity (0.7f);
        g.fillAll();
    }

    // Always laid out at 650 x 31 and scaled by the editor; the top pixel row
    // lies under the top bar. Each text gets its box of the family's layout,
    // or its width with a little room when the strip's font makes it wider.
    void resized() override
    {
        const auto below = getLocalBounds().withTrimmedTop (1);
        const auto font = getTextFont();
        const auto widthFor = [&font] (const juce::String& text, int atLeast)
        { return juce::jmax (atLeast, (int) std::ceil (font.getStringWidthFloat (text)) + 2); };

        auto left = below;
        left.removeFromLeft (5);
        inputLabel_->setBounds (left.removeFromLeft (widthFor (inputLabel_->getText(), 38)));
        inputKnob_->setBounds (left.removeFromLeft (30));
        left.removeFromLeft (10);
        meter_->setBounds (left.removeFromLeft (58));

        auto right = below;
        wetLabel_->setBounds (right.removeFromRight (widthFor (wetLabel_->getText(), 30)));
        right.removeFromRight (5);
        dryWetKnob_->setBounds (right.removeFromRight (30));
        right.removeFromRight (5);
        dryLabel_->setBounds (right.removeFromRight (widthFor (dryLabel_->getText(), 30)));

        // The label and the four toggles (210 pixels at the family's font),
        // centred, kept clear of the meter and the DRY label.
        std::array<int, 4> toggleWidths{};
        int centreWidth = widthFor (ovLabel_->getText(), 90);
        for (size_t i = 0; i < toggleWidths.size(); ++i)
            centreWidth += toggleWidths[i] = widthFor (oversamplingToggles_[i]->button_->getButtonText(), 30);

        const int start = juce::jlimit (meter_->getRight() + 4,
                                        juce::jmax (meter_->getRight() + 4, dryLabel_->getX() - 4 - centreWidth),
                                        juce::roundToInt ((float) (getWidth() - centreWidth) * 0.5f));
        auto centre = below.withTrimmedLeft (start);
        ovLabel_->setBounds (centre.removeFromLeft (widthFor (ovLabel_->getText(), 90)));
        for (size_t i = 0; i < toggleWidths.size(); ++i)
            oversamplingToggles_[i]->setBounds (centre.removeFromLeft (toggleWidths[i]));
    }

    P* processor_;
    E* editor_;
    LabelLookAndFeel labelLookAndFeel_;
    std::unique_ptr<juce::Label> inputLabel_;
    std::unique_ptr<Varnek::Knob> inputKnob_;
    std::unique_ptr<Varnek::Meter> meter_;
    std::unique_ptr<juce::Label> ovLabel_;
    std::array<std::unique_ptr<Varnek::Control::Toggle<P>>, 4> oversamplingToggles_;
    std::unique_ptr<juce::Label> dryLabel_;
    std::unique_ptr<Varnek::Knob> dryWetKnob_;
    std::unique_ptr<juce::Label> wetLabel_;

private:
    std::unique_ptr<Varnek::Knob> makeKnob (double doubleClickValue, double value, juce::String (*toText) (float))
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

    // The font set here is not the one drawn: the strip's label font is.
    std::unique_ptr<juce::Label> makeLabel (const juce::String& name, const juce::String& text)
    {
        auto label = std::make_unique<juce::Label> (name, juce::String());
        label->setFont (juce::Font (openSansRegular));
        label->setLookAndFeel (&labelLookAndFeel_);
        label->setText (text, juce::dontSendNotification);
        addAndMakeVisible (*label);
        return label;
    }

    JUCE_DECLARE_NON_COPYABLE (Distortion)
};
} // namespace Varnek::Klavor::Panel::Settings
