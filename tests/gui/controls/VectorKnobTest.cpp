#include "gui/controls/VectorKnob.h"
#include "resources/SharedResources.h"
#include "tests/gui/Driving.h"
#include "tests/gui/GuiChecks.h"
#include "tests/support/GuiTestEnvironment.h"

#include <cmath>

namespace
{
using klavortest::around;
using klavortest::GuiTest;
using klavortest::samePixel;
using klavortest::snapshot;

constexpr float pi = juce::MathConstants<float>::pi;

// A point at a distance from the centre, at an angle clockwise from 12 o'clock.
juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

juce::Colour darkestPixel (const juce::Image& image, juce::Rectangle<int> area)
{
    auto best = juce::Colours::white;
    klavortest::forEachPixel (image, area,
                              [&] (juce::Colour c)
                              {
                                  if (c.getAlpha() == 255 && c.getBrightness() < best.getBrightness())
                                      best = c;
                              });
    return best;
}

bool everyPixelIs (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    bool all = true;
    klavortest::forEachPixel (image, area, [&] (juce::Colour c) { all = all && samePixel (c, colour); });
    return all;
}

TEST_F (GuiTest, KnobDefaults)
{
    Varnek::Knob knob;
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (knob.getMinimum(), 0.0);
    EXPECT_EQ (knob.getMaximum(), 1.0);
    EXPECT_EQ (knob.getInterval(), (double) 0.001f);
    EXPECT_EQ (&knob.getLookAndFeel(), &knob.lookAndFeel_);
    EXPECT_FLOAT_EQ (knob.getRotaryParameters().startAngleRadians, 1.2f * pi);
    EXPECT_FLOAT_EQ (knob.getRotaryParameters().endAngleRadians, 2.8f * pi);
}

// The ticks' brightness follows the value (or the reverse), and the pointer
// turns from 216 degrees at 0 to 144 degrees at 1.
TEST_F (GuiTest, KnobTicksAndPointerFollowTheValue)
{
    struct Case
    {
        double value;
        bool reversed;
        float tickAlpha;
        float pointerAngle;
    };

    const Case cases[] = {
        { 0.0, false, 0.333f, 1.2f * pi }, { 1.0, false, 1.0f, 0.8f * pi },  { 0.5, false, 0.6665f, 0.0f },
        { 0.0, true, 1.0f, 1.2f * pi },    { 1.0, true, 0.333f, 0.8f * pi },
    };

    // 100 x 100: body radius 44, ticks on radius 48.
    const juce::Point<float> centre (50.0f, 50.0f);
    constexpr float bodyRadius = 44.0f;
    constexpr float tickRadius = 48.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.value) + (c.reversed ? " reversed" : ""));
        Varnek::Knob knob;
        knob.setBounds (0, 0, 100, 100);
        knob.setReversed (c.reversed);
        knob.setValue (c.value, juce::dontSendNotification);
        const auto image = snapshot (knob);

        // Every tick centre, at -135 to 135 degrees, shares one alpha; the open
        // bottom has none.
        for (int tick = 0; tick < 10; ++tick)
        {
            const auto angle = juce::degreesToRadians (-135.0f + 30.0f * (float) tick);
            EXPECT_NEAR (klavortest::maxAlpha (image, around (polar (centre, tickRadius, angle), 2)),
                         c.tickAlpha * 255.0f, 2.0f)
                << "tick " << tick;
        }
        EXPECT_EQ (klavortest::maxAlpha (image, around (polar (centre, tickRadius, pi), 2)), 0);

        // Black along the pointer, grey body on the mirrored side.
        const auto mirrored = 2.0f * pi - c.pointerAngle;
        for (const auto radius : { 0.3f * bodyRadius, 0.8f * bodyRadius })
        {
            EXPECT_TRUE (samePixel (darkestPixel (image, around (polar (centre, radius, c.pointerAngle))),
                                    juce::Colours::black));
            if (c.pointerAngle != 0.0f)
            {
                EXPECT_TRUE (everyPixelIs (image, around (polar (centre, radius, mirrored)), foregroundGrey));
            }
        }
    }
}

// Too small for a body: nothing at all, never a ring of negative radius.
TEST_F (GuiTest, KnobTooSmallForABodyDrawsNothing)
{
    struct Case
    {
        int width;
        int height;
        bool drawn;
    };

    const Case cases[] = {
        { 11, 30, false }, { 30, 11, false }, { 13, 13, false }, { 12, 40, false }, { 14, 14, true }, { 30, 30, true },
    };

    for (const auto& c : cases)
    {
        Varnek::Knob knob;
        knob.setBounds (0, 0, c.width, c.height);
        knob.setValue (1.0, juce::dontSendNotification);
        EXPECT_EQ (klavortest::anyPixelDrawn (snapshot (knob)), c.drawn) << c.width << " x " << c.height;
    }
}

// A 30 x 30 knob as the settings strip lays it out: body of radius 9 at
// (15, 15), white while dragged until JUCE reports the end of the drag.
TEST_F (GuiTest, KnobBodyIsWhiteWhileDragged)
{
    Varnek::Knob knob;
    knob.setBounds (0, 0, 30, 30);
    knob.setValue (0.0, juce::dontSendNotification);

    // Right of the centre: body, away from the pointer (216 degrees).
    const auto body = around ({ 19.5f, 15.5f }, 0);
    const auto bodyColour = [&] { return snapshot (knob).getPixelAt (body.getX(), body.getY()); };
    EXPECT_TRUE (samePixel (bodyColour(), foregroundGrey));
    // Just outside the body and inside the tick ring: nothing.
    EXPECT_EQ (snapshot (knob).getPixelAt (15, 5).getAlpha(), 0);

    const juce::Point<float> start (15.0f, 15.0f);
    const juce::Point<float> end (15.0f, 5.0f);
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    knob.mouseDown (klavortest::mouse::event (knob, start, left, start));
    EXPECT_TRUE (samePixel (bodyColour(), foregroundGrey)) << "a click alone is no drag";

    knob.mouseDrag (klavortest::mouse::event (knob, end, left, start));
    EXPECT_GT (knob.getValue(), 0.0) << "the drag reaches the slider";
    EXPECT_TRUE (samePixel (bodyColour(), juce::Colours::white));

    knob.mouseUp (klavortest::mouse::event (knob, end, left, start));
    EXPECT_TRUE (samePixel (bodyColour(), foregroundGrey));
}

// Under the mouse the body is white; the pointer elsewhere leaves it grey.
TEST_F (GuiTest, KnobBodyIsWhiteUnderTheMouse)
{
    Varnek::Knob knob;
    knob.setSize (30, 30);

    for (const auto& [pointerAt, colour] : { std::pair (juce::Point<int> (15, 15), juce::Colours::white),
                                             std::pair (juce::Point<int> (-20, 15), foregroundGrey) })
    {
        klavortest::PointerOver pointer (knob, { 200, 200 });
        pointer.moveTo (pointerAt, false);
        EXPECT_TRUE (samePixel (snapshot (knob).getPixelAt (19, 15), colour)) << pointerAt.toString();
    }
}

// A knob given a text box: typing keeps at most six characters, each a
// digit, a minus or a point; the wheel over the box does not move the knob.
TEST_F (GuiTest, KnobValueEntryIsLimited)
{
    Varnek::Knob knob;
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 20);
    knob.setBounds (0, 0, 60, 80);
    knob.setValue (0.25, juce::dontSendNotification);

    juce::Label* box = nullptr;
    for (auto* child : knob.getChildren())
        if (auto* label = dynamic_cast<Varnek::Knob::LookAndFeel::SliderLabelComp*> (child))
            box = label;
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (box->findColour (juce::Label::textColourId), foregroundGrey);

    struct Case
    {
        const char* typed;
        const char* kept;
    };

    const Case cases[] = {
        { "0.5", "0.5" },           { "-0.125", "-0.125" }, { "1234567", "123456" },
        { "12a3.-4567", "123.-4" }, { "abc", "" },          { " 1e-3,5", "1-35" },
    };

    for (const auto& c : cases)
    {
        box->showEditor();
        auto* editor = box->getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getJustificationType(), juce::Justification::centred);
        editor->setText ({}, false);
        editor->insertTextAtCaret (c.typed);
        EXPECT_EQ (editor->getText(), juce::String (c.kept)) << "typed " << c.typed;
        box->hideEditor (true);
    }

    const auto before = knob.getValue();
    const juce::MouseWheelDetails wheel{ 0.0f, 0.5f, false, false, false };
    box->mouseWheelMove (klavortest::mouse::event (*box, { 5.0f, 5.0f }, {}, { 5.0f, 5.0f }), wheel);
    EXPECT_EQ (knob.getValue(), before);
}
} // namespace
