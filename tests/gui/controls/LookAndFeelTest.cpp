/*
 * Checks a custom JUCE look-and-feel by calling its methods directly and comparing returned
 * colours, fonts and painted pixels with fixed expectations. The drawing tests paint into a
 * cleared off-screen image through a helper, then read it back with a strongest-pixel search, a
 * tolerant pixel comparison or a scan for paint outside an area. No window is opened for this:
 * each test passes the size, state flags and component straight to the drawing method. Tests that
 * attach the look-and-feel to a component detach it again before both go out of scope.
 */
#include "gui/controls/LookAndFeel.h"
#include "resources/SharedResources.h"
#include "tests/support/GuiTestEnvironment.h"

namespace
{
using klavortest::GuiTest;

juce::Image drawn (int width, int height, const std::function<void (juce::Graphics&)>& paint)
{
    // The last argument clears the image to transparent, so any pixel with alpha above 0
    // afterwards was painted by the callback.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    paint (g);
    return image;
}

// The strongest pixel of an image, by alpha then brightness: where text or a
// shape covers the pixel completely.
juce::Colour strongestPixel (const juce::Image& image)
{
    // The search starts from full transparency, so an image nobody painted on yields alpha 0;
    // tests rely on this to tell whether anything was drawn.
    juce::Colour best = juce::Colours::transparentBlack;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Antialiased edges have lower alpha than the inside of a shape, so alpha decides
            // first and brightness only breaks ties. Both comparisons are strict: among equal
            // pixels the first in row order stays.
            if (c.getAlpha() > best.getAlpha()
                || (c.getAlpha() == best.getAlpha() && c.getPerceivedBrightness() > best.getPerceivedBrightness()))
                best = c;
        }

    return best;
}

// Pixels are stored premultiplied: compare them so, allowing the rounding of
// one step per channel.
::testing::AssertionResult samePixel (juce::Colour actual, juce::Colour expected)
{
    const auto a = actual.getPixelARGB();
    const auto e = expected.getPixelARGB();

    // Comparing unpremultiplied colours would magnify rounding at low alpha. For 0x1aa5a4a4, alpha
    // is 26 and the stored red about 165 * 26 / 255 = 17, so one stored step there is nearly 10
    // steps of the unpremultiplied red.
    if (std::abs (a.getAlpha() - e.getAlpha()) <= 1 && std::abs (a.getRed() - e.getRed()) <= 1
        && std::abs (a.getGreen() - e.getGreen()) <= 1 && std::abs (a.getBlue() - e.getBlue()) <= 1)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "pixel " << actual.toDisplayString (true) << ", expected "
                                         << expected.toDisplayString (true);
}

// Rectangles are half-open: an area of { 0, 0, 15, 15 } allows x and y from 0 to 14, and a pixel
// at 15 counts as outside. Even the faintest alpha makes the result true.
bool anyPixelOutside (const juce::Image& image, juce::Rectangle<int> area)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (!area.contains (x, y) && image.getPixelAt (x, y).getAlpha() != 0)
                return true;
    return false;
}

TEST_F (GuiTest, ColourSchemeOfTheFamily)
{
    struct Case
    {
        int id;
        juce::uint32 argb;
    };

    // Values are ARGB with alpha first: 0x1a is about 10 % opacity, 0x26 about 15 %, 0x80 about 50
    // %, and 0x00000000 makes the part invisible.
    const Case cases[] = {
        { juce::ComboBox::backgroundColourId, 0xff2a2a2a },
        { juce::ComboBox::textColourId, 0xffd2d1d1 },
        { juce::PopupMenu::backgroundColourId, 0xff171717 },
        { juce::PopupMenu::textColourId, 0xffa5a4a4 },
        { juce::PopupMenu::highlightedTextColourId, 0xffffffff },
        { juce::PopupMenu::highlightedBackgroundColourId, 0x1aa5a4a4 },
        { juce::TextButton::textColourOffId, 0xffa5a4a4 },
        { juce::DrawableButton::backgroundOnColourId, 0x00000000 },
        { juce::Label::textColourId, 0xffa5a4a4 },
        { juce::Label::backgroundWhenEditingColourId, 0x1aa5a4a4 },
        { juce::TextEditor::highlightedTextColourId, 0xffffffff },
        { juce::TextEditor::focusedOutlineColourId, 0x00000000 },
        { juce::TextEditor::highlightColourId, 0x80a5a4a4 },
        { juce::Slider::textBoxBackgroundColourId, 0x00000000 },
        { juce::Slider::textBoxHighlightColourId, 0x80a5a4a4 },
        { juce::Slider::textBoxOutlineColourId, 0x00000000 },
        { juce::Slider::textBoxTextColourId, 0xffa5a4a4 },
        { juce::Slider::thumbColourId, 0xffa5a4a4 },
        { juce::Slider::backgroundColourId, 0x26a5a4a4 },
        { juce::Slider::trackColourId, 0x80a5a4a4 },
        { juce::BubbleComponent::backgroundColourId, 0xff000000 },
        { juce::BubbleComponent::outlineColourId, 0xff000000 },
        { juce::TooltipWindow::textColourId, 0xffc3c2c2 },
        { juce::CaretComponent::caretColourId, 0xffffffff },
        { juce::ListBox::backgroundColourId, 0xaa212121 },
        { juce::ListBox::outlineColourId, 0xff000000 },
    };

    Varnek::LookAndFeel laf;
    // An unmodified JUCE look-and-feel supplies the expected defaults, so they need not be copied
    // here as numbers.
    const juce::LookAndFeel_V4 plain;

    for (const auto& c : cases)
    {
        EXPECT_EQ (laf.findColour (c.id).getARGB(), c.argb) << "colour id 0x" << juce::String::toHexString (c.id);
        // JUCE answers an unknown id with black, which would match the opaque black entries by
        // accident; this check rules that out.
        EXPECT_TRUE (laf.isColourSpecified (c.id));
    }

    // Ids outside the table keep JUCE's dark scheme.
    EXPECT_EQ (laf.findColour (juce::TextButton::buttonColourId), plain.findColour (juce::TextButton::buttonColourId));
    EXPECT_EQ (laf.findColour (juce::ResizableWindow::backgroundColourId),
               plain.findColour (juce::ResizableWindow::backgroundColourId));
    EXPECT_TRUE (laf.useGreyResizer);
}

TEST_F (GuiTest, FontsComeFromTheSharedTypefaces)
{
    Varnek::LookAndFeel laf;
    juce::Label label;
    // Size and style differ from the expected ones on purpose, so a method that passed the label's
    // own font through would fail.
    label.setFont (juce::Font (40.0f, juce::Font::italic));
    juce::ComboBox box;
    juce::Slider slider;
    juce::TextButton tall;
    tall.setSize (200, 90);

    struct Case
    {
        const char* what;
        juce::Font font;
        // Points at the shared typeface itself, which is read only when the case is checked.
        const juce::Typeface::Ptr* typeface;
        float height;
        float kerning;
    };

    const Case cases[] = {
        { "text", Varnek::getDefaultTextFont(), &openSansSemiBold, 14.0f, 0.05f },
        { "label (own font ignored)", laf.getLabelFont (label), &openSansSemiBold, 14.0f, 0.05f },
        { "combo box", laf.getComboBoxFont (box), &openSansSemiBold, 14.0f, 0.05f },
        { "popup menu", laf.getPopupMenuFont(), &openSansSemiBold, 14.0f, 0.05f },
        { "slider popup", laf.getSliderPopupFont (slider), &openSansSemiBold, 14.0f, 0.05f },
        { "button", Varnek::getDefaultButtonFont(), &openSansBold, 17.0f, 0.0f },
        { "text button of any height", laf.getTextButtonFont (tall, 90), &openSansBold, 17.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // This compares typeface objects, not names: a second typeface loaded from the same data
        // would fail.
        EXPECT_EQ (c.font.getTypefacePtr(), *c.typeface);
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height);
        // The kerning factor is a proportion of the font height: 0.05 at height 14 adds 0.7 px
        // between characters.
        EXPECT_FLOAT_EQ (c.font.getExtraKerningFactor(), c.kerning);
    }

    // The placements are bit flags, so equality also demands that left and right are not offered.
    EXPECT_EQ (laf.getSliderPopupPlacement (slider), juce::BubbleComponent::above | juce::BubbleComponent::below);
}

TEST_F (GuiTest, NoDropShadows)
{
    Varnek::LookAndFeel laf;
    juce::Component window;
    EXPECT_EQ (laf.createDropShadowerForComponent (window), nullptr);
}

TEST_F (GuiTest, ComboBoxIsOneFlatRectangle)
{
    Varnek::LookAndFeel laf;
    juce::ComboBox box;
    box.setLookAndFeel (&laf);
    box.setSize (60, 24);

    const auto image =
        drawn (60, 24, [&] (juce::Graphics& g) { laf.drawComboBox (g, 60, 24, true, 40, 0, 20, 24, box); });

    // The corner points would show rounding or an outline, and (50, 12) lies in the button area, x
    // 40 to 59, where an arrow would appear.
    for (const auto point : { juce::Point<int> (0, 0), { 59, 23 }, { 50, 12 }, { 30, 12 }, { 0, 23 } })
        EXPECT_TRUE (samePixel (image.getPixelAt (point.x, point.y), juce::Colour (0xff2a2a2a))) << point.toString();

    // The box's own colour wins over the family's.
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::red);
    // The button-down flag is false here and true in the first drawing, so the flat fill is seen
    // in both states.
    const auto own =
        drawn (60, 24, [&] (juce::Graphics& g) { laf.drawComboBox (g, 60, 24, false, 40, 0, 20, 24, box); });
    EXPECT_EQ (own.getPixelAt (50, 12), juce::Colours::red);
    // JUCE asserts if a look-and-feel is destroyed while still referred to. Declaring it before
    // the component gives the right order of destruction as well.
    box.setLookAndFeel (nullptr);
}

TEST_F (GuiTest, TextButtonTextColourFollowsToggleAndEnablement)
{
    Varnek::LookAndFeel laf;

    struct Case
    {
        bool toggled;
        bool enabled;
        juce::uint32 expected;
    };

    // The disabled values keep the RGB and halve the alpha: 255 * 0.5 rounds to 128, which is
    // 0x80.
    const Case cases[] = {
        { false, true, 0xffa5a4a4 },  // off colour
        { true, true, 0xff00ff00 },   // on colour
        { false, false, 0x80a5a4a4 }, // disabled: half alpha
        { true, false, 0x8000ff00 },
    };

    for (const auto& c : cases)
    {
        juce::TextButton button ("H");
        button.setLookAndFeel (&laf);
        // Only the on colour is set on the button; the off colour has to come from the
        // look-and-feel. Pure green cannot be mistaken for the grey.
        button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff00ff00));
        button.setSize (60, 40);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        button.setEnabled (c.enabled);

        // Highlighted and down are both true, yet the expected colours depend only on toggle and
        // enablement.
        const auto image = drawn (60, 40, [&] (juce::Graphics& g) { laf.drawButtonText (g, button, true, true); });
        const auto strongest = strongestPixel (image);
        // The shift leaves just the alpha byte, for example 0x80a5a4a4 >> 24 = 128. The comparison
        // needs a letter with strokes thick enough to cover at least one pixel completely.
        EXPECT_NEAR (strongest.getAlpha(), c.expected >> 24, 2) << c.toggled << c.enabled;
        EXPECT_TRUE (samePixel (strongest, juce::Colour (c.expected))) << c.toggled << c.enabled;
        button.setLookAndFeel (nullptr);
    }
}

TEST_F (GuiTest, TextButtonNarrowerThanItsIndentsDrawsNoText)
{
    Varnek::LookAndFeel laf;
    juce::TextButton button ("A");

    // The indents are min(10, 2 + cornerSize / 2) each side: a 20-wide button
    // has 2 + 5 on each side, room for text; an 8-wide one has 2 + 2 each side.
    button.setSize (20, 30);
    // Squeezed glyphs may cover no pixel completely, so any alpha above 0 counts as text.
    EXPECT_GT (
        strongestPixel (drawn (20, 30, [&] (juce::Graphics& g) { laf.drawButtonText (g, button, false, false); }))
            .getAlpha(),
        0);

    // By the formula above each indent is at least 2, so a width of 4 leaves 4 - 2 * 2 = 0 px or
    // less for text.
    button.setSize (4, 30);
    EXPECT_EQ (strongestPixel (drawn (4, 30, [&] (juce::Graphics& g) { laf.drawButtonText (g, button, false, false); }))
                   .getAlpha(),
               0);
}

TEST_F (GuiTest, PopupMenuSeparatorIsOneThinLine)
{
    Varnek::LookAndFeel laf;
    const auto image = drawn (
        100, 20,
        [&] (juce::Graphics& g) {
            // Active, highlighted, ticked, submenu, text and shortcut are all given as well, to
            // prove that the separator flag overrides them.
            laf.drawPopupMenuItem (g, { 0, 0, 100, 20 }, true, true, true, true, true, "x", "y", nullptr, nullptr);
        });

    // The line is inset 5 px at each end, so it covers x 5 to 94, and lies at y = 20 / 2 = 10.
    EXPECT_FALSE (anyPixelOutside (image, { 5, 10, 90, 1 }));
    EXPECT_TRUE (samePixel (image.getPixelAt (5, 10), juce::Colour (0xffa5a4a4).withAlpha (0.3f)));
    EXPECT_TRUE (samePixel (image.getPixelAt (94, 10), juce::Colour (0xffa5a4a4).withAlpha (0.3f)));
}

TEST_F (GuiTest, PopupMenuItemHighlightTickAndIcon)
{
    Varnek::LookAndFeel laf;
    const juce::Rectangle<int> area (0, 0, 200, 24);
    // Text and shortcut stay empty, so whatever is painted comes from the highlight, the tick or
    // the icon.
    const auto item = [&] (bool active, bool highlighted, bool ticked, const juce::Drawable* icon)
    {
        return drawn (
            200, 24,
            [&] (juce::Graphics& g)
            { laf.drawPopupMenuItem (g, area, false, active, highlighted, ticked, false, {}, {}, icon, nullptr); });
    };

    // Highlighted and active: the row is filled; inactive items never are.
    EXPECT_TRUE (samePixel (item (true, true, false, nullptr).getPixelAt (100, 12), juce::Colour (0x1aa5a4a4)));
    EXPECT_EQ (item (false, true, false, nullptr).getPixelAt (100, 12).getAlpha(), 0);

    // The tick is a triangle in the icon column, 14 px wide after a 5 px indent.
    const auto ticked = item (true, false, true, nullptr);
    // Indent and column end at 5 + 14 = 19, inside the 20 px strip. The threshold of 200 leaves
    // room for antialiasing.
    EXPECT_GT (strongestPixel (ticked.getClippedImage ({ 0, 0, 20, 24 })).getAlpha(), 200);
    EXPECT_FALSE (anyPixelOutside (ticked, { 0, 0, 20, 24 }));

    // An icon replaces the tick.
    juce::DrawableRectangle icon;
    icon.setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, 10.0f, 10.0f)));
    icon.setFill (juce::Colours::blue);
    const auto withIcon = item (true, false, true, &icon);
    // Setting alpha to 1 on the result compares the hue alone, leaving the icon's opacity open.
    // Blue differs from the grey of the tick.
    EXPECT_EQ (strongestPixel (withIcon).withAlpha (1.0f), juce::Colours::blue);
}

TEST_F (GuiTest, PopupMenuItemTextIsHalfAlphaWhenInactive)
{
    Varnek::LookAndFeel laf;
    const auto text = [&] (bool active)
    {
        return strongestPixel (drawn (200, 24,
                                      [&] (juce::Graphics& g) {
                                          laf.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, active, false, false,
                                                                 false, "HELLO", {}, nullptr, nullptr);
                                      }));
    };

    // The exact match needs a pixel that a letter stroke covers completely.
    EXPECT_EQ (text (true).getARGB(), 0xffa5a4a4u);
    EXPECT_NEAR (text (false).getAlpha(), 0x80, 1);
}

TEST_F (GuiTest, CornerResizerStaircase)
{
    Varnek::LookAndFeel laf;
    const auto resizer = [&] (bool grey, bool over, bool dragging)
    {
        // The flag is a public member that lasts between calls, so it is set anew for each drawing
        // and the cases can run in any order.
        laf.useGreyResizer = grey;
        return drawn (18, 18, [&] (juce::Graphics& g) { laf.drawCornerResizer (g, 18, 18, over, dragging); });
    };

    // The six squares of a 3 x 3 grid's lower-right staircase, shrunk by 0.8
    // towards the top-left: cell centres at (s / 2 + k (s + gap)) * 0.8.
    const auto s = (18.0f - 2.0f * goldenRatio) / 3.0f;
    // Subtracting 0.5 turns a position into a pixel index, as pixel n has its centre at n + 0.5.
    // For k = 1 the gap cancels out: 9 * 0.8 - 0.5 = 6.7, which rounds to pixel 7.
    const auto centre = [s] (int k)
    { return juce::roundToInt ((s * 0.5f + static_cast<float> (k) * (s + goldenRatio)) * 0.8f - 0.5f); };

    const auto idle = resizer (false, false, false);
    // The shrunk grid ends at 18 * 0.8 = 14.4, so index 14 is the last pixel it can touch.
    EXPECT_FALSE (anyPixelOutside (idle, { 0, 0, 15, 15 }));

    // A cell is filled when row + column is at least 2.
    const bool filled[3][3] = { { false, false, true }, { false, true, true }, { true, true, true } };
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            EXPECT_EQ (idle.getPixelAt (centre (col), centre (row)).getAlpha() > 0, filled[row][col])
                << "row " << row << " column " << col;

    struct Case
    {
        bool grey, over, dragging;
        juce::uint32 argb;
    };

    // Dragging wins over hovering and over the grey setting, and applies even when the mouse is
    // not over the resizer. The idle alphas are 0x4c, about 30 %, for black and 0x99, 60 %, for
    // grey; hovering makes both opaque.
    const Case cases[] = {
        { false, false, false, 0x4c000000 }, { false, true, false, 0xff000000 }, { false, true, true, 0xffed562b },
        { true, false, false, 0x99a5a4a4 },  { true, true, false, 0xffa5a4a4 },  { true, false, true, 0xffed562b },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (
            samePixel (resizer (c.grey, c.over, c.dragging).getPixelAt (centre (2), centre (2)), juce::Colour (c.argb)))
            << c.grey << c.over << c.dragging;
}
} // namespace
