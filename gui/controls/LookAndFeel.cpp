/*
 * Supplies the flat dark drawing for buttons, menus, combo boxes, call-out boxes and the corner
 * resizer, along with their fonts and colours. The constructor fills the colour table once, and
 * the drawing methods look colours up by id when they paint, through the component where there is
 * one, so its own colour takes precedence. The text fonts come from two functions that code
 * outside the class can call too, which keeps sizes the same everywhere they are used. Methods not
 * overridden here keep the behaviour of JUCE's LookAndFeel_V4.
 */
#include "gui/controls/LookAndFeel.h"

#include "resources/SharedResources.h"

namespace Varnek
{
// Each call returns a fresh font, so a caller may resize its copy without touching other text.
juce::Font getDefaultTextFont()
{
    juce::Font font (openSansSemiBold);
    font.setHeight (14.0f);
    font.setExtraKerningFactor (0.05f);
    return font;
}

juce::Font getDefaultButtonFont()
{
    juce::Font font (openSansBold);
    font.setHeight (17.0f);
    return font;
}

// At a scale of 0.5 a height of 14 becomes 28, which is drawn 14 high again. A scale of 1 or more
// leaves the font alone, as do zero and negative scales, which keeps the division valid.
juce::Font keepingScreenHeight (juce::Font font, float scale)
{
    if (scale > 0.0f && scale < 1.0f)
        font.setHeight (font.getHeight() / scale);
    return font;
}

LookAndFeel::LookAndFeel()
    : useGreyResizer (true)
{
    // Runs after the base class has set its own scheme; ids that setupColours does not name keep
    // the base colours.
    setupColours();
}

juce::Typeface::Ptr LookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Only the bold flag counts here: the font's name and an italic style make no difference.
    return font.isBold() ? openSansBold : openSansRegular;
}

void LookAndFeel::setupColours()
{
    const auto black = juce::Colours::black;
    const auto white = juce::Colours::white;
    const auto transparent = juce::Colours::transparentBlack;

    setColour (juce::ComboBox::backgroundColourId, black.brighter (0.2f));
    setColour (juce::ComboBox::textColourId, foregroundGrey.brighter (1.0f));
    // Call-out boxes are filled with this colour as well, so a change here reaches both.
    setColour (juce::PopupMenu::backgroundColourId, popupBackground);
    setColour (juce::PopupMenu::textColourId, foregroundGrey);
    setColour (juce::PopupMenu::highlightedTextColourId, white);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, popupHighlight);
    // The colour for toggled-on buttons is not set here, so drawButtonText finds the base scheme's
    // unless the button has its own.
    setColour (juce::TextButton::textColourOffId, foregroundGrey);
    // Keeps a toggled icon button from being filled behind its icon.
    setColour (juce::DrawableButton::backgroundOnColourId, transparent);
    setColour (juce::Label::textColourId, foregroundGrey);
    setColour (juce::Label::backgroundWhenEditingColourId, popupHighlight);
    setColour (juce::TextEditor::highlightedTextColourId, white);
    setColour (juce::TextEditor::focusedOutlineColourId, transparent);
    setColour (juce::TextEditor::highlightColourId, foregroundGrey.withAlpha (0.5f));
    setColour (juce::Slider::textBoxBackgroundColourId, transparent);
    setColour (juce::Slider::textBoxHighlightColourId, foregroundGrey.withAlpha (0.5f));
    setColour (juce::Slider::textBoxOutlineColourId, transparent);
    setColour (juce::Slider::textBoxTextColourId, foregroundGrey);
    setColour (juce::Slider::thumbColourId, foregroundGrey);
    // The slider's full track is fainter than the part trackColourId paints over it, 0.15 against
    // 0.5, which makes the value readable.
    setColour (juce::Slider::backgroundColourId, foregroundGrey.withAlpha (0.15f));
    setColour (juce::Slider::trackColourId, foregroundGrey.withAlpha (0.5f));
    setColour (juce::BubbleComponent::backgroundColourId, panelBackground);
    setColour (juce::BubbleComponent::outlineColourId, secondaryBackground);
    setColour (juce::TooltipWindow::textColourId, foregroundGrey.brighter (0.5f));
    setColour (juce::CaretComponent::caretColourId, white);
    setColour (juce::ListBox::backgroundColourId, black.brighter (0.15f).withAlpha (0.666f));
    setColour (juce::ListBox::outlineColourId, black);
}

//==============================================================================
std::unique_ptr<juce::DropShadower> LookAndFeel::createDropShadowerForComponent (juce::Component&) { return {}; }

// Left empty so that text buttons have no face; their state shows through the text colour alone.
void LookAndFeel::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) {}

// The height is ignored, so tall and low buttons have text of the same size.
juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int) { return getDefaultButtonFont(); }

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);

    // The button is asked directly, and the flags passed in are not used. The mouse test comes
    // first, so white wins over the toggled colour.
    if (button.isMouseOver (false))
        g.setColour (juce::Colours::white);
    else
        g.setColour (button
                         .findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                              : juce::TextButton::textColourOffId)
                         .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    const auto width = button.getWidth();
    const auto height = button.getHeight();
    const auto yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    // For a free-standing button of 100 by 30, cornerSize is 15 and the font limit round(17 x 0.6)
    // = 10, so each indent is 2 + 15 / 2 = 9 and the text gets 82 pixels. A side joined to another
    // button has 2 + 15 / 4 = 5.
    const auto cornerSize = juce::jmin (width, height) / 2;
    const auto fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    const auto leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const auto rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const auto textWidth = width - leftIndent - rightIndent;

    // On a very narrow button the indents exceed the width: 4 pixels wide gives 4 - 3 - 3 = -2,
    // and no text is drawn.
    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), leftIndent, yIndent, textWidth, height - yIndent * 2,
                          juce::Justification::centred, 2);
}

//==============================================================================
void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRect (0, 0, width, height);
    // Drawn after the fill, since the outline lies inside the same rectangle and would be covered
    // otherwise.
    g.setColour (juce::Colours::black.withAlpha (0.2f));
    g.drawRect (0, 0, width, height, 1);
}

void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                     bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Centres a line one pixel high: of 9 rows, 4 are removed, the next is painted and 4
        // remain.
        r.removeFromTop (juce::roundToInt (static_cast<float> (r.getHeight()) * 0.5f - 0.5f));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    const auto textColourToUse = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    // One pixel is left free on each side, so highlights of neighbouring items do not touch.
    auto r = area.reduced (1);

    // An inactive item is not highlighted under the mouse. A highlighted one takes the shared
    // highlight text colour even if it was given a colour of its own.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColourToUse.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    // The side margin is a twentieth of the width, at most 5 pixels: 80 gives 4, and 100 or more
    // gives 5.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    g.setFont (font);

    // This column is taken off even without an icon or tick, so plain and ticked items start their
    // text at the same place. An icon adds another half font height, 7 pixels, as a gap.
    const auto iconArea = r.removeFromLeft (juce::roundToInt (font.getHeight())).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
        r.removeFromLeft (juce::roundToInt (font.getHeight() * 0.5f));
    }
    else if (isTicked)
    {
        // A small triangle in place of a tick, placed from the item's origin.
        juce::Path tick;
        // For an icon column 14 wide and 20 high, the centre is at (10.5, 11) and the radius is 4.
        // The column's own position is not added.
        tick.addPolygon ({ iconArea.getWidth() * 0.75f, iconArea.getHeight() * 0.55f }, 3, iconArea.getHeight() * 0.2f,
                         -0.5f);
        g.fillPath (tick);
    }

    if (hasSubMenu)
    {
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        // Cutting the arrow's column off the row also keeps the item text from running beneath the
        // arrow.
        const auto x = static_cast<float> (r.removeFromRight (static_cast<int> (arrowH)).getX());
        const auto halfH = static_cast<float> (r.getCentreY());

        juce::Path arrow;
        arrow.startNewSubPath (x, halfH - arrowH * 0.5f);
        arrow.lineTo (x + arrowH * 0.6f, halfH);
        arrow.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // A copy at three quarters of the height, 10.5 for the 14-pixel menu font, in the same
        // colour as the item text.
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

// The base class also measures items with this font, so a change affects the size of menus as well
// as their text.
juce::Font LookAndFeel::getPopupMenuFont() { return getDefaultTextFont(); }

//==============================================================================
void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // Only the background is painted here: no outline or arrow, and the pressed state looks the
    // same.
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRect (0, 0, width, height);
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&) { return getDefaultTextFont(); }

// A font set on a label itself has no effect on its drawing, because this answer replaces it.
juce::Font LookAndFeel::getLabelFont (juce::Label&) { return getDefaultTextFont(); }

juce::Font LookAndFeel::getSliderPopupFont (juce::Slider&)
{
    auto font = getDefaultTextFont();
    // With a growth of 2 the 14-pixel text becomes 28, which a scale of 0.5 brings back to 14.
    return font.withHeight (font.getHeight() * bubbleTextGrowth);
}

int LookAndFeel::getSliderPopupPlacement (juce::Slider&)
{
    // Leaves out the left and right positions, so the bubble does not open beside the slider.
    return juce::BubbleComponent::above | juce::BubbleComponent::below;
}

//==============================================================================
void LookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    // A staircase of six small squares; the height alone sets their size.
    const auto gap = goldenRatio;
    // Three squares and two gaps fill the height exactly: with a gap of 1.5, a height of 18 would
    // give squares of 5.
    const auto s = (static_cast<float> (h) - 2.0f * gap) / 3.0f;

    juce::Rectangle<float> bounds (0.0f, 0.0f, static_cast<float> (w), static_cast<float> (h));
    auto column = bounds.removeFromRight (s);
    // Taken after the column, so the row ends left of it and the corner square is not added twice.
    auto row = bounds.removeFromBottom (s);

    juce::Path squares;
    const auto addSquare = [&squares] (juce::Rectangle<float> square)
    { squares.addRoundedRectangle (square, 1.0f, 1.0f); };

    // Even steps are squares and odd steps gaps. The column gets three squares; the row gets two,
    // as the corner already belongs to the column.
    for (int i = 0; i < 5; ++i)
    {
        if (i % 2 == 0)
            addSquare (column.removeFromTop (s));
        else
            column.removeFromTop (gap);

        if (i == 0 || i == 2)
            addSquare (row.removeFromLeft (s));
        else
            row.removeFromLeft (gap);
    }

    // What remains is the area above the row and left of the column; with a gap trimmed from both
    // edges, its lower right corner holds the sixth square, on the diagonal. The steps line up
    // when width and height are equal.
    bounds.removeFromRight (gap);
    bounds.removeFromBottom (gap);
    addSquare (bounds.removeFromRight (s).removeFromBottom (s));

    // Scales about the top left corner, so a fifth of the size stays free at the right and bottom
    // edges.
    squares.applyTransform (juce::AffineTransform::scale (0.8f));

    const auto tone = useGreyResizer ? foregroundGrey : juce::Colours::black;

    // Idle grey at 0.6 stays visible on the dark face (about #676767 on #0a0a0a).
    if (isMouseDragging)
        g.setColour (accentOrange);
    else if (isMouseOver)
        g.setColour (tone);
    else
        g.setColour (tone.withAlpha (useGreyResizer ? 0.6f : 0.3f));

    g.fillPath (squares);
}

void LookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                            juce::Image& cachedImage)
{
    // The shadow is rendered once and reused by later paints.
    if (cachedImage.isNull())
    {
        // The image starts out transparent and has the size of the box. A caller that changes the
        // path or size must pass a null image again, or the old shadow is drawn.
        cachedImage = juce::Image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
        juce::Graphics shadowGraphics (cachedImage);
        juce::DropShadow (secondaryBackground, 8, { 0, 2 }).drawForPath (shadowGraphics, path);
    }

    // Images are drawn with the opacity of the current colour, so an opaque one is set first.
    g.setColour (juce::Colours::black);
    g.drawImageAt (cachedImage, 0, 0);

    g.setColour (box.findColour (juce::PopupMenu::backgroundColourId));
    g.fillPath (path);

    // Drawn after the fill, as half the line's width lies inside the path and would be covered.
    g.setColour (secondaryBackground);
    g.strokePath (path, juce::PathStrokeType (1.0f));
}
} // namespace Varnek
