#pragma once

// Stand-in until the settings strip lands: the INPUT and DRY/WET knobs, the
// meter and the four oversampling toggles the editor binds, and no more.

#include "resources/SharedResources.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace Varnek::Control
{
template <typename P>
class Toggle : public juce::Component
{
public:
    explicit Toggle (P* processor)
        : processor_ (processor)
    {
        button_ = std::make_unique<juce::TextButton>();
        button_->setClickingTogglesState (true);
        addAndMakeVisible (*button_);
    }

    void resized() override { button_->setBounds (getLocalBounds()); }

    P* processor_;
    std::unique_ptr<juce::TextButton> button_;
};
} // namespace Varnek::Control

namespace Varnek::Klavor::Panel::Settings
{
namespace StandIn
{
// A bar as long as the level.
class Meter : public juce::Component
{
public:
    void setLevel (float level)
    {
        if (level != level_)
        {
            level_ = level;
            repaint();
        }
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (foregroundGrey);
        g.fillRect (getLocalBounds().toFloat().withWidth ((float) getWidth() * juce::jlimit (0.0f, 1.0f, level_)));
    }

private:
    float level_ = 0.0f;
};
} // namespace StandIn

template <typename P, typename E>
class Distortion : public juce::Component
{
public:
    Distortion (P* processor, E* editor)
        : processor_ (processor)
        , editor_ (editor)
    {
        setComponentID ("FXSETTINGS");

        for (auto* knob : { &inputKnob_, &dryWetKnob_ })
        {
            *knob = std::make_unique<juce::Slider> (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
            (*knob)->setRange (0.0, 1.0);
            addAndMakeVisible (**knob);
        }

        const char* names[] = { "OFF", "2x", "4x", "8x" };
        for (size_t i = 0; i < oversamplingToggles_.size(); ++i)
        {
            oversamplingToggles_[i] = std::make_unique<Varnek::Control::Toggle<P>> (processor_);
            oversamplingToggles_[i]->button_->setButtonText (names[i]);
            oversamplingToggles_[i]->button_->setRadioGroupId (9435, juce::sendNotification);
            addAndMakeVisible (*oversamplingToggles_[i]);
        }

        meter_ = std::make_unique<StandIn::Meter>();
        addAndMakeVisible (*meter_);
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (panelBackground);
        g.setOpacity (0.7f);
        g.fillAll();
    }

    void resized() override
    {
        inputKnob_->setBounds (43, 1, 30, 30);
        meter_->setBounds (83, 1, 58, 30);
        for (size_t i = 0; i < oversamplingToggles_.size(); ++i)
            oversamplingToggles_[i]->setBounds (310 + 30 * (int) i, 1, 30, 30);
        dryWetKnob_->setBounds (585, 1, 30, 30);
    }

    P* processor_;
    E* editor_;
    std::unique_ptr<juce::Slider> inputKnob_;
    std::unique_ptr<StandIn::Meter> meter_;
    std::array<std::unique_ptr<Varnek::Control::Toggle<P>>, 4> oversamplingToggles_;
    std::unique_ptr<juce::Slider> dryWetKnob_;
};
} // namespace Varnek::Klavor::Panel::Settings
