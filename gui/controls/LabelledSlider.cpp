/*
 * Draws a 0 to 1 slider with labels that show its value as decibels, a pan percentage or a pair of
 * balance percentages, and that turn typed numbers back into a value. The slider's value is the
 * one shared state: a drag or a typed entry changes it, its change callback runs updateLabels, and
 * that rewrites the texts and colours. The constructor creates the labels before the slider,
 * because the slider keeps a pointer to their array. Type and label index decide everything else,
 * so setup, update and layout must agree on the indices.
 */
#include "gui/controls/LabelledSlider.h"
#include "plugin/UntrustedXml.h"

#include "resources/SharedResources.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace Varnek
{
namespace
{
constexpr int gainType = 0;
constexpr int panType = 1;
constexpr int balanceType = 2;

// These must equal panType and balanceType, because the constructor copies the type straight into
// the look-and-feel's style_. Type 0 matches neither and gets the plain track.
constexpr int bipolarStyle = 1;
constexpr int gradientStyle = 2;

// Height of the slider strip and of a row of labels.
constexpr int rowHeight = 15;
// Shared by the pan entry and both balance entries; the gain entry takes half the row instead.
constexpr int editableLabelWidth = 38;

// The value is a linear gain, so 1.0 reads as 0 dB and 0.5 as about -6 dB.
juce::String decibelText (double value) { return juce::Decibels::toString (juce::Decibels::gainToDecibels (value)); }

// Both sides read as positive percentages; the side is told by a label of its own.
juce::String panText (double value)
{
    // The exact centre has no side, so it shows an empty text instead of 0%. Otherwise 0.25 and
    // 0.75 both read 50%.
    if (value == 0.5)
        return {};

    return juce::String (juce::roundToInt (std::abs (200.0 * value - 100.0))) + "%";
}

// Gives the share of the left label: 0.3 reads 70%. updateLabels passes 1 - value to get the other
// share, 30%.
juce::String balanceText (double value) { return juce::String (juce::roundToInt (100.0 - 100.0 * value)) + "%"; }

// The result is still in the label's unit, decibels or percent; the callers scale it to the
// slider's 0 to 1.
double typedNumber (const juce::Label& label) { return readDoubleSaturated (label.getText()); }
} // namespace

//==============================================================================
ValueGradient::ValueGradient()
    : colours_{ juce::Colour (0x00000000), juce::Colour (0x00000000) }
    , baseColour_ (foregroundGrey)
    , targetColour_ (accentOrange)
    , exponent_ (1.0f / goldenRatio)
{
}

// Call this before reading colours_, which start out transparent. At 1 the lower part is the pure
// target colour and the upper part the plain base colour; at 0 they swap.
void ValueGradient::update (float value)
{
    // 0.5 to this power is 0.1: the middle of the track leans only a tenth toward the target.
    static const float tenthAtHalf = std::log (0.1f) / std::log (0.5f);

    const auto clamp = [] (float x) { return juce::jlimit (0.0f, 1.0f, x); };

    // A value outside the track would make the powers of a negative number undefined.
    const auto v = clamp (value);
    // a and b darken and tint the part below the value, c and d do the same for the part above
    // from the mirrored distance. At 0.5 both pairs are equal, so the two halves of the track
    // match.
    const auto a = clamp (std::pow (v, exponent_));
    const auto b = clamp (std::pow (v, tenthAtHalf));
    const auto m = clamp (1.0f - v);
    const auto c = clamp (std::pow (m, exponent_));
    const auto d = clamp (std::pow (m, tenthAtHalf));

    colours_[0] = baseColour_.darker (a).interpolatedWith (targetColour_, b);
    colours_[1] = baseColour_.darker (c).interpolatedWith (targetColour_, d);
}

//==============================================================================
void Slider::LookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                            float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto left = static_cast<float> (x);
    const auto right = static_cast<float> (x + width);
    const auto cy = static_cast<float> (y) + static_cast<float> (height) * 0.5f;

    const auto widthFactor = style_ == gradientStyle ? 0.333f : 0.25f;
    // Thickness follows the height up to 6 pixels: a strip 15 high gives 3.75 for the plain and
    // pan tracks and about 5 for the gradient one.
    const auto trackWidth = juce::jmin (static_cast<float> (height) * widthFactor, 6.0f);
    const juce::PathStrokeType stroke (trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    const auto strokeLine = [&] (float x0, float x1, juce::Colour colour)
    {
        juce::Path line;
        line.startNewSubPath (x0, cy);
        line.lineTo (x1, cy);
        g.setColour (colour);
        g.strokePath (line, stroke);
    };

    // The faint full-length track goes down first, so that the coloured part painted next lies on
    // top of it.
    strokeLine (left, right, slider.findColour (juce::Slider::backgroundColourId));

    if (style_ == bipolarStyle)
    {
        // The bar runs from the thumb to the middle of the track, which is where 0.5 falls on a
        // linear 0 to 1 range.
        strokeLine (sliderPos, left + static_cast<float> (width) / 2.0f,
                    slider.getValue() < 0.5 ? panLeftColour : panRightColour);
    }
    else if (style_ == gradientStyle)
    {
        ValueGradient gradient;
        gradient.update (static_cast<float> (slider.getValue()));
        strokeLine (left, sliderPos, gradient.colours_[0]);
        strokeLine (sliderPos, right, gradient.colours_[1]);
    }
    else
    {
        strokeLine (left, sliderPos, slider.findColour (juce::Slider::trackColourId));
    }

    // The reported thumb radius is used as the whole diameter, so the dot is smaller than the name
    // suggests.
    const auto diameter = static_cast<float> (getSliderThumbRadius (slider)) * (style_ == gradientStyle ? 1.5f : 1.0f);
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre ({ sliderPos, cy }));
}

//==============================================================================
Slider::SliderVisible::SliderVisible (juce::OwnedArray<juce::Label>* ownerLabels)
    : ownerLabels_ (ownerLabels)
{
}

// The labels are siblings of the slider, not its children, so they would stay on screen if it were
// hidden alone. This already runs while the constructor shows the slider, so the array must exist
// by then.
void Slider::SliderVisible::visibilityChanged()
{
    for (auto* label : *ownerLabels_)
        label->setVisible (isVisible());
}

//==============================================================================
Slider::Slider (int type)
    : Slider (type, sliderLabelSets[type])
{
}

Slider::Slider (int type, const juce::StringArray& labelTexts)
    : type_ (type)
{
    mainLookAndFeel_.style_ = type_;

    for (const auto& text : labelTexts)
        labels_.add (new juce::Label ({}, text));

    if (type_ == gainType || type_ == panType)
    {
        // Editing is set up by index, and an index past the given texts is skipped in
        // makeEditable.
        makeEditable (1, 6, numberEntryCharacters);
    }
    else if (type_ == balanceType)
    {
        makeEditable (3, 3, digitCharacters);
        makeEditable (4, 3, digitCharacters);
    }

    slider_ = std::make_unique<SliderVisible> (&labels_);
    slider_->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // An interval of 0 keeps the value continuous, so typed values are not snapped to steps.
    slider_->setRange (0.0, 1.0, 0.0);
    // A double click or an Alt-click returns to 0.5: the centre for pan and balance, about -6 dB
    // for gain.
    slider_->setDoubleClickReturnValue (true, 0.5, juce::ModifierKeys::altModifier);
    slider_->setLookAndFeel (&mainLookAndFeel_);
    addAndMakeVisible (*slider_);

    setUpLabels();

    // Labels are added in index order and later ones lie on top. Where areas overlap, this decides
    // which label gets the click.
    for (auto* label : labels_)
        addAndMakeVisible (label);

    // The labels follow every change of the value, whoever makes it.
    slider_->onValueChange = [this] { updateLabels(); };
    // No change has been reported yet, so the starting texts have to be written by hand.
    updateLabels();
}

Slider::~Slider()
{
    // The look-and-feels are members declared after the slider and the labels,
    // so they go first: nothing may point at them by then.
    slider_->setLookAndFeel (nullptr);

    for (auto* label : labels_)
        label->setLookAndFeel (nullptr);
}

void Slider::makeEditable (int index, int maxLength, const juce::String& allowedCharacters)
{
    auto* label = labels_[index];

    if (label == nullptr)
        return;

    // One click opens the editor, and losing the focus keeps what was typed.
    label->setEditable (true, false, false);
    label->setKeyboardType (juce::TextInputTarget::numericKeyboard);
    // The text editor is created anew for an edit, so its limits are applied when it appears.
    label->onEditorShow = [label, maxLength, allowedCharacters]
    {
        if (auto* editor = label->getCurrentTextEditor())
            editor->setInputRestrictions (maxLength, allowedCharacters);
    };
}

void Slider::setUpLabels()
{
    // Each step touches only the labels that exist.
    const auto set = [this] (int index, juce::Justification justification, juce::LookAndFeel* labelLookAndFeel)
    {
        if (auto* label = labels_[index])
        {
            label->setJustificationType (justification);

            if (labelLookAndFeel != nullptr)
                label->setLookAndFeel (labelLookAndFeel);
        }
    };

    auto& slider = *slider_;

    // Notifying lets listeners hear a typed value as they hear a drag, and brings updateLabels to
    // reformat the entry. The slider limits the value to its range.
    const auto setValueFrom = [&slider] (double value) { slider.setValue (value, juce::sendNotification); };

    if (type_ == gainType)
    {
        set (0, juce::Justification::left, &mainLookAndFeel_);
        set (1, juce::Justification::right, &mainLookAndFeel_);
        slider.textFromValueFunction = decibelText;

        if (auto* label = labels_[1])
            label->onTextChange = [label, setValueFrom]
            {
                const auto decibels = typedNumber (*label);
                // Inverse of decibelText: -6 gives 10^-0.3, about 0.5. Entries of -100 or less
                // become true silence, and +6 (about 2.0) is held at 1.0 by the slider's range.
                setValueFrom (decibels > -100.0 ? std::pow (10.0, decibels * 0.05) : 0.0);
            };

        // Labels past the two it places are drawn like them.
        for (auto* label : labels_)
            label->setLookAndFeel (&mainLookAndFeel_);
    }
    else if (type_ == panType)
    {
        set (0, juce::Justification::left, &mainLookAndFeel_);
        set (2, juce::Justification::right, &label2LookAndFeel_);
        // Without a look-and-feel of its own, this label uses the one it finds through its
        // parents.
        set (1, juce::Justification::right, nullptr);
        slider.textFromValueFunction = panText;

        // Label 2 covers the right half of the row and lies above label 1, so it must let clicks
        // through or the percentage could not be edited.
        if (auto* label = labels_[2])
            label->setInterceptsMouseClicks (false, false);

        // Typed numbers carry a sign, unlike the shown text: -50 gives 0.25, left of centre, and
        // 50 gives 0.75.
        if (auto* label = labels_[1])
            label->onTextChange = [label, setValueFrom] { setValueFrom ((typedNumber (*label) + 100.0) / 200.0); };
    }
    else if (type_ == balanceType)
    {
        set (0, juce::Justification::left, &mainLookAndFeel_);
        set (2, juce::Justification::centred, &mainLookAndFeel_);
        set (1, juce::Justification::right, &mainLookAndFeel_);
        set (3, juce::Justification::left, &label3LookAndFeel_);
        set (4, juce::Justification::right, &label4LookAndFeel_);
        slider.textFromValueFunction = balanceText;

        // The two entries are complements: 70 in label 3 and 30 in label 4 both set 0.3.
        if (auto* label = labels_[3])
            label->onTextChange = [label, setValueFrom] { setValueFrom (1.0 - typedNumber (*label) / 100.0); };

        if (auto* label = labels_[4])
            label->onTextChange = [label, setValueFrom] { setValueFrom (typedNumber (*label) / 100.0); };
    }
}

void Slider::updateLabels()
{
    if (labels_.isEmpty())
        return;

    const auto value = slider_->getValue();
    const auto show = [this] (int index, const juce::String& text)
    {
        if (auto* label = labels_[index])
        {
            // Notifying here would run onTextChange and set the slider back from its own rounded
            // text.
            label->setText (text, juce::dontSendNotification);
            // A colour changed in a look-and-feel repaints nothing, and setText does nothing when
            // the rounded text stays the same, so the repaint is asked for explicitly.
            label->repaint();
        }
    };

    if (type_ == gainType)
    {
        show (1, slider_->getTextFromValue (value));
    }
    else if (type_ == panType)
    {
        show (1, slider_->getTextFromValue (value));

        auto side = 2;
        auto colour = foregroundGrey;

        if (value < 0.5)
        {
            side = 0;
            colour = panLeftColour;
        }
        else if (value > 0.5)
        {
            side = 1;
            colour = panRightColour;
        }

        // The colour is set on a look-and-feel that serves this label alone, which leaves the
        // other labels' colour as it is.
        label2LookAndFeel_.setColour (juce::Label::textColourId, colour);
        show (2, panPositionNames[side]);
    }
    else if (type_ == balanceType)
    {
        const auto f = static_cast<float> (value);
        ValueGradient gradient;
        gradient.update (f);
        // Label 3 takes the colour of the track above the value and label 4 that of the part
        // below, so each percentage matches the stretch whose length it gives.
        label3LookAndFeel_.setColour (juce::Label::textColourId, gradient.colours_[1]);
        label4LookAndFeel_.setColour (juce::Label::textColourId, gradient.colours_[0]);
        show (3, slider_->getTextFromValue (f));
        show (4, slider_->getTextFromValue (1.0f - f));
    }
}

void Slider::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto half = width / 2;
    const auto quarter = half / 2;
    // A control lower than 15 pixels gives the slider its whole height and leaves the label row
    // empty.
    const auto s = juce::jmin (height, rowHeight);

    slider_->setBounds (0, 0, width, s);

    auto labelRow = juce::Rectangle<int> (0, s, width, height - s);
    // Measured from the bottom edge: at a height of 30 it coincides with the label row, and in a
    // taller control it is the lowest 15 pixels of it.
    auto bottomRow = juce::Rectangle<int> (0, height - s, width, s);

    const auto place = [this] (int index, juce::Rectangle<int> area)
    {
        if (auto* label = labels_[index])
            label->setBounds (area);
    };

    if (type_ == gainType)
    {
        place (0, labelRow.removeFromLeft (half));
        place (1, labelRow.removeFromLeft (half));
    }
    else if (type_ == panType)
    {
        place (0, labelRow.removeFromLeft (half));
        place (2, labelRow.removeFromRight (half));
        bottomRow.removeFromRight (9);
        // At a width of 200 this entry spans 153 to 191, inside the area of label 2.
        place (1, bottomRow.removeFromRight (editableLabelWidth));
    }
    else if (type_ == balanceType)
    {
        place (0, labelRow.removeFromLeft (quarter));
        place (1, labelRow.removeFromRight (quarter));
        // Taken last, the centre label gets whatever the two quarters left, including pixels lost
        // to integer division.
        place (2, labelRow);

        // Removing a slice shrinks the rectangle, so each side works on its own copy of the row.
        auto leftAmount = bottomRow;
        leftAmount.removeFromLeft (15);
        place (3, leftAmount.removeFromLeft (editableLabelWidth));

        auto rightAmount = bottomRow;
        rightAmount.removeFromRight (15);
        place (4, rightAmount.removeFromRight (editableLabelWidth));
    }
}
} // namespace Varnek
