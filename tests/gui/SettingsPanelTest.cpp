#include "tests/gui/PanelsFixture.h"

namespace
{
using klavortest::PanelsTest;
using klavortest::samePixel;
using Varnek::Klavor::Panel::Settings::dryWetToText;
using Varnek::Klavor::Panel::Settings::inputGainToText;

TEST_F (PanelsTest, KnobTextsShowGainAndMix)
{
    struct Case
    {
        float value;
        const char* gain;
        const char* mix;
    };

    const Case cases[] = {
        { 0.0f, "-INF dB", "Dry =100%, Wet =0%" },   { 0.000001f, "-INF dB", "Dry =99.9999%, Wet =0.0001%" },
        { 0.25f, "-6.02 dB", "Dry =75%, Wet =25%" }, { 0.5f, "+0.00 dB", "Dry =50%, Wet =50%" },
        { 1.0f, "+6.02 dB", "Dry =0%, Wet =100%" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        EXPECT_EQ (inputGainToText (c.value), c.gain);
        EXPECT_EQ (dryWetToText (c.value), c.mix);
        // The knobs' value bubbles show the same.
        EXPECT_EQ (strip().inputKnob_->getTextFromValue (c.value), c.gain);
        EXPECT_EQ (strip().dryWetKnob_->getTextFromValue (c.value), c.mix);
    }
}

TEST_F (PanelsTest, StripLayout)
{
    auto& s = strip();
    EXPECT_EQ (s.getComponentID(), "FXSETTINGS");

    struct Case
    {
        juce::Component* component;
        juce::Rectangle<int> bounds;
        const char* text;
    };

    const Case cases[] = {
        { s.inputLabel_.get(), { 5, 1, 38, 30 }, "INPUT" },
        { s.inputKnob_.get(), { 43, 1, 30, 30 }, nullptr },
        { s.meter_.get(), { 83, 1, 58, 30 }, nullptr },
        { s.ovLabel_.get(), { 220, 1, 90, 30 }, "OVERSAMPLING" },
        { s.oversamplingToggles_[0].get(), { 310, 1, 30, 30 }, "OFF" },
        { s.oversamplingToggles_[1].get(), { 340, 1, 30, 30 }, "2x" },
        { s.oversamplingToggles_[2].get(), { 370, 1, 30, 30 }, "4x" },
        { s.oversamplingToggles_[3].get(), { 400, 1, 30, 30 }, "8x" },
        { s.dryLabel_.get(), { 550, 1, 30, 30 }, "DRY" },
        { s.dryWetKnob_.get(), { 585, 1, 30, 30 }, nullptr },
        { s.wetLabel_.get(), { 620, 1, 30, 30 }, "WET" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bounds.toString());
        EXPECT_EQ (c.component->getBounds(), c.bounds);
        EXPECT_TRUE (c.component->isVisible());
        if (auto* label = dynamic_cast<juce::Label*> (c.component))
        {
            EXPECT_EQ (label->getText(), c.text);
        }
        if (auto* toggle = dynamic_cast<Varnek::Control::Toggle<KlavorDroviaAudioProcessor>*> (c.component))
        {
            EXPECT_EQ (toggle->button_->getButtonText(), c.text);
            EXPECT_EQ (toggle->button_->getBounds(), juce::Rectangle<int> (0, 0, 30, 30));
            EXPECT_EQ (toggle->button_->getRadioGroupId(), 9435);
        }
    }
    EXPECT_EQ (s.ovLabel_->getName(), "ovLabel_");
}

// The knobs start from their parameters, and a double-click (or an
// Alt-click) returns INPUT to unity and DRY/WET to fully wet.
TEST_F (PanelsTest, StripKnobsStartFromTheParameters)
{
    *processor_.inputVolParam_ = 0.3f;
    *processor_.dryWetParam_ = 0.6f;
    const klavortest::SettingsPanel fresh (&processor_, &host_);

    struct Case
    {
        const Varnek::Knob& knob;
        double value;
        double doubleClickValue;
    };

    const Case cases[] = { { *fresh.inputKnob_, 0.3, 0.5 }, { *fresh.dryWetKnob_, 0.6, 1.0 } };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (c.knob.getValue(), c.value, 1e-6);
        EXPECT_TRUE (c.knob.isDoubleClickReturnEnabled());
        EXPECT_EQ (c.knob.getDoubleClickReturnValue(), c.doubleClickValue);
    }
}

// Black at 70 % behind everything: the face shows through.
TEST_F (PanelsTest, StripIsTranslucentBlack)
{
    const auto image = klavortest::snapshot (strip());
    for (const auto& p : { juce::Point<int> (180, 15), juce::Point<int> (480, 3), juce::Point<int> (1, 30) })
        EXPECT_TRUE (samePixel (image.getPixelAt (p.x, p.y), juce::Colours::black.withAlpha (0.7f))) << p.toString();
}

// Only one toggle is on; clicking the one that is on keeps it on and still
// reports the click.
TEST_F (PanelsTest, TogglesAreRadioButtons)
{
    auto& toggles = strip().oversamplingToggles_;
    std::vector<int> clicks;
    for (size_t i = 0; i < toggles.size(); ++i)
        toggles[i]->button_->onClick = [&clicks, &toggles, i]
        {
            if (toggles[i]->button_->getToggleState())
                clicks.push_back ((int) i);
        };

    const auto onStates = [&]
    {
        juce::String states;
        for (auto& t : toggles)
            states << (t->button_->getToggleState() ? "1" : "0");
        return states;
    };

    click (*toggles[2]->button_);
    EXPECT_EQ (onStates(), "0010");
    click (*toggles[2]->button_);
    EXPECT_EQ (onStates(), "0010");
    click (*toggles[0]->button_);
    EXPECT_EQ (onStates(), "1000");
    EXPECT_EQ (clicks, (std::vector<int>{ 2, 2, 0 }));
}

// The bar under the text: orange while on, dark grey while off; the text is
// grey, white under the mouse and dark grey while pressed.
TEST_F (PanelsTest, ToggleColours)
{
    struct Case
    {
        bool on;
        int pointer; // 0 away, 1 over, 2 over and pressed
        juce::uint32 bar;
        juce::uint32 text;
    };

    const Case cases[] = {
        { true, 0, 0xffed562b, 0xffa5a4a4 },
        { false, 0, 0xff525252, 0xffa5a4a4 },
        { false, 1, 0xff525252, 0xffffffff },
        { true, 2, 0xffed562b, 0xff6e6d6d },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.on) + " " + juce::String (c.pointer));
        Varnek::Control::Toggle<KlavorDroviaAudioProcessor> toggle (&processor_);
        toggle.setSize (30, 30);
        toggle.button_->setButtonText ("OFF");
        toggle.button_->setToggleState (c.on, juce::dontSendNotification);

        juce::Image image;
        {
            klavortest::PointerOver pointer (toggle, { 200, 200 });
            if (c.pointer > 0)
                pointer.moveTo ({ 15, 15 }, c.pointer == 2);
            image = klavortest::snapshot (*toggle.button_);
        }

        // The bar is (1, 20, 28, 2), its corners barely rounded.
        for (const auto& p : { juce::Point<int> (2, 20), juce::Point<int> (15, 21), juce::Point<int> (27, 21) })
            EXPECT_TRUE (samePixel (image.getPixelAt (p.x, p.y), juce::Colour (c.bar))) << p.toString();
        EXPECT_EQ (image.getPixelAt (0, 21).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (29, 21).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (15, 22).getAlpha(), 0);

        // The text lies on the band (0, 8, 30, 10).
        EXPECT_TRUE (samePixel (klavortest::strongestPixel (image, { 0, 8, 30, 10 }), juce::Colour (c.text)));
        EXPECT_EQ (klavortest::maxAlpha (image, { 0, 0, 30, 4 }), 0);
    }
}
} // namespace
