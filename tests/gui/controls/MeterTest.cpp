#include "gui/controls/Meter.h"
#include "resources/SharedResources.h"
#include "tests/gui/GuiChecks.h"
#include "tests/support/GuiTestEnvironment.h"

#include <limits>

namespace
{
using klavortest::GuiTest;
using klavortest::samePixel;

// The pixel inside bar 1 to 10 of a 58 x 30 meter: on the bar's centre line,
// halfway up, covered completely.
juce::Point<int> insideBar (int bar) { return { (int) (7.77f + 4.7178f * (float) (bar - 1)), 15 }; }

juce::Colour litColour (int bar)
{
    if (bar <= 6)
        return meterGreen;
    return bar <= 9 ? meterYellow : meterRed;
}

// The level is shown as lit bars from the left; anything else, even NaN or a
// level far outside 0 to 1, shows none or all of them.
TEST_F (GuiTest, MeterLightsBarsForTheLevel)
{
    struct Case
    {
        float level;
        int lit;
    };

    constexpr auto infinity = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { 0.0f, 0 },      { 0.099f, 0 },
        { 0.1f, 1 },      { 0.65f, 6 },
        { 0.7f, 7 },      { 0.95f, 9 },
        { 1.0f, 10 },     { 1.5f, 10 },
        { 3.0e9f, 10 },   { infinity, 10 },
        { -0.5f, 0 },     { -3.0e9f, 0 },
        { -infinity, 0 }, { std::numeric_limits<float>::quiet_NaN(), 0 },
    };

    Varnek::Meter meter;
    meter.setBounds (0, 0, 58, 30);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.level));
        meter.setLevel (c.level);
        EXPECT_EQ (meter.level_, c.lit);

        const auto image = klavortest::snapshot (meter);
        for (int bar = 1; bar <= Varnek::Meter::numBars; ++bar)
        {
            const auto p = insideBar (bar);
            const auto expected = bar <= c.lit ? litColour (bar) : foregroundGrey.withAlpha (0.08f);
            EXPECT_TRUE (samePixel (image.getPixelAt (p.x, p.y), expected)) << "bar " << bar;
        }

        // Above and below the bars nothing is drawn.
        EXPECT_EQ (klavortest::maxAlpha (image, { 0, 0, 58, 6 }), 0);
        EXPECT_EQ (klavortest::maxAlpha (image, { 0, 24, 58, 6 }), 0);
    }
}

// A larger meter scales the bars uniformly and centres them.
TEST_F (GuiTest, MeterScalesItsBarsToFit)
{
    Varnek::Meter meter;
    meter.setBounds (0, 0, 108, 46); // area 100 x 32 at (4, 7): twice the design size
    meter.setLevel (1.0f);
    const auto image = klavortest::snapshot (meter);

    for (int bar = 1; bar <= Varnek::Meter::numBars; ++bar)
    {
        const auto p = insideBar (bar);
        EXPECT_TRUE (samePixel (image.getPixelAt (2 * p.x - 4, 2 * p.y - 7), litColour (bar))) << "bar " << bar;
    }
}
} // namespace
