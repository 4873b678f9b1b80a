/*
 * Draws a rotary slider whose look depends on flags kept in its own look-and-feel member. The
 * constructor attaches that member and gives it a pointer back to the knob; dragging and
 * setReversed write its flags, and JUCE's paint calls read them. Tick brightness comes from the
 * slider's value, while the pointer's direction comes from the position and angles JUCE passes in.
 * The destructor detaches the member before it is destroyed.
 */
#include "gui/controls/VectorKnob.h"

#include "resources/SharedResources.h"

#include <algorithm>

namespace Varnek
{
namespace
{
// The last tick is centred at -135 + 9 * 30 = 135 degrees, so the ring stays open at the bottom.
// Each arc covers 22.8 degrees, leaving 7.2 between neighbours.
constexpr int numTicks = 10;
constexpr float tickSpacing = 0.5235988f;     // 30 degrees between tick centres
constexpr float firstTickAngle = -2.3561945f; // -135 degrees
constexpr float tickHalfLength = 0.19896755f; // 11.4 degrees either side
constexpr float tickGap = 4.0f;               // ring radius beyond the body
constexpr float tickWidth = 2.5f;
constexpr float faintTickAlpha = 0.333f;
constexpr float pointerWidth = 2.5f;

bool isBarStyle (const juce::Slider& slider)
{
    return slider.getSliderStyle() == juce::Slider::LinearBar
           || slider.getSliderStyle() == juce::Slider::LinearBarVertical;
}
} // namespace

Knob::LookAndFeel::SliderLabelComp::SliderLabelComp()
    : juce::Label ({}, {})
{
}

// Component's default passes the wheel on to the parent, which would let the slider under the text
// box change its value.
void Knob::LookAndFeel::SliderLabelComp::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}

void Knob::LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // Integer halves first, as the design was laid out in whole pixels.
    const auto r = (float) (std::min (height / 2, width / 2) - 6);

    // Too small for a body: nothing sensible to draw.
    if (r <= 0.0f)
        return;

    const auto cx = (float) x + (float) width * 0.5f;
    const auto cy = (float) y + (float) height * 0.5f;
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    // The ring fits in the 6 pixels taken off r: in a 40 by 40 area r is 14, the ring's radius 18
    // and its stroke ends at 19.25, inside the half width of 20. Each arc starts its own sub-path,
    // or lines would join the ticks.
    juce::Path ticks;
    for (int i = 0; i < numTicks; ++i)
        ticks.addCentredArc (cx, cy, r + tickGap, r + tickGap, (float) i * tickSpacing + firstTickAngle,
                             -tickHalfLength, tickHalfLength, true);

    // The alpha runs linearly between the two ends: a value of 0.25 gives about 0.5, or about 0.83
    // when reversed. This relies on the slider's range being 0 to 1.
    const auto low = reversed_ ? 1.0f : faintTickAlpha;
    const auto high = reversed_ ? faintTickAlpha : 1.0f;
    const auto value = (float) slider.getValue();
    g.setColour (foregroundGrey.withAlpha (low + (high - low) * value));
    g.strokePath (ticks, juce::PathStrokeType (tickWidth));

    // The drag flag keeps the body lit when the pointer leaves the knob during a drag.
    const bool lit = dragging_ || slider.isMouseOver (false);
    g.setColour (lit ? juce::Colours::white : foregroundGrey);
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);

    // Built pointing up from the origin, so it must be rotated before it is moved to the centre;
    // the other order would swing it around the component's corner.
    juce::Path pointer;
    pointer.addRectangle (-pointerWidth * 0.5f, -r, pointerWidth, r);
    g.setColour (juce::Colours::black);
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (cx, cy));
}

juce::Label* Knob::LookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The slider takes ownership of the returned label. The constructor chooses NoTextBox, so JUCE
    // asks for one only if a text box style is set later.
    auto* label = new SliderLabelComp();
    label->setJustificationType (juce::Justification::centred);
    label->setKeyboardType (juce::TextInputTarget::decimalKeyboard);

    const bool bar = isBarStyle (slider);
    label->setColour (juce::Label::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    label->setColour (juce::Label::backgroundColourId,
                      bar ? juce::Colours::transparentBlack
                          : slider.findColour (juce::Slider::textBoxBackgroundColourId));
    label->setColour (juce::Label::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    label->setColour (juce::TextEditor::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    label->setColour (juce::TextEditor::backgroundColourId,
                      slider.findColour (juce::Slider::textBoxBackgroundColourId).withAlpha (bar ? 0.7f : 1.0f));
    label->setColour (juce::TextEditor::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    label->setColour (juce::TextEditor::highlightColourId, slider.findColour (juce::Slider::textBoxHighlightColourId));

    // The editor exists only while the text is being edited, so it is set up each time it appears.
    // The captured pointer is the label that owns this callback, so it cannot outlive it.
    label->onEditorShow = [label]
    {
        if (auto* editor = label->getCurrentTextEditor())
        {
            editor->setJustification (label->getJustificationType());
            editor->setInputRestrictions (6, numberEntryCharacters);
        }
    };

    return label;
}

void Knob::LookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble, const juce::Point<float>& tip,
                                    const juce::Rectangle<float>& body)
{
    auto arrowTip = tip;

    // The arrow's base (JUCE's bubble: corners of 5, a base of at most 15) stays on the body.
    if (knob_ != nullptr && knob_->getParentComponent() != nullptr && bubble.getParentComponent() != nullptr)
    {
        const auto centre = bubble.getLocalPoint (knob_, knob_->getLocalBounds().toFloat().getCentre());
        // With a body of 60 by 20 the base is min (15, 12, 4) = 4 wide and the margin 7. The width
        // test below keeps the lower limit under the upper one, as jlimit requires; a narrower
        // body keeps JUCE's tip.
        const auto margin = 5.0f + 0.5f * std::min ({ 15.0f, body.getWidth() * 0.2f, body.getHeight() * 0.2f });

        if (body.getWidth() > 2.0f * margin)
            arrowTip.x = juce::jlimit (body.getX() + margin, body.getRight() - margin, centre.x);
    }

    juce::LookAndFeel_V4::drawBubble (g, bubble, arrowTip, body);
}

//==============================================================================
Knob::Knob()
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setRange (0.0, 1.0, (double) 0.001f);
    setLookAndFeel (&lookAndFeel_);
    lookAndFeel_.knob_ = this;
}

// A knob destroyed mid-gesture ends the drag in the slider's destructor, after
// this class's members are gone: the drag callbacks are cleared first, and the
// lit state is kept through the virtual functions, which by then are the
// slider's own.
Knob::~Knob()
{
    onDragStart = nullptr;
    onDragEnd = nullptr;
    // The base slider outlives the look-and-feel member and must not keep a pointer to it.
    setLookAndFeel (nullptr);
}

// The slider calls this when a drag ends; it is the counterpart of mouseDrag, which sets the flag.
void Knob::stoppedDragging() { lookAndFeel_.dragging_ = false; }

void Knob::mouseDrag (const juce::MouseEvent& event)
{
    juce::Slider::mouseDrag (event);
    lookAndFeel_.dragging_ = true;
}

void Knob::setReversed (bool shouldBeReversed) { lookAndFeel_.reversed_ = shouldBeReversed; }
} // namespace Varnek
