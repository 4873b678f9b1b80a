/*
 * Paints four-state switches from a strip of four stacked, colour-coded frames and reads back
 * which frame appeared, then drives two of the switch classes with mouse events. codedStrip makes
 * the strip, putInto sets a button's enablement, toggle and mouse state, and drawnFrame turns a
 * snapshot into a frame number and an alpha. The table in SwitchStateToFrame runs this chain for
 * each class and state. The click tests use no strip and look at toggle state, click counts and
 * posted action messages instead.
 */
#include "gui/controls/FourStateButton.h"
#include "tests/gui/Driving.h"
#include "tests/support/GuiTestEnvironment.h"

#include <functional>
#include <memory>

namespace
{
using klavortest::GuiTest;
using klavortest::MessageLog;
using klavortest::modalCount;

constexpr int stripWidth = 6;
constexpr int frameHeight = 208;

// Frame k is one flat opaque colour that names k; rows below the fourth frame
// (when the height is no multiple of four) are white.
juce::Colour frameColour (int k)
{
    return juce::Colour ((juce::uint8) (40 * k + 20), (juce::uint8) 200, (juce::uint8) 90);
}

// The integer division sets the frame height, so 835 rows give frames of 208 and leave rows 832 to
// 834 in the white fill. A switch that drew one of those rows would show a colour no frame has.
juce::Image codedStrip (int height)
{
    juce::Image strip (juce::Image::ARGB, stripWidth, height, true);
    juce::Graphics g (strip);
    g.fillAll (juce::Colours::white);
    for (int k = 0; k < 4; ++k)
    {
        g.setColour (frameColour (k));
        g.fillRect (0, k * (height / 4), stripWidth, height / 4);
    }
    return strip;
}

struct Drawn
{
    int frame; // -1 when nothing was drawn
    int alpha;
};

// Identifies the frame by its red channel, which is 20, 60, 100 or 140 for frames 0 to 3. Only
// column 0 is read, which is enough because the strip's rows are uniform across.
Drawn drawnFrame (Varnek4StateButton& button)
{
    const auto image = button.createComponentSnapshot (button.getLocalBounds());

    // Every row must come from one frame.
    const auto first = image.getPixelAt (0, 0);
    for (int y = 1; y < image.getHeight(); ++y)
        EXPECT_EQ (image.getPixelAt (0, y), first) << "row " << y;

    if (first.getAlpha() == 0)
        return { -1, 0 };

    // A disabled button is drawn translucent, so the alpha is removed before comparing. Recovering
    // the colour from a translucent pixel loses a little to rounding; the tolerance of 2 absorbs
    // that and stays far below the 40 between frames.
    const auto opaque = first.withAlpha ((juce::uint8) 255);
    for (int k = 0; k < 4; ++k)
        if (std::abs (opaque.getRed() - frameColour (k).getRed()) <= 2)
            return { k, first.getAlpha() };

    ADD_FAILURE() << "not a frame colour: " << first.toDisplayString (true);
    // -2 matches no expected frame, not even the -1 for an empty picture, so the caller's own
    // check fails as well and names the case.
    return { -2, first.getAlpha() };
}

enum class Mouse
{
    away,
    over,
    down
};

struct State
{
    const char* name;
    bool on;
    Mouse mouse;
    bool enabled;
};

const State states[] = {
    { "off", false, Mouse::away, true },
    { "off, over", false, Mouse::over, true },
    { "off, down", false, Mouse::down, true },
    { "on", true, Mouse::away, true },
    { "on, over", true, Mouse::over, true },
    { "on, down", true, Mouse::down, true },
    { "off, disabled", false, Mouse::away, false },
    { "on, disabled", true, Mouse::away, false },
};

// The mouse state has to be set last: JUCE works a button's state out again from the real mouse
// when its enablement changes, which would overwrite a state set earlier.
void putInto (Varnek4StateButton& button, const State& state)
{
    button.setEnabled (state.enabled);
    button.setToggleState (state.on, juce::dontSendNotification);
    button.setState (state.mouse == Mouse::down   ? juce::Button::buttonDown
                     : state.mouse == Mouse::over ? juce::Button::buttonOver
                                                  : juce::Button::buttonNormal);
}

struct ClassCase
{
    const char* className;
    std::function<std::unique_ptr<Varnek4StateButton>()> make;
    bool toggling;
    // Sized by states, so an extra entry there without a number here still compiles and expects
    // frame 0.
    int frames[std::size (states)]; // in the order of states
};

std::unique_ptr<Varnek4StateButton> plain() { return std::make_unique<Varnek4StateButton> ("b"); }
std::unique_ptr<Varnek4StateButton> footSwitch() { return std::make_unique<Varnek4StateButton3PDT> ("b"); }
std::unique_ptr<Varnek4StateButton> learning() { return std::make_unique<Varnek4StateButton3PDTMidiLearn> ("b"); }
std::unique_ptr<Varnek4StateButton> ledOff() { return std::make_unique<Varnek4StateButton3PDTLed> ("b"); }
std::unique_ptr<Varnek4StateButton> ledOn()
{
    auto button = std::make_unique<Varnek4StateButton3PDTLed> ("b");
    button->setLed (true);
    return button;
}

// Read the rows as rules. A toggling 3PDT shows 2 when on plus 1 when down, so "on, down" is 3,
// and hovering changes nothing. An unlit LED switch falls back to frame 0 when on and not pressed,
// yet still shows 3 while pressed. Without toggling, the toggle state has no effect on the frame.
TEST_F (GuiTest, SwitchStateToFrame)
{
    //                                              off  over down  on  on-over on-down  disabled off, on
    const ClassCase cases[] = {
        { "4State", plain, true, { 0, 1, 1, 3, 2, 2, 0, 3 } },
        { "4State, not toggling", plain, false, { 0, 1, 2, 0, 1, 2, 0, 0 } },
        { "3PDT", footSwitch, true, { 0, 0, 1, 2, 2, 3, 0, 2 } },
        { "3PDT, not toggling", footSwitch, false, { 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "3PDTMidiLearn", learning, true, { 0, 0, 1, 2, 2, 3, 0, 2 } },
        { "3PDTLed, unlit", ledOff, true, { 0, 0, 1, 0, 0, 3, 0, 0 } },
        { "3PDTLed, lit", ledOn, true, { 0, 0, 1, 2, 2, 3, 0, 2 } },
        { "3PDTLed, not toggling", ledOn, false, { 0, 0, 2, 0, 0, 2, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        auto button = c.make();
        button->setClickingTogglesState (c.toggling);
        // The strip's frames are exactly as large as the button, so no scaling can blend two
        // frames at their border.
        button->setImage (codedStrip (4 * frameHeight));
        button->setSize (stripWidth, frameHeight);
        button->setVisible (true);

        // One button goes through the eight states in turn, so a frame or alpha left over from the
        // previous state would show up too.
        for (size_t i = 0; i < std::size (states); ++i)
        {
            putInto (*button, states[i]);
            const auto drawn = drawnFrame (*button);
            EXPECT_EQ (drawn.frame, c.frames[i]) << c.className << ", " << states[i].name;
            // Disabled buttons are drawn at 0.4 opacity: 0.4 * 255 = 102.
            EXPECT_NEAR (drawn.alpha, states[i].enabled ? 255 : 102, 1) << c.className << ", " << states[i].name;
        }
    }
}

// 832 rows give four frames of 208; 835 rows too, the last three never drawn.
TEST_F (GuiTest, SwitchFrameSizeFromTheStrip)
{
    for (const int height : { 832, 835 })
    {
        Varnek4StateButton3PDT button ("b");
        EXPECT_EQ (button.getFrameHeight(), 0);
        EXPECT_EQ (button.getFrameWidth(), 0);
        button.setSize (stripWidth, frameHeight);
        EXPECT_EQ (drawnFrame (button).frame, -1) << "nothing without an image";

        button.setImage (codedStrip (height));
        EXPECT_EQ (button.getFrameHeight(), frameHeight);
        EXPECT_EQ (button.getFrameWidth(), stripWidth);

        button.setToggleState (true, juce::dontSendNotification);
        button.setState (juce::Button::buttonDown);
        // Frame 3 is the one that exposes a wrong frame height, as its offset is three times that
        // height: 3 * 208 = 624, so it ends at row 831, just above the white rows of the taller
        // strip.
        EXPECT_EQ (drawnFrame (button).frame, 3) << height << " rows";
    }
}

TEST_F (GuiTest, LedSwitchShowsItsOnFrameOnlyWhileLit)
{
    Varnek4StateButton3PDTLed button ("b");
    button.setImage (codedStrip (4 * frameHeight));
    button.setSize (stripWidth, frameHeight);
    button.setToggleState (true, juce::dontSendNotification);

    // Not lit until setLed is called, so a switch that is on still shows its off frame.
    EXPECT_EQ (drawnFrame (button).frame, 0);
    button.setLed (true);
    EXPECT_EQ (drawnFrame (button).frame, 2);
    button.setLed (false);
    EXPECT_EQ (drawnFrame (button).frame, 0);
}

//==============================================================================
TEST_F (GuiTest, FootSwitchClickTogglesAndCallsOnce)
{
    // No setClickingTogglesState call here: the class has to toggle on a click by itself.
    Varnek4StateButton3PDT button ("onSwitch_");
    button.setSize (40, 60);
    button.setVisible (true);
    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };

    klavortest::mouse::click (button);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (clicks, 1);

    klavortest::mouse::click (button);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (clicks, 2);
}

TEST_F (GuiTest, MidiLearnSwitchRightClickOpensTheMenuOnRelease)
{
    Varnek4StateButton3PDTMidiLearn button ("boostSwitch_");
    button.setSize (40, 60);
    button.setVisible (true);
    MessageLog log;
    button.addActionListener (&log);
    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };

    const auto at = klavortest::mouse::centreOf (button);
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    button.mouseDown (klavortest::mouse::event (button, at, right, at));
    EXPECT_FALSE (button.isDown()) << "a right press does not press the switch";
    EXPECT_EQ (modalCount(), 0) << "the menu waits for the release";

    button.mouseUp (klavortest::mouse::event (button, at, right, at));
    // An open popup menu is a modal component, which is how its presence is detected.
    EXPECT_EQ (modalCount(), 1);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (clicks, 0);

    juce::PopupMenu::dismissAllActiveMenus();
    // Dismissal finishes on the message loop. The menu must be gone before the left click below,
    // because a JUCE button does not go down while another modal component blocks it.
    EXPECT_TRUE (klavortest::pumpUntil ([] { return modalCount() == 0; }));

    klavortest::mouse::click (button);
    EXPECT_TRUE (button.getToggleState()) << "a left click still toggles";
    EXPECT_EQ (clicks, 1);

    // Calls the menu's callback directly with its result codes: 2 posts midiClear, 1 posts
    // midiLearn, and 0, the result of a menu closed without a choice, posts nothing.
    Varnek4StateButton3PDTMidiLearn::midiLearnMenuCallback (2, &button);
    Varnek4StateButton3PDTMidiLearn::midiLearnMenuCallback (1, &button);
    Varnek4StateButton3PDTMidiLearn::midiLearnMenuCallback (0, &button);
    Varnek4StateButton3PDTMidiLearn::midiLearnMenuCallback (1, nullptr); // the switch is gone
    // Action messages are delivered asynchronously, so the log is complete only after this. It
    // must hold just the two messages, in the order of the calls, which also shows that the
    // dismissed menu sent none.
    ASSERT_TRUE (klavortest::deliverPendingMessages());
    EXPECT_EQ (log.messages,
               juce::StringArray ({ "Varnek4StateButton3PDTMidiLearn midiClear paramName:boostSwitch_",
                                    "Varnek4StateButton3PDTMidiLearn midiLearn paramName:boostSwitch_" }));
}
} // namespace
