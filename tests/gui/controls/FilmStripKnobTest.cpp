/*
 * Checks film strip knobs in three ways: which frame is painted for a value, how values become
 * bubble text and are parsed back, and what the right-click menu sends. The frame tests build
 * strips whose colours encode the frame number, paint the knob into an image and decode the
 * pixels, so the painted result is tested beside getFrameIndex(). The text tests share one table
 * type holding factories, which lets one loop drive different knob classes through VarnekKnob
 * pointers. The menu tests depend on the message queue: it has to be run after a dismissal or an
 * action message before the outcome can be read.
 */
#include "gui/controls/FilmStripKnob.h"
#include "tests/gui/Driving.h"
#include "tests/support/GuiTestEnvironment.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace
{
using klavortest::GuiTest;
using klavortest::MessageLog;
using klavortest::modalCount;

// 101 frames span 100 steps, so the last index is 100 and each hundredth of the value range has a
// frame of its own.
constexpr int knobFrames = 101;
constexpr int frameWidth = 4;
constexpr int frameHeight = 166;

// A strip whose frame k is one flat colour that names k.
juce::Colour frameColour (int k) { return juce::Colour ((juce::uint8) k, (juce::uint8) (255 - k), (juce::uint8) 77); }

// Stacks the frames downwards, frame k starting at row k * height. The image starts out
// transparent, so anything left unpainted can be told from frame 0, which is opaque.
juce::Image codedStrip (int frames, int height)
{
    juce::Image strip (juce::Image::ARGB, frameWidth, frames * height, true);
    juce::Graphics g (strip);
    for (int k = 0; k < frames; ++k)
    {
        g.setColour (frameColour (k));
        g.fillRect (0, k * height, frameWidth, height);
    }
    return strip;
}

// The frame a painted knob shows, or -1 when it drew nothing.
int shownFrame (VarnekKnob& knob)
{
    const auto image = knob.createComponentSnapshot (knob.getLocalBounds());
    // Samples the middle row, well away from the neighbouring frames: row 83 of a 166-row knob.
    const auto pixel = image.getPixelAt (1, knob.getHeight() / 2);

    if (pixel.getAlpha() == 0)
        return -1;

    // Red alone gives k, and the full comparison then rejects colours that only happen to have
    // that red. White would decode as 255, but frame 255 would need green 0.
    const int k = pixel.getRed();
    EXPECT_EQ (pixel, frameColour (k)) << "a pixel from outside the frame's rows";
    return k;
}

// Scans the whole snapshot, whereas shownFrame() samples one pixel and would miss a stray mark
// elsewhere.
bool drawsNothing (VarnekKnob& knob)
{
    const auto image = knob.createComponentSnapshot (knob.getLocalBounds());
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

class KnobTest : public GuiTest
{
protected:
    // The knob has exactly the size of one coded frame, so no scaling comes between the strip and
    // the snapshot. A test that uses another frame height must resize the knob too.
    KnobTest() { knob_.setSize (frameWidth, frameHeight); }

    VarnekKnob10 knob_{ "knob" };
};

// The editor hands the knobs float parameter values; the last six rows are the
// parameters' defaults (boost level, edge, gain, low, high, level).
TEST_F (KnobTest, ValuePicksTheCeilingFrame)
{
    struct Case
    {
        double value;
        int frame;
    };

    // The frame is the value times 100, rounded up: 0.011 gives 1.1 and so frame 2, and 0.784f
    // gives frame 79. The 0.07 row guards against rounding noise: in double arithmetic 0.07 * 100
    // comes out just above 7, and a bare ceiling would pick frame 8.
    const Case cases[] = {
        { 0.0, 0 },   { 0.001, 1 },   { 0.07, 7 },    { 0.5, 50 },    { 0.784, 79 }, { 1.0, 100 },   { 0.999, 100 },
        { 0.011, 2 }, { 0.784f, 79 }, { 0.768f, 77 }, { 0.568f, 57 }, { 1.0f, 100 }, { 0.236f, 24 }, { 0.42f, 42 },
    };

    knob_.setImage (codedStrip (knobFrames, frameHeight), knobFrames);

    for (const auto& c : cases)
    {
        knob_.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (knob_.getFrameIndex(), c.frame) << "value " << c.value;
        EXPECT_EQ (shownFrame (knob_), c.frame) << "value " << c.value;
    }
}

TEST_F (KnobTest, ValuesBeyondTheEndsShowTheNearerEnd)
{
    struct Case
    {
        double value;
        int frame;
    };

    const Case cases[] = {
        { 1.7, 100 },
        { -0.3, 0 },
        { std::numeric_limits<double>::infinity(), 100 },
        { std::numeric_limits<double>::quiet_NaN(), 0 },
    };

    knob_.setImage (codedStrip (knobFrames, frameHeight), knobFrames);

    for (const auto& c : cases)
    {
        // Going back to 0.5 first puts the knob on frame 50, so a value that was ignored can't
        // pass on the frame left by the row before.
        knob_.setValue (0.5, juce::dontSendNotification);
        knob_.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (knob_.getFrameIndex(), c.frame) << "value " << c.value;
        EXPECT_EQ (shownFrame (knob_), c.frame) << "value " << c.value;
    }
}

// 16766 rows of 101 frames: 166 each, frame 100 from row 16600. A strip whose
// height is no multiple of the frame count leaves its last rows unused.
TEST_F (KnobTest, FrameHeightIsTheStripHeightOverTheFrameCount)
{
    auto strip = codedStrip (knobFrames, frameHeight);
    knob_.setImage (strip, knobFrames);
    knob_.setValue (1.0, juce::dontSendNotification);
    EXPECT_EQ (shownFrame (knob_), 100);

    // Three frames of 10 rows and 2 rows of another colour below them.
    juce::Image uneven (juce::Image::ARGB, frameWidth, 32, true);
    {
        // The block ends the Graphics, and with it the drawing, before the image is handed to the
        // knob.
        juce::Graphics g (uneven);
        g.drawImageAt (codedStrip (3, 10), 0, 0);
        g.setColour (juce::Colours::white);
        g.fillRect (0, 30, frameWidth, 2);
    }
    knob_.setSize (frameWidth, 10);
    // 32 rows over 3 frames is 10 by whole division, with rows 30 and 31 left over. A fractional
    // height of 10.67 would start frame 2 at row 21 instead of 20.
    knob_.setImage (uneven, 3);

    for (const double value : { 0.0, 0.5, 1.0 })
    {
        knob_.setValue (value, juce::dontSendNotification);
        const auto image = knob_.createComponentSnapshot (knob_.getLocalBounds());
        // Checks each row, because a frame offset by one row would only show at the top or bottom
        // edge. The values 0, 0.5 and 1 times 2 are whole numbers, so the cast needs no rounding
        // up.
        for (int y = 0; y < 10; ++y)
            EXPECT_EQ (image.getPixelAt (0, y), frameColour ((int) (value * 2))) << "row " << y;
    }
}

TEST_F (KnobTest, WithoutAStripOrFramesNothingIsDrawn)
{
    knob_.setValue (0.5, juce::dontSendNotification);
    EXPECT_TRUE (drawsNothing (knob_)) << "never given an image";

    const auto strip = codedStrip (knobFrames, frameHeight);

    // A count of 0 can't divide the strip height and -3 would make the frame height negative; both
    // must leave the knob blank with index 0.
    for (const int frames : { 0, -3 })
    {
        knob_.setImage (strip, frames);
        EXPECT_TRUE (drawsNothing (knob_)) << frames << " frames";
        EXPECT_EQ (knob_.getFrameIndex(), 0);
    }

    // Drawing must come back with a usable count. This also shows that the blank result after the
    // next setImage() is due to the null image.
    knob_.setImage (strip, knobFrames);
    EXPECT_FALSE (drawsNothing (knob_));
    knob_.setImage (juce::Image(), knobFrames);
    EXPECT_TRUE (drawsNothing (knob_)) << "a null image";

    // Still a working slider.
    knob_.setValue (0.25, juce::dontSendNotification);
    EXPECT_DOUBLE_EQ (knob_.getValue(), 0.25);
}

// At half scale each screen pixel is the mean of the 2 x 2 frame pixels under
// it (no pixel of the frame is skipped); at full scale the frame is copied.
TEST_F (KnobTest, FramesStayCrispAtHalfAndFullScale)
{
    // A frame with hard single-pixel detail: a checkerboard of two colours.
    constexpr int size = 32;
    juce::Image strip (juce::Image::ARGB, size, size, true);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            strip.setPixelAt (x, y, (x + y) % 2 == 0 ? juce::Colour (0xff204080) : juce::Colour (0xffe0c040));

    for (const float scale : { 0.5f, 1.0f })
    {
        juce::Component holder;
        holder.setSize (size, size);
        VarnekKnob knob ("knob");
        knob.setImage (strip, 1);
        knob.setBounds (0, 0, size, size);
        holder.addAndMakeVisible (knob);

        juce::Image drawn (juce::Image::ARGB, size, size, true);
        {
            juce::Graphics g (drawn);
            g.addTransform (juce::AffineTransform::scale (scale));
            holder.paintEntireComponent (g, true);
        }

        // At scale 0.5 the frame covers 16 x 16 pixels and each stands for a 2 x 2 block; at 1.0
        // it covers 32 x 32 and each block is a single pixel.
        const int shown = (int) ((float) size * scale);
        const int step = (int) (1.0f / scale);
        for (int y = 0; y < shown; ++y)
            for (int x = 0; x < shown; ++x)
            {
                // At half scale each block holds two pixels of each colour, so red averages (2 *
                // 32 + 2 * 224) / 4 = 128. A renderer that skipped pixels would give 32 or 224,
                // far outside the tolerance of 2, which is there for rounding.
                int sums[3] = {};
                for (int dy = 0; dy < step; ++dy)
                    for (int dx = 0; dx < step; ++dx)
                    {
                        const auto c = strip.getPixelAt (x * step + dx, y * step + dy);
                        sums[0] += c.getRed();
                        sums[1] += c.getGreen();
                        sums[2] += c.getBlue();
                    }
                const auto p = drawn.getPixelAt (x, y);
                const int n = step * step;
                ASSERT_NEAR (p.getRed(), sums[0] / n, 2) << "scale " << scale << " at " << x << ", " << y;
                ASSERT_NEAR (p.getGreen(), sums[1] / n, 2) << "scale " << scale << " at " << x << ", " << y;
                ASSERT_NEAR (p.getBlue(), sums[2] / n, 2) << "scale " << scale << " at " << x << ", " << y;
            }
    }
}

//==============================================================================
// The value texts of the bubble and their parse, class by class.
struct TextCase
{
    // A factory rather than a knob, so each row is tested on a fresh object and no state passes
    // between rows.
    std::function<std::unique_ptr<VarnekKnob>()> make;
    const char* className;
    // Value and text swap roles between the two tests: the value is the input and the text the
    // expectation in KnobTextFromValue, and the reverse in KnobValueFromText.
    double value;
    const char* text;
};

std::unique_ptr<VarnekKnob> knob10() { return std::make_unique<VarnekKnob10> ("k"); }
std::unique_ptr<VarnekKnob> highPass() { return std::make_unique<VarnekOutputFilterHpKnob> ("k"); }
std::unique_ptr<VarnekKnob> lowPass() { return std::make_unique<VarnekOutputFilterLpKnob> ("k"); }
std::unique_ptr<VarnekKnob> plusMinus() { return std::make_unique<VarnekKnobPlusMin10> ("k"); }
std::unique_ptr<VarnekKnob> decibels() { return std::make_unique<VarnekKnobLin2dB> ("k"); }
std::unique_ptr<VarnekKnob> treble() { return std::make_unique<VarnekTrebleBoosterFreqKnob> ("k"); }
std::unique_ptr<VarnekKnob> semitones() { return std::make_unique<VarnekPitchSemiToneKnob> ("k"); }

TEST_F (GuiTest, KnobTextFromValue)
{
    // Past the ends, and NaN (which a slider keeps): no text converts a number
    // beyond the int range.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The rows pin down each scale. High pass is not linear: halfway gives 5 + 995 * 0.1 = 104.50.
    // Decibels follow 20 * log10 (2 * value), so 0.5 is 0 dB and 1.0 is 6.02. Treble runs from 200
    // to 800 and truncates, so 799.994 reads 799. Semitones have 50 positions, 49 steps apart in
    // all: position 0 is -36, position 1 jumps to -24, and from there position k reads k - 25.
    const TextCase cases[] = {
        { knob10, "Knob10", 0.784, "7.84" },
        { knob10, "Knob10", 0.5, "5.00" },
        { knob10, "Knob10", 0.76, "7.60" },
        { knob10, "Knob10", 1.0, "10.00" },
        { knob10, "Knob10", 0.0, "0.00" },
        { knob10, "Knob10", 0.123456789, "1.23" },
        { highPass, "Hp", 0.5, "104.50 Hz" },
        { highPass, "Hp", 0.0, "5.00 Hz" },
        { highPass, "Hp", 1.0, "1000.00 Hz" },
        { lowPass, "Lp", 0.5, "2900.00 Hz" },
        { lowPass, "Lp", 1.0, "20000.00 Hz" },
        { plusMinus, "PlusMin10", 0.0, "-10.00" },
        { plusMinus, "PlusMin10", 1.0, "10.00" },
        { decibels, "Lin2dB", 0.0, "-Inf dB" },
        { decibels, "Lin2dB", 0.5, "0.00 dB" },
        { decibels, "Lin2dB", 1.0, "6.02 dB" },
        { treble, "TrebleBooster", 0.0, "200 hz" },
        { treble, "TrebleBooster", 1.0, "800 hz" },
        { treble, "TrebleBooster", 0.99999, "799 hz" },
        { treble, "TrebleBooster", nan, "200 hz" },
        { treble, "TrebleBooster", 1.0e12, "800 hz" },
        { semitones, "PitchSemiTone", 0.0, "-36" },
        { semitones, "PitchSemiTone", 1.0 / 49.0, "-24" },
        { semitones, "PitchSemiTone", 25.0 / 49.0, "0" },
        { semitones, "PitchSemiTone", 26.0 / 49.0, "+1" },
        { semitones, "PitchSemiTone", 1.0, "+24" },
        { semitones, "PitchSemiTone", 1.5, "" },
        { semitones, "PitchSemiTone", 1.0e12, "" },
        { semitones, "PitchSemiTone", -1.0e12, "" },
        { semitones, "PitchSemiTone", nan, "-36" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.make()->getTextFromValue (c.value), c.text) << c.className << " " << c.value;
}

// Typed text back to a value, then snapped to the knob's interval as the
// slider does with what it is given.
TEST_F (GuiTest, KnobValueFromText)
{
    // Leading blanks and a plus sign are skipped, trailing words are ignored, and text without a
    // number counts as 0. For semitones, -29 falls in the gap between -36 and -24 and must land on
    // the -24 position, while 3000000000, beyond the int range, must end at the top.
    const TextCase cases[] = {
        { knob10, "Knob10", 0.75, "7.5" },
        { knob10, "Knob10", 0.75, "+7.5" },
        { knob10, "Knob10", 0.75, "  + 7.5" },
        { knob10, "Knob10", 0.75, "\t7.5 and more" },
        { knob10, "Knob10", 0.0, "no digits" },
        { highPass, "Hp", 0.5, "104.50 Hz" },
        { lowPass, "Lp", 0.5, "2900.00 Hz" },
        { plusMinus, "PlusMin10", 0.5, "0" },
        { plusMinus, "PlusMin10", 0.0, "-10" },
        { decibels, "Lin2dB", 0.5, "0" },
        { decibels, "Lin2dB", 1.0, "6.02" },
        { decibels, "Lin2dB", 0.0, "-Inf dB" },
        { treble, "TrebleBooster", 0.5, "500 hz" },
        { treble, "TrebleBooster", 0.0, "200" },
        { semitones, "PitchSemiTone", 25.0 / 49.0, "0" },
        { semitones, "PitchSemiTone", 26.0 / 49.0, "+1" },
        { semitones, "PitchSemiTone", 1.0 / 49.0, "-24" },
        { semitones, "PitchSemiTone", 1.0 / 49.0, "-29" },
        { semitones, "PitchSemiTone", 0.0, "-36" },
        { semitones, "PitchSemiTone", 1.0, "+24" },
        { semitones, "PitchSemiTone", 1.0, "3000000000" },
    };

    for (const auto& c : cases)
    {
        auto knob = c.make();
        const auto parsed = knob->getValueFromText (c.text);
        // The tolerance absorbs digits lost in the text: 6.02 dB parses to about 0.99993, not 1.
        // It is still far below the semitone spacing of 1/49, about 0.02, so a neighbouring
        // position can't pass.
        EXPECT_NEAR (knob->snapValue (parsed, juce::Slider::notDragging), c.value, 1.0e-3)
            << c.className << " \"" << c.text << "\"";
    }
}

//==============================================================================
TEST_F (GuiTest, MidiLearnKnobDragsWithTheLeftButtonAndOpensItsMenuWithTheRight)
{
    // The name given here matters, since it comes back as the paramName in the action messages
    // below.
    VarnekKnobMidiLearn knob ("gainKnob_");
    knob.setSize (60, 60);
    knob.setVisible (true);
    MessageLog log;
    knob.addActionListener (&log);
    knob.setValue (0.5, juce::dontSendNotification);

    klavortest::mouse::dragUp (knob, 50.0f);
    EXPECT_GT (knob.getValue(), 0.6) << "a left drag moves the value";
    EXPECT_EQ (modalCount(), 0);

    const double before = knob.getValue();
    const auto at = klavortest::mouse::centreOf (knob);
    // The press alone must open the menu, as no release is sent. The value is compared with the
    // one taken before it, so a right press that also started a drag or jump would show.
    knob.mouseDown (klavortest::mouse::event (knob, at, juce::ModifierKeys::rightButtonModifier, at));
    EXPECT_EQ (modalCount(), 1) << "the menu is open";
    EXPECT_EQ (knob.getValue(), before);

    juce::PopupMenu::dismissAllActiveMenus();
    // The menu closes asynchronously, so the queue runs until no modal component is left. Pending
    // messages are then delivered before the log is checked, otherwise a late message would go
    // unnoticed.
    EXPECT_TRUE (klavortest::pumpUntil ([] { return modalCount() == 0; }));
    ASSERT_TRUE (klavortest::deliverPendingMessages());
    EXPECT_TRUE (log.messages.isEmpty()) << "a dismissal sends nothing";

    // What the menu's two items send.
    VarnekKnobMidiLearn::midiLearnMenuCallback (1, &knob);
    VarnekKnobMidiLearn::midiLearnMenuCallback (2, &knob);
    // Result 3 matches no item and must send nothing, which is why three calls leave two messages
    // in the log.
    VarnekKnobMidiLearn::midiLearnMenuCallback (3, &knob);
    ASSERT_TRUE (klavortest::deliverPendingMessages());
    EXPECT_EQ (log.messages, juce::StringArray ({ "VarnekKnobMidiLearn midiLearn paramName:gainKnob_",
                                                  "VarnekKnobMidiLearn midiClear paramName:gainKnob_" }));
}

// The menu's callback is bound to the knob: closing the menu after the knob
// is gone calls nothing.
TEST_F (GuiTest, MidiLearnMenuOutlivingItsKnobCallsNothing)
{
    // Held by pointer so that the test can destroy the knob while its menu is still open.
    auto knob = std::make_unique<VarnekKnobMidiLearn> ("edgeKnob_");
    knob->setSize (60, 60);
    knob->setVisible (true);
    const auto at = klavortest::mouse::centreOf (*knob);
    knob->mouseDown (klavortest::mouse::event (*knob, at, juce::ModifierKeys::rightButtonModifier, at));
    // Stops here if no menu opened, since the rest would then pass without testing anything.
    ASSERT_EQ (modalCount(), 1);

    // The knob has to go before the dismissal: the menu's callback then runs with its target
    // already deleted. Pumping the queue afterwards gives that callback its chance to run inside
    // the test.
    knob.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (klavortest::pumpUntil ([] { return modalCount() == 0; }));
    ASSERT_TRUE (klavortest::deliverPendingMessages());

    // What the menu hands over for a knob that is gone.
    VarnekKnobMidiLearn::midiLearnMenuCallback (1, nullptr);
}
} // namespace
