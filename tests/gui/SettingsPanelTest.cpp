#include "tests/gui/PanelsFixture.h"

namespace
{
using klavortest::PanelsTest;
using klavortest::samePixel;
using klavortest::mouse::click;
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
        { 0.0f, "-INF dB", "Dry =100.0%, Wet =0.0%" },    { 0.000001f, "-INF dB", "Dry =100.0%, Wet =0.0%" },
        { 0.25f, "-6.02 dB", "Dry =75.0%, Wet =25.0%" },  { 0.5f, "+0.00 dB", "Dry =50.0%, Wet =50.0%" },
        { 0.667f, "+2.50 dB", "Dry =33.3%, Wet =66.7%" }, { 1.0f, "+6.02 dB", "Dry =0.0%, Wet =100.0%" },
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
    const klavortest::SettingsPanel fresh (&processor_, editor_.get());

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

// A click sets the oversampling to the toggle's index and leaves only that
// toggle lit at once, before the editor's next tick; clicking the toggle that
// is on keeps it on. The host's automation lights its toggle at the next tick.
TEST_F (PanelsTest, OversamplingTogglesSelectOneIndex)
{
    auto& toggles = strip().oversamplingToggles_;
    const auto lit = [&]
    {
        juce::String states;
        for (auto& t : toggles)
            states << (t->button_->getToggleState() ? "1" : "0");
        return states;
    };

    struct Step
    {
        int index;
        bool byHost;
    };

    const Step steps[] = {
        { 2, false }, { 2, false }, { 0, false }, { 3, true }, { 1, false }, { 1, true }, { 2, true }
    };

    ASSERT_EQ (lit(), "1000");

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.index) + (step.byHost ? " by the host" : " clicked"));
        const auto expected =
            juce::String::repeatedString ("0", step.index) + "1" + juce::String::repeatedString ("0", 3 - step.index);

        if (step.byHost)
        {
            processor_.oversamplingParam_->setValueNotifyingHost ((float) step.index / 3.0f);
        }
        else
        {
            click (*toggles[(size_t) step.index]->button_);
            EXPECT_EQ (lit(), expected);
        }

        EXPECT_EQ (processor_.oversamplingParam_->getIndex(), step.index);
        editor_->timerCallback();
        EXPECT_EQ (lit(), expected);
    }
}

// The bar under the text: orange while on, dark grey while off; the text is
// orange while on, grey while off, white under the mouse and dark grey while pressed.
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
        { true, 0, 0xffed562b, 0xffed562b },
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

        // The bar is (1, 23, 28, 2), its corners barely rounded.
        for (const auto& p : { juce::Point<int> (2, 23), juce::Point<int> (15, 24), juce::Point<int> (27, 24) })
            EXPECT_TRUE (samePixel (image.getPixelAt (p.x, p.y), juce::Colour (c.bar))) << p.toString();
        EXPECT_EQ (image.getPixelAt (0, 24).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (29, 24).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (15, 25).getAlpha(), 0);

        // The text lies above the bar.
        EXPECT_TRUE (samePixel (klavortest::strongestPixel (image, { 0, 8, 30, 14 }), juce::Colour (c.text)));
        EXPECT_EQ (klavortest::maxAlpha (image, { 0, 0, 30, 4 }), 0);
    }
}

// The strip's texts stand on one baseline in one size: the capitals of
// "OVERSAMPLING", "INPUT", "DRY", "WET" and of the toggles' "OFF" begin and
// end on the same pixel rows.
TEST_F (PanelsTest, StripTextsShareOneBaseline)
{
    auto& s = strip();
    const auto image = klavortest::snapshot (s);

    // First and last rows with text: brighter than the translucent black.
    const auto rows = [&image] (juce::Rectangle<int> area) { return klavortest::brightRows (image, area); };

    const auto labelRows = rows (s.ovLabel_->getBounds());
    ASSERT_GE (labelRows.first, 0);
    EXPECT_EQ (rows (s.inputLabel_->getBounds()), labelRows);
    EXPECT_EQ (rows (s.dryLabel_->getBounds()), labelRows);
    EXPECT_EQ (rows (s.wetLabel_->getBounds()), labelRows);

    // The toggle's text only, above its bar.
    const auto toggle = s.oversamplingToggles_[0]->getBounds().withTrimmedBottom (8);
    EXPECT_EQ (rows (toggle), labelRows);
}
} // namespace
