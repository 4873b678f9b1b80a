#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Varnek
{
// The product's flat dark style and the base of every other look-and-feel of
// the editor: the shared colours and Open Sans fonts, text buttons without a
// background, flat combo boxes, its own popup menus and corner resizer, and no
// drop shadows anywhere.
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();

    void setupColours();

    //==========================================================================
    std::unique_ptr<juce::DropShadower> createDropShadowerForComponent (juce::Component&) override;

    // Text drawn without a typeface of its own (JUCE's alerts and text
    // editors) in Open Sans as well, bold or regular: the system's fonts are
    // never asked for, whose first use reads every font file of the machine.
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    juce::Font getLabelFont (juce::Label&) override;

    juce::Font getSliderPopupFont (juce::Slider&) override;
    int getSliderPopupPlacement (juce::Slider&) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&,
                                   juce::Image& cachedImage) override;

    //==========================================================================
    // Selects the corner resizer's tones: grey (true) or black (false).
    bool useGreyResizer;

    // How much the value bubbles' text grows over its size at the editor's
    // base size: the editor sets it below that size, so that the text keeps
    // its base size on the screen.
    float bubbleTextGrowth = 1.0f;
};

// The family's text font (Open Sans SemiBold 14, extra kerning 0.05) and
// button font (Open Sans Bold 17), for code that draws text itself.
juce::Font getDefaultTextFont();
juce::Font getDefaultButtonFont();

// A font for a component drawn scaled by `scale`: below the base size (a
// scale under 1) it grows so that it keeps its height on the screen.
juce::Font keepingScreenHeight (juce::Font font, float scale);
} // namespace Varnek
