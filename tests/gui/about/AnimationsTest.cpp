#include "gui/about/Animations.h"
#include "gui/presets/Opener.h"
#include "tests/gui/PanelTestHelpers.h"
#include "tests/gui/PresetTestTools.h"
#include "tests/support/GuiTestEnvironment.h"

#include <cstdlib>

namespace
{
using klavortest::GuiTest;
using Varnek::Animation::ScrambledString;
using Varnek::Animation::ScrollingString;
using Varnek::Animation::Strip;

constexpr int frameSide = 2;

// A strip of frames 2 x 2 whose frame k is filled with a red level of its own,
// so a snapshot tells which frame is shown.
juce::Image numberedStrip (int frames)
{
    juce::Image image (juce::Image::ARGB, frameSide, frameSide * frames, true);
    juce::Graphics g (image);

    for (int k = 0; k < frames; ++k)
    {
        g.setColour (juce::Colour (static_cast<juce::uint8> (5 * (k + 1)), 0, 0));
        g.fillRect (0, k * frameSide, frameSide, frameSide);
    }

    return image;
}

// The frame on screen, or -1 when the strip draws nothing.
int shownFrame (Strip& strip)
{
    const auto pixel = strip.createComponentSnapshot (strip.getLocalBounds()).getPixelAt (0, 0);

    if (pixel.getAlpha() == 0)
        return -1;

    return pixel.getRed() / 5 - 1;
}

TEST_F (GuiTest, StripPlaysForwardHoldsTheLastFrameAndPlaysBack)
{
    // Ticks counted from construction; within a row the frame moves by step a tick.
    struct Segment
    {
        int firstTick;
        int lastTick;
        int firstFrame;
        int step;
    };

    const Segment cycle[] = {
        { 0, 0, 1, 0 },       // frame 0 is never shown
        { 1, 35, 2, 1 },      // 35 steps forward
        { 36, 250, 36, 0 },   // the last frame stays 216 ticks in all (from tick 35)
        { 251, 285, 35, -1 }, // 35 steps back, frame 1 for a single tick
        { 286, 320, 2, 1 },   // and forward again: the cycle is 285 ticks
    };

    Strip strip (numberedStrip (37), frameSide);
    strip.setSize (frameSide, frameSide);

    int tick = 0;

    for (const auto& segment : cycle)
        for (; tick <= segment.lastTick; ++tick)
        {
            if (tick > 0)
                strip.timerCallback();

            ASSERT_EQ (shownFrame (strip), segment.firstFrame + segment.step * (tick - segment.firstTick))
                << "tick " << tick;
        }
}

TEST_F (GuiTest, StripHoldLength)
{
    struct Case
    {
        int holdFactor;
        std::vector<int> framesAfterEachTick;
    };

    const Case cases[] = {
        { 0, { 2, 3, 4, 3, 2, 1, 2 } },
        { 1,
          []
          {
              std::vector<int> frames{ 2, 3 };
              frames.insert (frames.end(), 24, 4);
              frames.insert (frames.end(), { 3, 2, 1, 2 });
              return frames;
          }() },
    };

    for (const auto& c : cases)
    {
        Strip strip (numberedStrip (5), frameSide);
        strip.setSize (frameSide, frameSide);
        strip.setHoldLength (c.holdFactor);

        std::vector<int> shown;

        for (size_t i = 0; i < c.framesAfterEachTick.size(); ++i)
        {
            strip.timerCallback();
            shown.push_back (shownFrame (strip));
        }

        EXPECT_EQ (shown, c.framesAfterEachTick) << "hold factor " << c.holdFactor;
    }
}

TEST_F (GuiTest, StripWithoutUsableFramesDrawsNothing)
{
    struct Case
    {
        const char* what;
        juce::Image image;
        int frameHeight;
        int onlyFrame; // the one frame that may show, -1 for none
    };

    const Case cases[] = {
        { "frame height 0", numberedStrip (37), 0, -1 },
        { "negative frame height", numberedStrip (37), -2, -1 },
        { "frame taller than the image", numberedStrip (3), 3 * frameSide + 1, -1 },
        { "no image", juce::Image(), frameSide, -1 },
        // Its index runs past the strip while it plays "forward".
        { "a single frame", numberedStrip (1), frameSide, 0 },
    };

    for (const auto& c : cases)
    {
        Strip strip (c.image, c.frameHeight);
        strip.setSize (frameSide, frameSide);
        strip.setHoldLength (0);

        for (int tick = 0; tick < 20; ++tick)
        {
            strip.timerCallback();

            const auto frame = shownFrame (strip);
            EXPECT_TRUE (frame == -1 || frame == c.onlyFrame) << c.what << ", tick " << tick << ": frame " << frame;
        }
    }
}

TEST_F (GuiTest, ClickOnTheStripOpensItsAddress)
{
    struct Case
    {
        juce::String url;
        juce::StringArray expected;
    };

    const Case cases[] = {
        { "https://www.varnek.example/", { "https://www.varnek.example/" } },
        { "https://x.example/?a=$(touch pwned)", { "https://x.example/?a=$(touch pwned)" } },
        { {}, {} },
    };

    for (const auto& c : cases)
    {
        klavortest::RecordingOpener opener;
        const Varnek::ScopedOpener scope (opener);

        Strip strip (numberedStrip (37), frameSide);
        strip.setBounds (0, 0, 20, 20);
        strip.setUrl (c.url);
        klavortest::click (strip, { 5, 5 });

        EXPECT_EQ (opener.opened, c.expected) << opener.opened.joinIntoString (" ");
    }
}

TEST_F (GuiTest, StripTakesItsAddressAsCString)
{
    klavortest::RecordingOpener opener;
    const Varnek::ScopedOpener scope (opener);

    Strip strip (numberedStrip (37), frameSide);
    strip.setBounds (0, 0, 20, 20);
    strip.setUrl ("https://c.example/");
    klavortest::click (strip, { 5, 5 });

    EXPECT_EQ (opener.opened, juce::StringArray ("https://c.example/"));
}

// No program to open it: the user is told, and nothing else happens.
TEST_F (GuiTest, StripTellsWhenTheAddressCannotBeOpened)
{
    klavortest::RecordingOpener opener;
    opener.result = juce::Result::fail ("Could not open the web site");
    const Varnek::ScopedOpener scope (opener);

    Strip strip (numberedStrip (37), frameSide);
    strip.setBounds (0, 0, 20, 20);
    strip.setUrl ("https://c.example/");
    klavortest::click (strip, { 5, 5 });

    auto* alert = klavortest::findModalAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_TRUE (klavortest::answerAlert ("OK"));
}

TEST_F (GuiTest, TimerRatesOfTheAnimations)
{
    const juce::StringArray texts{ "AB", "CD" };
    Strip strip (numberedStrip (37), frameSide);
    ScrollingString scrolling (texts);
    ScrambledString scrambled (texts);

    EXPECT_EQ (strip.getTimerInterval(), 41);
    EXPECT_EQ (scrolling.getTimerInterval(), 83);
    EXPECT_EQ (scrambled.getTimerInterval(), 41);
}

//==============================================================================
TEST_F (GuiTest, ScrollingStringRestartsFromTheBottomOnceTheListHasLeft)
{
    struct Case
    {
        juce::StringArray lines;
        float scale;
        int height;
        std::vector<std::pair<int, int>> offsetAfterTick;
    };

    const Case cases[] = {
        // Three lines of 16 px: the tick that finds -48 moves the list to the bottom.
        { { "one", "two", "three" },
          1.0f,
          40,
          { { 0, 0 }, { 1, -1 }, { 48, -48 }, { 49, 40 }, { 50, 39 }, { 89, 0 } } },
        // 3 x 11.3232 = 33.97, rounded to 34 (rows drawn 11 px high do not count).
        { { "one", "two", "three" }, 0.7077f, 20, { { 34, -34 }, { 35, 20 }, { 36, 19 } } },
        // Nothing to roll: the offset still runs from the height down to 0.
        { {}, 1.0f, 10, { { 0, 0 }, { 1, 10 }, { 2, 9 }, { 11, 0 }, { 12, 10 } } },
    };

    for (const auto& c : cases)
    {
        ScrollingString scrolling (c.lines);
        scrolling.setSize (100, c.height);
        scrolling.setScale (c.scale);

        int tick = 0;

        for (const auto& [wantedTick, offset] : c.offsetAfterTick)
        {
            for (; tick < wantedTick; ++tick)
                scrolling.timerCallback();

            EXPECT_EQ (scrolling.getOffset(), offset) << c.lines.size() << " lines, tick " << tick;
        }
    }
}

// Top rows of the ink of each line drawn by a scrolling string.
std::vector<int> inkTops (ScrollingString& scrolling)
{
    const auto image = scrolling.createComponentSnapshot (scrolling.getLocalBounds());
    std::vector<int> tops;
    bool inInk = false;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        bool ink = false;

        for (int x = 0; x < image.getWidth() && !ink; ++x)
            ink = image.getPixelAt (x, y).getAlpha() > 128;

        if (ink && !inInk)
            tops.push_back (y);

        inInk = ink;
    }

    return tops;
}

TEST_F (GuiTest, ScrollingStringRowsAreTheTruncatedFontHeight)
{
    struct Case
    {
        float scale;
        int rowPitch;
    };

    const Case cases[] = { { 1.0f, 16 }, { 0.7077f, 11 }, { 2.0f, 32 } };

    // Lines of one tall glyph each, so every row inks at the same height within it.
    const juce::StringArray lines{ "H", "H", "H", "H" };

    for (const auto& c : cases)
    {
        ScrollingString scrolling (lines);
        scrolling.setSize (60, 200);
        scrolling.setFont (juce::Font (10.0f));
        scrolling.setScale (c.scale);

        const auto tops = inkTops (scrolling);
        ASSERT_EQ (tops.size(), 4u) << "scale " << c.scale;

        for (size_t i = 1; i < tops.size(); ++i)
            EXPECT_EQ (tops[i] - tops[i - 1], c.rowPitch) << "scale " << c.scale;

        // Drawn in white darkened by 0.1.
        const auto image = scrolling.createComponentSnapshot (scrolling.getLocalBounds());
        EXPECT_TRUE (
            klavortest::samePixel (klavortest::strongestPixel (image, image.getBounds()), juce::Colour (0xffe7e7e7)))
            << "scale " << c.scale;
    }
}

//==============================================================================
// A pattern where '?' stands for any capital letter.
::testing::AssertionResult matches (const std::string& shown, const std::string& pattern)
{
    if (shown.size() == pattern.size())
    {
        bool same = true;

        for (size_t i = 0; i < shown.size() && same; ++i)
            same = pattern[i] == '?' ? (shown[i] >= 'A' && shown[i] <= 'Z') : shown[i] == pattern[i];

        if (same)
            return ::testing::AssertionSuccess();
    }

    return ::testing::AssertionFailure() << "shown \"" << shown << "\", expected \"" << pattern << "\"";
}

TEST_F (GuiTest, ScrambledStringScramblesFromTheEndThenRevealsFromTheStart)
{
    struct Step
    {
        int tick; // the tick just run, counted from 0
        std::string shown;
        float alpha;
    };

    // The first change goes from the last text ("wxyz") to the first ("ABCD").
    const Step steps[] = {
        { 0, "wxy?", 1.0f },   { 1, "wx??", 0.906011f }, { 2, "w???", 0.711495f }, { 3, "w???", 1.0f },
        { 4, "A???", 1.0f },   { 5, "AB??", 1.0f },      { 6, "ABC?", 1.0f },      { 7, "ABCD", 1.0f },
        { 143, "ABCD", 1.0f }, { 144, "ABC?", 1.0f },    { 147, "A???", 1.0f },    { 151, "wxyz", 1.0f },
        { 288, "wxy?", 1.0f }, { 295, "ABCD", 1.0f },
    };

    const juce::StringArray texts{ "ABCD", "wxyz" };
    ScrambledString scrambled (texts);
    scrambled.setSize (100, 20);

    int tick = 0;

    for (const auto& step : steps)
    {
        for (; tick <= step.tick; ++tick)
            scrambled.timerCallback();

        EXPECT_TRUE (matches (scrambled.getShownBytes(), step.shown)) << "tick " << step.tick;
        EXPECT_NEAR (scrambled.getAlpha(), step.alpha, 1e-5f) << "tick " << step.tick;
    }
}

TEST_F (GuiTest, ScrambledStringDrawsTheSameLetterAtATickInEveryCycle)
{
    const juce::StringArray texts{ "abcdefgh", "stuvwxyz" };
    ScrambledString scrambled (texts);

    // Two cycles bring the same pair of texts back.
    std::vector<std::string> firstRound;

    for (int tick = 0; tick < 2 * 144; ++tick)
    {
        scrambled.timerCallback();
        firstRound.push_back (scrambled.getShownBytes());
    }

    for (int tick = 0; tick < 2 * 144; ++tick)
    {
        scrambled.timerCallback();
        ASSERT_EQ (scrambled.getShownBytes(), firstRound[static_cast<size_t> (tick)]) << "tick " << tick;
    }

    // And the letters are not all the same.
    const auto& scrambledText = firstRound[6];
    EXPECT_NE (scrambledText.find_first_not_of (scrambledText.back()), std::string::npos) << scrambledText;
}

// A host's random numbers must not change because an animation ran.
TEST_F (GuiTest, ScrambledStringLeavesTheProcessRandomGeneratorAlone)
{
    std::srand (4242);
    const auto expected = std::rand();

    const juce::StringArray texts{ "first text", "second text" };
    ScrambledString scrambled (texts);

    std::srand (4242);

    for (int tick = 0; tick < 300; ++tick)
        scrambled.timerCallback();

    EXPECT_EQ (std::rand(), expected);
}

TEST_F (GuiTest, ScrambledStringCopesWithShortTexts)
{
    struct Case
    {
        juce::StringArray texts;
        // What the shown text settles to in each of the first cycles.
        std::vector<std::string> settled;
    };

    const Case cases[] = {
        { { "", "AB" }, { "", "AB", "" } },     { { "X", "AB" }, { "X", "AB", "X" } },
        { { "AB", "X" }, { "AB", "X", "AB" } }, { { "AB", "" }, { "AB", "", "AB" } },
        { { "", "" }, { "", "", "" } },         { { "X" }, { "X", "X" } },
        { { "HELLO" }, { "HELLO", "HELLO" } },  { {}, { "", "" } },
    };

    for (const auto& c : cases)
    {
        ScrambledString scrambled (c.texts);
        scrambled.setSize (80, 20);

        for (const auto& settled : c.settled)
        {
            for (int tick = 0; tick < 144; ++tick)
                scrambled.timerCallback();

            EXPECT_EQ (juce::String::fromUTF8 (scrambled.getShownBytes().c_str()), juce::String (settled))
                << c.texts.joinIntoString ("|");

            // Painting what is shown reads nothing outside it.
            scrambled.createComponentSnapshot (scrambled.getLocalBounds());
        }
    }
}
} // namespace
