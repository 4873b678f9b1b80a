#include "resources/SharedResources.h"
#include "resources/BinaryResources.h"
#include "resources/EmbeddedTypeface.h"
#include "resources/ProductSettings.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
TEST (SharedResources, ValueEntryCharacterSets)
{
    // Eleven characters: the digits, then a second zero.
    EXPECT_EQ (digitCharacters, "01234567890");
    EXPECT_EQ (numberEntryCharacters, "01234567890-.");
}

TEST (SharedResources, ColoursReadersRelyOn)
{
    const std::pair<const juce::Colour*, juce::uint32> cases[] = {
        { &foregroundGrey, 0xffa5a4a4 },  { &accentOrange, 0xffed562b },    { &meterGreen, 0xff6fbe44 },
        { &meterYellow, 0xfffed402 },     { &meterRed, 0xffc72026 },        { &panRightColour, 0xffeb364b },
        { &panLeftColour, 0xff61d0ff },   { &panelBackground, 0xff000000 }, { &secondaryBackground, 0xff000000 },
        { &popupBackground, 0xff171717 }, { &popupHighlight, 0x1aa5a4a4 },
    };
    for (auto [colour, argb] : cases)
        EXPECT_EQ (colour->getARGB(), argb) << juce::String::toHexString ((int) argb);
}

TEST (SharedResources, MeterColoursRunGreyThenGreenYellowRed)
{
    ASSERT_EQ (meterSegmentColours.size(), 11);
    EXPECT_EQ (meterSegmentColours[0], foregroundGrey);
    for (int i = 1; i <= 10; ++i)
    {
        const auto expected = i <= 6 ? meterGreen : (i <= 9 ? meterYellow : meterRed);
        EXPECT_EQ (meterSegmentColours[i], expected) << "bar " << i;
    }
}

// The outline must light exactly the ten bars: a point is inside it when it is
// inside one bar, and no two bars overlap.
TEST (SharedResources, MeterOutlineCoversExactlyTheTenBars)
{
    ASSERT_EQ (meterSegmentPaths.size(), 11);
    const auto outline = meterSegmentPaths[0].getBounds();
    EXPECT_NEAR (outline.getX(), 4.0f, 1e-4f);
    EXPECT_NEAR (outline.getRight(), 54.0f, 1e-4f);
    EXPECT_NEAR (outline.getY(), 7.0f, 1e-4f);
    EXPECT_NEAR (outline.getBottom(), 23.0f, 1e-4f);

    int barHits[11] = {};
    for (float y = 6.013f; y < 24.0f; y += 0.1f)
    {
        for (float x = 3.017f; x < 55.0f; x += 0.1f)
        {
            int inside = 0;
            for (int bar = 1; bar <= 10; ++bar)
            {
                if (meterSegmentPaths[bar].contains (x, y))
                {
                    ++inside;
                    ++barHits[bar];
                }
            }
            ASSERT_LE (inside, 1) << "bars overlap at " << x << ", " << y;
            ASSERT_EQ (meterSegmentPaths[0].contains (x, y), inside == 1) << "at " << x << ", " << y;
        }
    }

    // Bars left to right, each about 3.78 x 16 units (area 60 = 6000 samples).
    for (int bar = 1; bar <= 10; ++bar)
    {
        EXPECT_NEAR (barHits[bar], 6040, 120) << "bar " << bar;
        if (bar > 1)
        {
            EXPECT_NEAR (meterSegmentPaths[bar].getBounds().getX() - meterSegmentPaths[bar - 1].getBounds().getX(),
                         4.72f, 0.02f);
        }
    }
}

TEST (SharedResources, LabelListsAndTables)
{
    EXPECT_TRUE (sliderLabelSets.isEmpty());
    EXPECT_TRUE (sliderLabelSets[0].isEmpty());
    EXPECT_TRUE (sliderLabelSets[7].isEmpty());

    EXPECT_EQ (panPositionNames, juce::StringArray ({ "L", "R", "CENTER" }));

    ASSERT_EQ (uiSizeTable.entries.size(), 5);
    const char* longNames[] = { "ENORMOUS", "LARGE", "MEDIUM", "SMALL", "MINI" };
    const char* shortNames[] = { "XL", "L", "M", "S", "XS" };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (uiSizeTable.entries[i], juce::StringArray ({ longNames[i], shortNames[i] }));
        EXPECT_EQ (uiSizeTable.namesByIndex.at (i), longNames[i]);
    }

    EXPECT_EQ (oversamplingChoices.label, "OVERSAMPLING");
    EXPECT_EQ (oversamplingChoices.choices, juce::StringArray ({ "OFF", "2x", "4x", "8x" }));
    EXPECT_EQ (oversamplingChoices.namesByIndex.at (3), "8x");
    EXPECT_EQ (fxQualityChoices.choices[0], "1x");
}

TEST (SharedResources, StateKeys)
{
    EXPECT_EQ (valueKey.toString(), "value");
    EXPECT_EQ (idKey.toString(), "id");
    EXPECT_EQ (juce::StringArray (scaleKey, miscellaneousKey, viewKey, topKey),
               juce::StringArray ({ "SCALE", "MISCELLANEOUS", "VIEW", "TOP" }));
}

TEST (SharedResources, TypefacesFromTheEmbeddedFonts)
{
    // Byte counts of the published Open Sans 3.000 files.
    EXPECT_EQ (openSansRegularTtfSize, 129796);
    EXPECT_EQ (openSansMediumTtfSize, 129948);
    EXPECT_EQ (openSansSemiBoldTtfSize, 129716);
    EXPECT_EQ (openSansBoldTtfSize, 129784);

    // The shared typefaces carry the names the platform reads from their bytes.
    const std::tuple<const juce::Typeface::Ptr*, const char*, int, const char*> cases[] = {
        { &openSansRegular, openSansRegularTtf, openSansRegularTtfSize, "Regular" },
        { nullptr, openSansMediumTtf, openSansMediumTtfSize, "Medium" },
        { &openSansSemiBold, openSansSemiBoldTtf, openSansSemiBoldTtfSize, "SemiBold" },
        { &openSansBold, openSansBoldTtf, openSansBoldTtfSize, "Bold" },
    };
    for (auto [shared, data, size, style] : cases)
    {
        const auto platform = resourceLoaders.typeface (data, (size_t) size);
        ASSERT_NE (platform, nullptr) << style;
        EXPECT_EQ (platform->getName(), "Open Sans") << style;
        EXPECT_EQ (platform->getStyle(), style);
        if (shared != nullptr)
        {
            EXPECT_EQ ((*shared)->getName(), platform->getName());
            EXPECT_EQ ((*shared)->getStyle(), platform->getStyle());
            EXPECT_FLOAT_EQ ((*shared)->getAscent(), platform->getAscent()) << style;
            EXPECT_FLOAT_EQ ((*shared)->getStringWidth ("Klavor Drovia"), platform->getStringWidth ("Klavor Drovia"))
                << style;
        }
    }

    // The weights draw differently: wider strokes take more room.
    const auto width = [] (const juce::Typeface::Ptr& t)
    { return juce::Font (t).withHeight (20.0f).getStringWidthFloat ("KLAVOR DROVIA"); };
    EXPECT_LT (width (openSansRegular), width (openSansSemiBold));
    EXPECT_LT (width (openSansSemiBold), width (openSansBold));
}

TEST (SharedResources, ResourceLoaders)
{
    const char bytes[] = "Gr\xc3\xbc\xc3\x9f dich";
    EXPECT_EQ (resourceLoaders.text (bytes, 6), juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f")));

    // Decoded once per process: a second load shares the pixels.
    const auto first = resourceLoaders.image (aboutAnimationPng, aboutAnimationPngSize);
    const auto second = resourceLoaders.image (aboutAnimationPng, aboutAnimationPngSize);
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first.getPixelData(), second.getPixelData());
    EXPECT_EQ (first.getHeight() / 240, 37);

    EXPECT_EQ (aboutBoxSize.width, 460);
    EXPECT_EQ (aboutBoxSize.height, 350);
}

// The face's controls sit inside the design area without overlapping, and the
// film strips fill their rectangles without stretching the knobs.
TEST (ProductSettings, ControlRectanglesFitTheFace)
{
    EXPECT_EQ (presetExtension, "vdrnp");
    const juce::Rectangle<int> face (0, 0, designSize.width, designSize.height);
    juce::Array<juce::Rectangle<int>> controls;
    for (auto& r : knobBounds)
    {
        EXPECT_EQ (r.getWidth(), 170);
        EXPECT_EQ (r.getHeight(), 166);
        controls.add (r);
    }
    for (auto& r : switchBounds)
    {
        EXPECT_EQ (r.getWidth(), 144);
        EXPECT_EQ (r.getHeight(), 208);
        controls.add (r);
    }
    for (int i = 0; i < controls.size(); ++i)
    {
        EXPECT_TRUE (face.contains (controls[i])) << i;
        for (int j = i + 1; j < controls.size(); ++j)
            EXPECT_LE (controls[i].getIntersection (controls[j]).getWidth(), 1) << i << " overlaps " << j;
    }
    for (int i = 1; i < numKnobs; ++i)
        EXPECT_GT (knobBounds[i].getX(), knobBounds[i - 1].getX());
    EXPECT_GT (switchBounds[0].getX(), switchBounds[1].getX()) << "the on switch is on the right";
}
} // namespace

namespace
{
// The platform typeface is made once, whichever thread asks first. (Measuring
// text stays on one thread: JUCE's typefaces load glyphs without a lock.)
TEST (EmbeddedTypefaceTest, FirstUseFromSeveralThreadsMakesOnePlatformTypeface)
{
    const juce::Typeface::Ptr typeface (
        new EmbeddedTypeface ("Open Sans", "Bold", openSansBoldTtf, (size_t) openSansBoldTtfSize));
    auto& embedded = dynamic_cast<EmbeddedTypeface&> (*typeface);

    std::array<const juce::Typeface*, 4> seen{};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&embedded, &seen, i] { seen[i] = &embedded.getPlatformTypeface(); });
    for (auto& t : threads)
        t.join();

    for (auto* platform : seen)
        EXPECT_EQ (platform, seen[0]);
    EXPECT_EQ (seen[0]->getStyle(), "Bold");
    EXPECT_GT (embedded.getStringWidth ("LEVEL"), 0.0f);
}

// JUCE's shutdown takes the platform typeface with it (nothing of JUCE's is
// left for the library's unloading to free); a later use makes it again.
TEST (EmbeddedTypefaceTest, ReleasedAtJuceShutdownAndMadeAgain)
{
    const auto width = [] { return juce::Font (openSansSemiBold).withHeight (14.0f).getStringWidthFloat ("DRY/WET"); };
    const float before = width();
    auto& embedded = dynamic_cast<EmbeddedTypeface&> (*openSansSemiBold);
    const juce::Typeface::Ptr platform (&embedded.getPlatformTypeface());

    juce::DeletedAtShutdown::deleteAll();

    EXPECT_EQ (platform->getReferenceCount(), 1) << "the shared typeface still holds its platform typeface";
    EXPECT_FLOAT_EQ (width(), before);
    EXPECT_NE (&embedded.getPlatformTypeface(), platform.get());
}
} // namespace
