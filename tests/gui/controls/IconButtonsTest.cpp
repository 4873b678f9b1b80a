#include "gui/controls/IconButtons.h"
#include "gui/controls/LookAndFeel.h"
#include "resources/SharedResources.h"
#include "tests/gui/GuiChecks.h"
#include "tests/support/GuiTestEnvironment.h"

#include <functional>

namespace
{
using klavortest::GuiTest;
using klavortest::samePixel;
using klavortest::strongestPixel;

struct ButtonKind
{
    const char* name;
    std::function<std::unique_ptr<juce::DrawableButton>()> make;
};

template <typename Button>
ButtonKind kind (const char* name)
{
    return { name, [] { return std::make_unique<Button>(); } };
}

const ButtonKind allKinds[] = {
    kind<Varnek::Button::Copy> ("Copy"),           kind<Varnek::Button::Gear> ("Gear"),
    kind<Varnek::Button::Hamburger> ("Hamburger"), kind<Varnek::Button::Logo> ("Logo"),
    kind<Varnek::Button::Next> ("Next"),           kind<Varnek::Button::Prev> ("Prev"),
};

// The button drawn with the product's look-and-feel, as the top bar draws it.
juce::Image drawButton (juce::DrawableButton& button, int width = 40, int height = 40)
{
    button.setBounds (0, 0, width, height);
    return klavortest::snapshot (button);
}

juce::Image drawIcon (const juce::Drawable* icon, int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    if (icon != nullptr)
    {
        juce::Graphics g (image);
        icon->drawAt (g, 0.0f, 0.0f, 1.0f);
    }
    return image;
}

// Alpha mass of the left third less that of the right third: positive for
// an arrow pointing right (its broad end on the left).
int leftHeaviness (const juce::Image& image)
{
    const auto third = image.getWidth() / 3;
    int left = 0;
    int right = 0;
    klavortest::forEachPixel (image, { 0, 0, third, image.getHeight() },
                              [&] (juce::Colour c) { left += c.getAlpha(); });
    klavortest::forEachPixel (image, { image.getWidth() - third, 0, third, image.getHeight() },
                              [&] (juce::Colour c) { right += c.getAlpha(); });
    return left - right;
}

// The product's look-and-feel in force, as the editor installs it.
class IconButtons : public GuiTest
{
protected:
    IconButtons() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel_); }
    ~IconButtons() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    static std::unique_ptr<juce::DrawableButton> make (const ButtonKind& k) { return k.make(); }

    Varnek::LookAndFeel lookAndFeel_;
};

TEST_F (IconButtons, EveryButtonHasItsThreeIconsAndNoDisabledOnes)
{
    for (const auto& k : allKinds)
    {
        SCOPED_TRACE (k.name);
        const auto button = make (k);
        EXPECT_TRUE (button->getName().isEmpty());
        EXPECT_EQ (button->getStyle(), juce::DrawableButton::ImageFitted);
        EXPECT_NE (button->getNormalImage(), nullptr);
        EXPECT_NE (button->getOverImage(), button->getNormalImage());
        EXPECT_NE (button->getDownImage(), button->getOverImage());
    }
}

// Normal grey, white under the mouse, grey at 0.4 while pressed; the logo
// lights in its orange shades and presses in greys.
TEST_F (IconButtons, StatesColourTheIcon)
{
    struct Case
    {
        juce::Button::ButtonState state;
        bool enabled;
        juce::Colour icon;
        juce::Colour logo;
    };

    const Case cases[] = {
        { juce::Button::buttonNormal, true, foregroundGrey, foregroundGrey },
        { juce::Button::buttonOver, true, juce::Colours::white, juce::Colour (240, 85, 43) },
        { juce::Button::buttonDown, true, foregroundGrey.withAlpha (0.4f), juce::Colour (204, 204, 204) },
        // No disabled icons: the normal one at 0.4.
        { juce::Button::buttonNormal, false, foregroundGrey.withAlpha (0.4f), foregroundGrey.withAlpha (0.4f) },
    };

    for (const auto& k : allKinds)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (k.name) + " state " + juce::String ((int) c.state)
                          + (c.enabled ? "" : " disabled"));
            const auto button = make (k);
            button->setEnabled (c.enabled);
            button->setState (c.state);
            const auto image = drawButton (*button);
            const bool logo = juce::String (k.name) == "Logo";
            EXPECT_TRUE (samePixel (strongestPixel (image, image.getBounds()), logo ? c.logo : c.icon));
        }
}

// Arrows: Next points right, Prev left, whatever the toggle state; Copy
// points from the active channel to the other: right while off, left while on.
TEST_F (IconButtons, ArrowsPointTheirWay)
{
    struct Case
    {
        const ButtonKind& kind;
        bool toggled;
        bool pointsRight;
    };

    const Case cases[] = {
        { allKinds[0], false, true }, { allKinds[0], true, false },  { allKinds[4], false, true },
        { allKinds[4], true, true },  { allKinds[5], false, false }, { allKinds[5], true, false },
    };

    for (const auto& c : cases)
        for (const auto state : { juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonDown })
        {
            SCOPED_TRACE (juce::String (c.kind.name) + (c.toggled ? " on" : " off") + " state "
                          + juce::String ((int) state));
            const auto button = make (c.kind);
            button->setToggleState (c.toggled, juce::dontSendNotification);
            button->setState (state);
            const auto heaviness = leftHeaviness (drawButton (*button, 60, 70));
            EXPECT_GT (c.pointsRight ? heaviness : -heaviness, 1000);
        }
}

// The gear's over icon is the same gear turned by half a tooth; the hole in
// the middle is cut out of every one.
TEST_F (IconButtons, GearTurnsUnderTheMouse)
{
    Varnek::Button::Gear gear;
    const auto normal = drawIcon (gear.getNormalImage(), 30);
    const auto over = drawIcon (gear.getOverImage(), 30);
    const auto down = drawIcon (gear.getDownImage(), 30);

    // The pixel holding a point at radius 10 (within a tooth or a gap), and
    // the pixels around it (one of which lies wholly within the tooth).
    const auto at = [] (float degrees)
    {
        const auto a = juce::degreesToRadians (degrees);
        return juce::Point<float> (15.0f + 10.0f * std::sin (a), 15.0f - 10.0f * std::cos (a));
    };
    const auto alphaAt = [] (const juce::Image& image, juce::Point<float> p)
    { return (int) image.getPixelAt ((int) p.x, (int) p.y).getAlpha(); };

    for (int tooth = 0; tooth < 8; ++tooth)
    {
        SCOPED_TRACE ("tooth " + juce::String (tooth));
        const auto upright = at (45.0f * (float) tooth);
        const auto turned = at (45.0f * (float) tooth + 22.5f);
        EXPECT_EQ (klavortest::maxAlpha (normal, klavortest::around (upright)), 255);
        EXPECT_EQ (alphaAt (normal, turned), 0);
        EXPECT_EQ (klavortest::maxAlpha (over, klavortest::around (turned)), 255);
        EXPECT_EQ (alphaAt (over, upright), 0);
        EXPECT_NEAR (klavortest::maxAlpha (down, klavortest::around (upright)), 102, 1);
    }

    for (const auto* image : { &normal, &over, &down })
    {
        EXPECT_EQ (image->getPixelAt (15, 15).getAlpha(), 0);
        EXPECT_GT (image->getPixelAt (15, 9).getAlpha(), 0);
    }

    // The icon's area is the whole 30 x 30 box, not the gear's outline.
    EXPECT_EQ (gear.getNormalImage()->getDrawableBounds(), juce::Rectangle<float> (0.0f, 0.0f, 30.0f, 30.0f));
}

// Documents that do not parse leave the button without icons (drawing
// nothing), never with a broken one.
TEST_F (IconButtons, UnreadableDocumentsDrawNothing)
{
    const juce::String square = R"(<svg width="10" height="10"><rect width="10" height="10"/></svg>)";
    const Varnek::Button::IconSet good{ square, square, square };

    for (const auto* broken : { "", R"(<svg width="10" height="10"><path d="M0,0L10,10L0,10Z"/>)", "not a document",
                                "<html><body/></html>" })
    {
        SCOPED_TRACE (broken);
        juce::DrawableButton button ({}, juce::DrawableButton::ImageFitted);
        Varnek::Button::setIconImages (button, { broken, good.over, good.down }, good);
        EXPECT_EQ (button.getNormalImage(), nullptr);
        EXPECT_FALSE (klavortest::anyPixelDrawn (drawButton (button)));
        button.setState (juce::Button::buttonOver);
        EXPECT_FALSE (klavortest::anyPixelDrawn (drawButton (button)));

        // A broken over icon alone: the normal one stands in for it.
        juce::DrawableButton partly ({}, juce::DrawableButton::ImageFitted);
        Varnek::Button::setIconImages (partly, { good.normal, broken, good.down }, good);
        partly.setState (juce::Button::buttonOver);
        EXPECT_TRUE (klavortest::anyPixelDrawn (drawButton (partly)));
    }
}
} // namespace
