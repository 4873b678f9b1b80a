/*
 * Checks a slider with attached labels in its three types: gain, pan and balance. Most tests walk
 * a table of cases, build a fresh slider with the label texts of its type, change a value, a label
 * text or the size, and compare the result. Values flow both ways: a slider change with a
 * synchronous notification rewrites the labels, and text set in a value label moves the slider.
 * The last tests sample painted pixels along the track and check the gradient that colours the
 * balance type.
 */
#include "gui/controls/LabelledSlider.h"
#include "resources/SharedResources.h"
#include "tests/gui/PanelTestHelpers.h"
#include "tests/support/GuiTestEnvironment.h"

namespace
{
using klavortest::GuiTest;
using klavortest::samePixel;

// These numbers are passed to the slider's constructor as its type, so they must match the ones it
// switches on.
constexpr int gain = 0;
constexpr int pan = 1;
constexpr int balance = 2;

// The position in the list is the label's index. The empty entries are filled from the value:
// index 1 for gain, 1 (amount) and 2 (side) for pan, 3 (left amount) and 4 (right amount) for
// balance. The lists are static because a reference is returned; an unknown type gets the empty
// one.
const juce::StringArray& labelTextsFor (int type)
{
    static const juce::StringArray gainTexts{ "GAIN", "" };
    static const juce::StringArray panTexts{ "PAN", "", "" };
    static const juce::StringArray balanceTexts{ "DRY", "WET", "MIX", "", "" };
    static const juce::StringArray none;

    return type == gain ? gainTexts : type == pan ? panTexts : type == balance ? balanceTexts : none;
}

TEST_F (GuiTest, SliderValueTexts)
{
    struct Case
    {
        int type;
        double value;
        const char* text;
    };

    const Case cases[] = {
        { gain, 1.0, "+0.00 dB" }, { gain, 0.5, "-6.02 dB" },   { gain, 0.1, "-20.00 dB" },
        { gain, 0.0, "-INF dB" },  { gain, 1.0e-5, "-INF dB" }, { gain, 1.2e-5, "-98.42 dB" },
        { pan, 0.25, "50%" },      { pan, 0.75, "50%" },        { pan, 0.5, "" },
        { pan, 0.0, "100%" },      { pan, 1.0, "100%" },        { pan, 0.501, "0%" },
        { pan, 0.503, "1%" },      { pan, 0.497, "1%" },        { balance, 0.3, "70%" },
        { balance, 0.0, "100%" },  { balance, 1.0, "0%" },      { balance, 0.556, "44%" },
    };

    for (const auto& c : cases)
    {
        Varnek::Slider slider (c.type, labelTextsFor (c.type));
        EXPECT_EQ (slider.getSlider()->getTextFromValue (c.value), juce::String (c.text))
            << "type " << c.type << ", value " << c.value;
    }
}

TEST_F (GuiTest, SliderLabelsFollowTheValue)
{
    struct Case
    {
        int type;
        double value;
        // Keyed by label index. Labels left out of a map are not checked in that case.
        std::map<int, juce::String> texts;
        std::map<int, juce::Colour> colours;
    };

    const Case cases[] = {
        { gain, 0.5, { { 0, "GAIN" }, { 1, "-6.02 dB" } }, {} },
        { gain, 0.0, { { 1, "-INF dB" } }, {} },
        { pan, 0.25, { { 0, "PAN" }, { 1, "50%" }, { 2, "L" } }, { { 2, panLeftColour } } },
        { pan, 0.75, { { 1, "50%" }, { 2, "R" } }, { { 2, panRightColour } } },
        { pan, 0.5, { { 1, "" }, { 2, "CENTER" } }, { { 2, foregroundGrey } } },
        // The left amount takes the colour of the part above the value, the right one the part below.
        { balance,
          0.0,
          { { 0, "DRY" }, { 1, "WET" }, { 2, "MIX" }, { 3, "100%" }, { 4, "0%" } },
          { { 3, accentOrange }, { 4, foregroundGrey } } },
        { balance, 0.3, { { 3, "70%" }, { 4, "30%" } }, {} },
        { balance, 1.0, { { 3, "0%" }, { 4, "100%" } }, { { 3, foregroundGrey }, { 4, accentOrange } } },
    };

    for (const auto& c : cases)
    {
        Varnek::Slider slider (c.type, labelTextsFor (c.type));
        // JUCE sends no notification when the value stays the same, so the slider is first moved
        // silently to another value: 0.4 if the target is 0.5, otherwise 0.5. The next call is
        // then a real change, and being synchronous it has updated the labels by the time they are
        // read.
        slider.getSlider()->setValue (c.value == 0.5 ? 0.4 : 0.5, juce::dontSendNotification);
        slider.getSlider()->setValue (c.value, juce::sendNotificationSync);

        for (const auto& [index, text] : c.texts)
            EXPECT_EQ (slider.getLabel (index)->getText(), text)
                << "type " << c.type << ", value " << c.value << ", label " << index;

        for (const auto& [index, colour] : c.colours)
            EXPECT_EQ (slider.getLabel (index)->findColour (juce::Label::textColourId), colour)
                << "type " << c.type << ", value " << c.value << ", label " << index;
    }
}

TEST_F (GuiTest, SliderBalanceLabelColoursComeFromTheGradient)
{
    Varnek::Slider slider (balance, labelTextsFor (balance));
    slider.getSlider()->setValue (0.3, juce::sendNotificationSync);

    Varnek::ValueGradient gradient;
    gradient.update (0.3f);

    // The amounts are crossed over: label 3, on the left, takes the colour of the track above the
    // value, and label 4 the colour below it.
    EXPECT_EQ (slider.getLabel (3)->findColour (juce::Label::textColourId), gradient.colours_[1]);
    EXPECT_EQ (slider.getLabel (4)->findColour (juce::Label::textColourId), gradient.colours_[0]);
    // The fixed labels keep the family's grey.
    EXPECT_EQ (slider.getLabel (2)->findColour (juce::Label::textColourId), foregroundGrey);
}

// The inverse of the value texts. Gain is 10^(dB / 20), with -100 and below giving 0. Pan is 0.5 +
// typed / 200, so -50 gives 0.25, and 300 would give 2.0 and is held at 1.0. Balance label 3 is 1
// - typed / 100 and label 4 is typed / 100. Text without a number counts as 0, which is full level
// for gain, the centre for pan, and opposite ends for the two balance labels.
TEST_F (GuiTest, SliderTypedValues)
{
    struct Case
    {
        int type;
        int label;
        const char* typed;
        double value;
    };

    const Case cases[] = {
        { gain, 1, "-6", 0.501187 }, { gain, 1, "0", 1.0 },      { gain, 1, "-100", 0.0 },   { gain, 1, "-120", 0.0 },
        { gain, 1, "6", 1.0 },       { gain, 1, "abc", 1.0 },    { gain, 1, "-20", 0.1 },    { pan, 1, "-50", 0.25 },
        { pan, 1, "50", 0.75 },      { pan, 1, "abc", 0.5 },     { pan, 1, "-100", 0.0 },    { pan, 1, "300", 1.0 },
        { balance, 3, "70", 0.3 },   { balance, 4, "30", 0.3 },  { balance, 3, "abc", 1.0 }, { balance, 4, "abc", 0.0 },
        { balance, 4, "100", 1.0 },  { balance, 3, "100", 0.0 },
    };

    for (const auto& c : cases)
    {
        Varnek::Slider slider (c.type, labelTextsFor (c.type));
        // A start value that no case expects, so typed text that had no effect cannot pass.
        slider.getSlider()->setValue (0.123, juce::dontSendNotification);
        // The notification stands in for the end of an edit; without it the label would change and
        // the slider would not hear of it.
        slider.getLabel (c.label)->setText (c.typed, juce::sendNotificationSync);

        EXPECT_NEAR (slider.getSlider()->getValue(), c.value, 1.0e-6)
            << "type " << c.type << ", label " << c.label << ", typed " << c.typed;
    }
}

// Unwanted characters are dropped before the length is limited: "-1234" in a balance label becomes
// "1234" and then "123", not "12". Gain keeps six characters including sign and point; balance
// takes digits only, so "4.5" turns into "45".
TEST_F (GuiTest, SliderEditorsTakeOnlyNumbers)
{
    struct Case
    {
        int type;
        int label;
        const char* typed;
        const char* accepted;
    };

    const Case cases[] = {
        { gain, 1, "-12.345678", "-12.34" }, { gain, 1, "x-6 dB", "-6" }, { pan, 1, "-50%", "-50" },
        { balance, 3, "-1234", "123" },      { balance, 4, "4.5", "45" },
    };

    for (const auto& c : cases)
    {
        Varnek::Slider slider (c.type, labelTextsFor (c.type));
        // On screen: the editor takes the keyboard focus.
        slider.setSize (200, 30);
        slider.addToDesktop (0);
        slider.setVisible (true);
        auto* label = slider.getLabel (c.label);
        // The editor opens with the label's text, so the label is emptied to leave nothing but the
        // typed characters.
        label->setText ({}, juce::dontSendNotification);

        // A single click opens the editor.
        EXPECT_TRUE (label->isEditableOnSingleClick());
        label->showEditor();

        auto* editor = label->getCurrentTextEditor();
        // Stops here if no editor is open, for example because it could not keep the focus; the
        // lines below use the pointer.
        ASSERT_NE (editor, nullptr);
        editor->insertTextAtCaret (c.typed);

        EXPECT_EQ (editor->getText(), juce::String (c.accepted)) << "type " << c.type << ", typed " << c.typed;
        // True discards the edit, so closing the editor does not pass the text on to the slider.
        // The editor pointer must not be used after this.
        label->hideEditor (true);
    }
}

// The track takes the top 15 rows, or the whole height if there are fewer, and the fixed labels
// share the rest. Value labels are 38 x 15 at the bottom and are clipped to the component. For pan
// the right edge lies 9 in from the right: 200 - 9 - 38 = 153, while a width of 40 gives -7 to 31,
// clipped to 0 to 31. For balance the inset is 15 on both sides, so at width 40 the left one, 15
// to 53, is cut to 15 to 40.
TEST_F (GuiTest, SliderLayout)
{
    using R = juce::Rectangle<int>;

    struct Case
    {
        int type;
        int width;
        int height;
        std::map<int, R> labels;
    };

    const Case cases[] = {
        { gain, 200, 30, { { 0, R (0, 15, 100, 15) }, { 1, R (100, 15, 100, 15) } } },
        { pan, 200, 30, { { 0, R (0, 15, 100, 15) }, { 2, R (100, 15, 100, 15) }, { 1, R (153, 15, 38, 15) } } },
        { pan, 200, 40, { { 0, R (0, 15, 100, 25) }, { 2, R (100, 15, 100, 25) }, { 1, R (153, 25, 38, 15) } } },
        { pan, 40, 30, { { 0, R (0, 15, 20, 15) }, { 2, R (20, 15, 20, 15) }, { 1, R (0, 15, 31, 15) } } },
        { balance,
          200,
          30,
          { { 0, R (0, 15, 50, 15) },
            { 1, R (150, 15, 50, 15) },
            { 2, R (50, 15, 100, 15) },
            { 3, R (15, 15, 38, 15) },
            { 4, R (147, 15, 38, 15) } } },
        { balance,
          40,
          10,
          { { 0, R (0, 10, 10, 0) },
            { 1, R (30, 10, 10, 0) },
            { 2, R (10, 10, 20, 0) },
            { 3, R (15, 0, 25, 10) },
            { 4, R (0, 0, 25, 10) } } },
    };

    for (const auto& c : cases)
    {
        Varnek::Slider slider (c.type, labelTextsFor (c.type));
        slider.setSize (c.width, c.height);

        EXPECT_EQ (slider.getSlider()->getBounds(), R (0, 0, c.width, juce::jmin (c.height, 15)))
            << "type " << c.type << ", " << c.width << " x " << c.height;

        for (const auto& [index, bounds] : c.labels)
            EXPECT_EQ (slider.getLabel (index)->getBounds(), bounds)
                << "type " << c.type << ", " << c.width << " x " << c.height << ", label " << index;
    }
}

// The shared label table is empty in this product, and an owner may give too
// few texts: each type then works with what it has.
TEST_F (GuiTest, SliderOfEveryTypeCopesWithMissingLabels)
{
    const std::vector<juce::StringArray> labelSets{ {}, { "only one" }, { "one", "two" }, { "1", "2", "3", "4" } };

    // Runs from -1 to 3 to include a number on either side of the three real types.
    for (int type = -1; type <= 3; ++type)
    {
        for (const auto& texts : labelSets)
        {
            Varnek::Slider slider (type, texts);
            slider.setSize (200, 30);
            // Value change, hiding and painting are the steps that could reach for a label that is
            // not there. With four texts, for instance, a balance slider has its left amount but
            // lacks the right one at index 4.
            slider.getSlider()->setValue (0.3, juce::sendNotificationSync);
            slider.getSlider()->setVisible (false);
            slider.createComponentSnapshot (slider.getLocalBounds());

            // One past the last label must give null, not an out-of-range access.
            EXPECT_EQ (slider.getLabel (texts.size()), nullptr);

            if (texts.size() > 0)
            {
                // Index 0 holds a fixed text in each type, so the value change above must not have
                // overwritten it.
                EXPECT_EQ (slider.getLabel (0)->getText(), texts[0]) << "type " << type;
            }
        }

        // Without texts the slider takes its labels from the shared table.
        Varnek::Slider fromSharedTable (type);
        fromSharedTable.setSize (200, 30);
        fromSharedTable.updateLabels();
        EXPECT_EQ (fromSharedTable.getLabel (0), nullptr) << "type " << type;
    }
}

TEST_F (GuiTest, SliderShowsAndHidesItsLabelsWithIt)
{
    Varnek::Slider slider (balance, labelTextsFor (balance));

    for (const auto visible : { false, true, false })
    {
        // isVisible reports a component's own flag, not its parent's, so the slider has to pass
        // its visibility on to each label. The sequence covers both hiding and showing again.
        slider.getSlider()->setVisible (visible);

        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (slider.getLabel (i)->isVisible(), visible) << "label " << i;
    }
}

// The middle is that of the 0 to 1 range, which for gain means -6.02 dB rather than 0 dB.
TEST_F (GuiTest, SliderDoubleClickReturnsToTheMiddle)
{
    Varnek::Slider slider (gain, labelTextsFor (gain));
    auto& inner = *slider.getSlider();

    EXPECT_TRUE (inner.isDoubleClickReturnEnabled());
    EXPECT_EQ (inner.getDoubleClickReturnValue(), 0.5);
    EXPECT_EQ (inner.getMinimum(), 0.0);
    EXPECT_EQ (inner.getMaximum(), 1.0);
    EXPECT_EQ (inner.getTextBoxPosition(), juce::Slider::NoTextBox);
}

//==============================================================================
TEST_F (GuiTest, SliderTracks)
{
    // Samples on the track's centre line, as fractions of the width, away from the thumb.
    struct Case
    {
        int type;
        double value;
        std::vector<std::pair<float, juce::Colour>> samples;
    };

    const auto background = foregroundGrey.withAlpha (0.15f);
    // The value part is drawn over the background line.
    const auto plainTrack = background.overlaidWith (foregroundGrey.withAlpha (0.5f));

    // Reference colours from a separate gradient at the same value; index 0 is the part below the
    // value, index 1 the part above.
    const auto gradientAt = [] (float value)
    {
        Varnek::ValueGradient gradient;
        gradient.update (value);
        return gradient;
    };

    const Case cases[] = {
        { gain, 0.6, { { 0.2f, plainTrack }, { 0.4f, plainTrack }, { 0.8f, background } } },
        // Bipolar: from the thumb to the centre, blue on the left, red from the centre up.
        { pan,
          0.2,
          { { 0.1f, background }, { 0.35f, panLeftColour }, { 0.45f, panLeftColour }, { 0.7f, background } } },
        { pan,
          0.8,
          { { 0.3f, background }, { 0.55f, panRightColour }, { 0.7f, panRightColour }, { 0.95f, background } } },
        { balance,
          0.3,
          { { 0.1f, gradientAt (0.3f).colours_[0] },
            { 0.6f, gradientAt (0.3f).colours_[1] },
            { 0.9f, gradientAt (0.3f).colours_[1] } } },
    };

    for (const auto& c : cases)
    {
        Varnek::Slider slider (c.type, labelTextsFor (c.type));
        slider.setSize (400, 30);
        slider.getSlider()->setValue (c.value, juce::sendNotificationSync);

        // The inner slider alone is painted. Of the 30 rows it has the top 15, so row 7 below is
        // its centre line, and with a width of 400 a fraction of 0.35 is column 140. For pan at
        // 0.2 that lies between the thumb, near 80, and the centre at 200, where the blue part
        // runs.
        const auto image = slider.getSlider()->createComponentSnapshot (slider.getSlider()->getLocalBounds());

        for (const auto& [fraction, colour] : c.samples)
            EXPECT_TRUE (samePixel (image.getPixelAt (juce::roundToInt (fraction * 400.0f), 7), colour))
                << "type " << c.type << ", value " << c.value << ", at " << fraction;
    }
}

TEST_F (GuiTest, ValueGradientEnds)
{
    struct Case
    {
        float value;
        juce::Colour below;
        juce::Colour above;
    };

    // At 0.5 both parts are grey darkened by 0.5^0.618 and moved a tenth toward orange.
    const Case cases[] = {
        { 0.0f, foregroundGrey, accentOrange },
        { 1.0f, accentOrange, foregroundGrey },
        { 0.5f, juce::Colour (0xff71615d), juce::Colour (0xff71615d) },
        { -0.5f, foregroundGrey, accentOrange },
        { 1.5f, accentOrange, foregroundGrey },
    };

    for (const auto& c : cases)
    {
        Varnek::ValueGradient gradient;
        gradient.update (c.value);
        EXPECT_TRUE (samePixel (gradient.colours_[0], c.below)) << "value " << c.value;
        EXPECT_TRUE (samePixel (gradient.colours_[1], c.above)) << "value " << c.value;
    }
}
} // namespace
