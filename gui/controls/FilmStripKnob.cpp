#include "gui/controls/FilmStripKnob.h"

#include <cmath>

namespace
{
// The product of the frame count and a value that lies on a frame (0.07, or
// 0.42 snapped to the knob's interval) may come out a hair above that frame;
// the ceiling must not turn the hair into a whole frame.
constexpr double frameTolerance = 1.0e-9;

juce::String withTwoDecimals (double number) { return juce::String (number, 2); }
} // namespace

VarnekKnob::VarnekKnob (const juce::String& name)
    : juce::Slider (name)
{
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setRange (0.0, 1.0, 0.0);
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
}

void VarnekKnob::setImage (const juce::Image& image, int frameCount)
{
    filmStrip_ = image;

    if (filmStrip_.isValid() && frameCount >= 1)
    {
        frameCount_ = frameCount;
        frameHeight_ = filmStrip_.getHeight() / frameCount;
        frameWidth_ = filmStrip_.getWidth();
    }
    else
    {
        frameCount_ = 0;
    }

    repaint();
}

int VarnekKnob::getFrameIndex() const
{
    if (frameCount_ < 1)
        return 0;

    // The slider keeps its value within its range, except for a NaN, which
    // shows the start.
    auto proportion = (getValue() - getMinimum()) / (getMaximum() - getMinimum());

    if (std::isnan (proportion))
        proportion = 0.0;

    return (int) std::ceil ((double) (frameCount_ - 1) * proportion - frameTolerance);
}

void VarnekKnob::paint (juce::Graphics& g)
{
    if (filmStrip_.isNull() || frameCount_ < 1)
        return;

    // Bilinear at the least: at half scale each screen pixel is the mean of
    // four frame pixels, which keeps the pointer's edges smooth; at full scale
    // the frame is copied pixel for pixel anyway.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (filmStrip_, 0, 0, getWidth(), getHeight(), 0, getFrameIndex() * frameHeight_, frameWidth_,
                 frameHeight_, false);
}

double VarnekKnob::parseNumber (const juce::String& text) const
{
    auto t = text.trimStart();
    const auto suffix = getTextValueSuffix();

    if (t.endsWith (suffix))
        t = t.dropLastCharacters (suffix.length());

    while (t.startsWithChar ('+'))
        t = t.substring (1).trimStart();

    return t.initialSectionContainingOnly ("0123456789.,-").getDoubleValue();
}

//==============================================================================
VarnekKnob10::VarnekKnob10 (const juce::String& name)
    : VarnekKnob (name)
{
    setRange (0.0, 1.0, 0.001);
}

double VarnekKnob10::getValueFromText (const juce::String& text) { return parseNumber (text) * 0.1; }

// Two decimals always, as many as the knob's steps have: the bubble keeps its
// width while the knob turns.
juce::String VarnekKnob10::getTextFromValue (double value) { return withTwoDecimals (value * 10.0); }

//==============================================================================
namespace
{
// The filter knobs' taper: 81^v - 1 runs from 0 to 80 over the travel.
constexpr double taperBase = 81.0;
constexpr double taperSpan = 80.0;

double taper (double value) { return (std::pow (taperBase, value) - 1.0) / taperSpan; }
double untaper (double position) { return std::log (position * taperSpan + 1.0) / std::log (taperBase); }
} // namespace

VarnekOutputFilterHpKnob::VarnekOutputFilterHpKnob (const juce::String& name)
    : VarnekKnob (name)
{
    setRange (0.0, 1.0, 0.001);
}

double VarnekOutputFilterHpKnob::getValueFromText (const juce::String& text)
{
    return untaper ((parseNumber (text) - 5.0) / 995.0);
}

juce::String VarnekOutputFilterHpKnob::getTextFromValue (double value)
{
    return withTwoDecimals (5.0 + 995.0 * taper (value)) + " Hz";
}

VarnekOutputFilterLpKnob::VarnekOutputFilterLpKnob (const juce::String& name)
    : VarnekKnob (name)
{
    setRange (0.0, 1.0, 0.001);
}

double VarnekOutputFilterLpKnob::getValueFromText (const juce::String& text)
{
    return untaper ((parseNumber (text) - 1000.0) / 19000.0);
}

juce::String VarnekOutputFilterLpKnob::getTextFromValue (double value)
{
    return withTwoDecimals (1000.0 + 19000.0 * taper (value)) + " Hz";
}

//==============================================================================
VarnekKnobPlusMin10::VarnekKnobPlusMin10 (const juce::String& name)
    : VarnekKnob (name)
{
    setRange (0.0, 1.0, 0.001);
}

double VarnekKnobPlusMin10::getValueFromText (const juce::String& text) { return (parseNumber (text) + 10.0) / 20.0; }

juce::String VarnekKnobPlusMin10::getTextFromValue (double value) { return withTwoDecimals (20.0 * value - 10.0); }

//==============================================================================
VarnekKnobLin2dB::VarnekKnobLin2dB (const juce::String& name)
    : VarnekKnob (name)
{
    setRange (0.0, 1.0, 0.001);
}

double VarnekKnobLin2dB::getValueFromText (const juce::String& text)
{
    // The knob's own text for silence reads back as silence.
    if (text.trimStart().startsWithIgnoreCase ("-inf"))
        return 0.0;

    return std::pow (10.0, parseNumber (text) / 20.0) / 2.0;
}

juce::String VarnekKnobLin2dB::getTextFromValue (double value)
{
    if (value == 0.0)
        return "-Inf dB";

    return withTwoDecimals (20.0 * std::log10 (2.0 * value)) + " dB";
}

//==============================================================================
VarnekTrebleBoosterFreqKnob::VarnekTrebleBoosterFreqKnob (const juce::String& name)
    : VarnekKnob (name)
{
    setRange (0.0, 1.0, 0.00001);
}

double VarnekTrebleBoosterFreqKnob::getValueFromText (const juce::String& text)
{
    return (parseNumber (text) - 200.0) / 600.0;
}

// Within the knob's range before the conversion; a NaN shows the start, as the
// knob's frame does.
juce::String VarnekTrebleBoosterFreqKnob::getTextFromValue (double value)
{
    const auto v = std::isnan (value) ? 0.0 : juce::jlimit (0.0, 1.0, value);
    return juce::String ((int) (600.0 * v + 200.0)) + " hz";
}

//==============================================================================
namespace
{
constexpr int semitoneSteps = 49;
constexpr int zeroSemitoneIndex = 25;

// One step, 1/49 to eight places in single precision.
constexpr float semitoneInterval = 0.02040816f;

// Index 0 is an octave below the lowest of the continuous run -24 to +24.
juce::String semitoneLabel (int index)
{
    if (index == 0)
        return "-36";

    if (index < 0 || index > semitoneSteps)
        return {};

    const int semitones = index - zeroSemitoneIndex;
    return semitones > 0 ? "+" + juce::String (semitones) : juce::String (semitones);
}
} // namespace

VarnekPitchSemiToneKnob::VarnekPitchSemiToneKnob (const juce::String& name)
    : VarnekKnob (name)
{
    setRange (0.0, 1.0, (double) semitoneInterval);
}

double VarnekPitchSemiToneKnob::getValueFromText (const juce::String& text)
{
    // The nearest step: below -30 is nearer the octave step than -24.
    const auto semitones = parseNumber (text);
    const int index =
        semitones < -30.0 ? 0 : juce::roundToInt (juce::jlimit (-24.0, 24.0, semitones)) + zeroSemitoneIndex;
    return (double) index / (double) semitoneSteps;
}

// Values past the steps have no label: they are brought just past them before
// the rounding. A NaN shows the start, as the knob's frame does.
juce::String VarnekPitchSemiToneKnob::getTextFromValue (double value)
{
    const auto steps = std::isnan (value) ? 0.0 : (double) semitoneSteps * value;
    return semitoneLabel (juce::roundToInt (juce::jlimit (-1.0, (double) semitoneSteps + 1.0, steps)));
}

//==============================================================================
VarnekKnobMidiLearn::VarnekKnobMidiLearn (const juce::String& name)
    : VarnekKnob (name)
{
}

void VarnekKnobMidiLearn::mouseDown (const juce::MouseEvent& event)
{
    if (!event.mods.isRightButtonDown())
    {
        VarnekKnob::mouseDown (event);
        return;
    }

    juce::PopupMenu menu;
    menu.addItem (1, "Learn");
    menu.addSeparator();
    menu.addItem (2, "Clear Controllers");
    menu.showMenuAsync (juce::PopupMenu::Options(),
                        juce::ModalCallbackFunction::forComponent (&VarnekKnobMidiLearn::midiLearnMenuCallback, this));
}

void VarnekKnobMidiLearn::midiLearnMenuCallback (int result, VarnekKnobMidiLearn* knob)
{
    if (knob == nullptr)
        return;

    if (result == 1)
        knob->sendActionMessage ("VarnekKnobMidiLearn midiLearn paramName:" + knob->getName());
    else if (result == 2)
        knob->sendActionMessage ("VarnekKnobMidiLearn midiClear paramName:" + knob->getName());
}
