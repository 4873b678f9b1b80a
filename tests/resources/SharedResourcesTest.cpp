/*
 * Pins the values, tables, drawings and fonts that the plugin's other code shares, so that a
 * changed constant or a rebuilt data table shows up as a failed test. Plain values are compared
 * with literals written here. Meter shapes are checked by sampling points, and the shared
 * typefaces by comparing them with typefaces the platform loads from the same font files. The
 * EmbeddedTypefaceTest cases go further: two build their own typefaces from glyph tables, sound or
 * damaged, and the last deletes JUCE's shutdown objects for the whole process.
 */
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
    // The top byte is the alpha: popupHighlight's 0x1a is 26 of 255, about a tenth, over the same
    // grey as foregroundGrey, while the others are opaque.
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
    // Asserted, not just expected, because the loop below indexes up to 10. Entry 0 stands apart
    // from the ten bars, which are numbered from 1.
    ASSERT_EQ (meterSegmentColours.size(), 11);
    EXPECT_EQ (meterSegmentColours[0], foregroundGrey);
    for (int i = 1; i <= 10; ++i)
    {
        // Bars 1 to 6 are green, 7 to 9 yellow and 10 red.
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

    // Indexed by bar number, so slot 0 stays unused.
    int barHits[11] = {};
    // The grid starts and ends about one unit outside the outline, so points that must be empty
    // are tested too. The odd offsets, .013 and .017, keep the samples off round coordinates,
    // where a point on an edge could count either way.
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
            // These two stop the test at the first bad point; the grid has over 90,000 points, and
            // a wrong shape would otherwise report thousands of failures.
            ASSERT_LE (inside, 1) << "bars overlap at " << x << ", " << y;
            ASSERT_EQ (meterSegmentPaths[0].contains (x, y), inside == 1) << "at " << x << ", " << y;
        }
    }

    // Bars left to right, each about 3.78 x 16 units (area 60 = 6000 samples).
    for (int bar = 1; bar <= 10; ++bar)
    {
        // At 100 samples to a square unit, 3.78 x 16 gives 6048. Counts from 5920 to 6160 pass,
        // which leaves room for edges falling between samples.
        EXPECT_NEAR (barHits[bar], 6040, 120) << "bar " << bar;
        if (bar > 1)
        {
            // Compares left edges of bounding boxes. Nine steps of 4.72 make 42.48, so in an
            // outline 50 wide the last bar's box is about 7.5 wide, twice the 3.78 above.
            // Neighbouring boxes therefore overlap though the bars do not, and a comparison of
            // boxes could not replace the point test.
            EXPECT_NEAR (meterSegmentPaths[bar].getBounds().getX() - meterSegmentPaths[bar - 1].getBounds().getX(),
                         4.72f, 0.02f);
        }
    }
}

TEST (SharedResources, LabelListsAndTables)
{
    // With the list empty, 0 and 7 are both past its end: reading there must yield an empty entry.
    EXPECT_TRUE (sliderLabelSets.isEmpty());
    EXPECT_TRUE (sliderLabelSets[0].isEmpty());
    EXPECT_TRUE (sliderLabelSets[7].isEmpty());

    EXPECT_EQ (panPositionNames, juce::StringArray ({ "L", "R", "CENTER" }));

    ASSERT_EQ (uiSizeTable.entries.size(), 5);
    const char* longNames[] = { "ENORMOUS", "LARGE", "MEDIUM", "SMALL", "MINI" };
    const char* shortNames[] = { "XL", "L", "M", "S", "XS" };
    for (int i = 0; i < 5; ++i)
    {
        // Row and index must stay in step: row 3 is { SMALL, S }, and index 3 gives the long name,
        // SMALL.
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

    // The shared typefaces carry the names the platform reads from the font
    // files, and draw the glyphs it makes of them: the same advances and
    // outlines, and the missing glyph for a character the font lacks.
    const std::tuple<const juce::Typeface::Ptr*, const char*, int, const char*> cases[] = {
        { &openSansRegular, openSansRegularTtf, openSansRegularTtfSize, "Regular" },
        { nullptr, openSansMediumTtf, openSansMediumTtfSize, "Medium" },
        { &openSansSemiBold, openSansSemiBoldTtf, openSansSemiBoldTtfSize, "SemiBold" },
        { &openSansBold, openSansBoldTtf, openSansBoldTtfSize, "Bold" },
    };
    // The loop adds 0x250 - 0x20 = 560 characters, from the space up to U+024F.
    juce::String sample;
    for (juce::juce_wchar c = 0x20; c < 0x250; ++c)
        sample += juce::String::charToString (c);
    sample +=
        juce::String (juce::CharPointer_UTF8 ("\xce\xa9\xd0\x96\xe2\x80\x94\xe2\x82\xac\xee\x80\x80\xf0\x9f\x8e\xb8"));

    for (auto [shared, data, size, style] : cases)
    {
        SCOPED_TRACE (style);
        const auto platform = resourceLoaders.typeface (data, (size_t) size);
        ASSERT_NE (platform, nullptr);
        EXPECT_EQ (platform->getName(), "Open Sans");
        EXPECT_EQ (platform->getStyle(), style);
        // Medium has no shared typeface to compare, so only the name and style read from its file
        // are checked.
        if (shared == nullptr)
            continue;

        // The cast to a reference throws if the shared typeface is of another class, so a platform
        // typeface put in its place cannot pass by being compared with its like.
        auto& embedded = dynamic_cast<EmbeddedTypeface&> (**shared);
        EXPECT_GT (embedded.getNumCharacters(), 900);
        EXPECT_EQ (embedded.getName(), platform->getName());
        EXPECT_EQ (embedded.getStyle(), platform->getStyle());
        EXPECT_FLOAT_EQ (embedded.getAscent(), platform->getAscent());
        EXPECT_FLOAT_EQ (embedded.getDescent(), platform->getDescent());
        EXPECT_FLOAT_EQ (embedded.getHeightToPointsFactor(), platform->getHeightToPointsFactor());
        EXPECT_FLOAT_EQ (embedded.getStringWidth (sample), platform->getStringWidth (sample));

        juce::Array<int> ours, theirs;
        juce::Array<float> ourOffsets, theirOffsets;
        embedded.getGlyphPositions (sample, ours, ourOffsets);
        platform->getGlyphPositions (sample, theirs, theirOffsets);
        // Only the number of glyphs and their offsets are compared, not the glyph numbers: the
        // embedded typeface takes character codes as glyph numbers, the platform has its own
        // numbering.
        ASSERT_EQ (ours.size(), theirs.size());
        ASSERT_EQ (ourOffsets, theirOffsets);

        // Counted, so that a bad table gives one failure with a total instead of one for each
        // character.
        int differentOutlines = 0;
        for (int i = 0; i < ours.size(); ++i)
        {
            juce::Path a, b;
            EXPECT_TRUE (embedded.getOutlineForGlyph (ours[i], a));
            platform->getOutlineForGlyph (theirs[i], b);
            // Comparing the written bytes demands the same segments in the same order, which is
            // stricter than comparing bounds.
            juce::MemoryOutputStream aBytes, bBytes;
            a.writePathToStream (aBytes);
            b.writePathToStream (bBytes);
            differentOutlines += aBytes.getMemoryBlock() != bBytes.getMemoryBlock() ? 1 : 0;
        }
        EXPECT_EQ (differentOutlines, 0);
    }

    // The weights draw differently: wider strokes take more room.
    const auto width = [] (const juce::Typeface::Ptr& t)
    { return juce::Font (t).withHeight (20.0f).getStringWidthFloat ("KLAVOR DROVIA"); };
    EXPECT_LT (width (openSansRegular), width (openSansSemiBold));
    EXPECT_LT (width (openSansSemiBold), width (openSansBold));
}

TEST (SharedResources, ResourceLoaders)
{
    // The size is in bytes, not characters: two plain letters and two of two bytes each make 6,
    // and the rest of the array must be left out.
    const char bytes[] = "Gr\xc3\xbc\xc3\x9f dich";
    EXPECT_EQ (resourceLoaders.text (bytes, 6), juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f")));

    // Decoded once per process: a second load shares the pixels.
    const auto first = resourceLoaders.image (aboutAnimationPng, aboutAnimationPngSize);
    const auto second = resourceLoaders.image (aboutAnimationPng, aboutAnimationPngSize);
    ASSERT_TRUE (first.isValid());
    // Compares the addresses of the pixel data: a second decoding would hold equal pixels
    // elsewhere and fail.
    EXPECT_EQ (first.getPixelData(), second.getPixelData());
    // Integer division: any height from 8880 to 9119 gives 37.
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
        // The index in a failure message counts the knobs first, then the switches.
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
// Outlines are decoded when first asked for, from whichever thread asks.
TEST (EmbeddedTypefaceTest, FirstUseFromSeveralThreadsGivesTheSameOutlines)
{
    // A new typeface, not the shared one, whose outlines an earlier test may already have decoded.
    const juce::Typeface::Ptr typeface (
        new EmbeddedTypeface ("Open Sans", "Bold", openSansBoldGlyphs, (size_t) openSansBoldGlyphsSize));
    const juce::String text ("Distortion Klavor Drovia 0123456789");

    std::array<juce::MemoryBlock, 4> seen{};
    std::vector<std::thread> threads;
    // Each thread writes only its own slot of the fixed-size array, so the results need no lock.
    // The index is captured by value because the loop goes on changing it.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back (
            [&typeface, &seen, &text, i]
            {
                juce::MemoryOutputStream out;
                for (auto t = text.getCharPointer(); !t.isEmpty();)
                {
                    juce::Path path;
                    typeface->getOutlineForGlyph ((int) t.getAndAdvance(), path);
                    path.writePathToStream (out);
                }
                seen[i] = out.getMemoryBlock();
            });
    // The slots may be read only after the joins.
    for (auto& t : threads)
        t.join();

    // Without this, four empty results would count as equal.
    EXPECT_GT (seen[0].getSize(), 1000u);
    for (const auto& outlines : seen)
        EXPECT_EQ (outlines, seen[0]);
}

// A damaged table draws nothing and measures nothing, and never reads outside it.
TEST (EmbeddedTypefaceTest, DamagedTablesDrawNothing)
{
    // The edits below rely on the layout: 16-byte character records from byte 32, the character
    // first and its outline's offset 8 bytes in, hence byte 40. Copying byte 48 onwards to byte 32
    // gives the first record the second's character, so the two no longer ascend.
    const juce::MemoryBlock whole (openSansBoldGlyphs, (size_t) openSansBoldGlyphsSize);
    juce::MemoryBlock badVersion (whole), badOffset (whole), unsorted (whole);
    static_cast<char*> (badVersion.getData())[4] = 7;
    // The first character's outline said to lie past the end.
    badOffset.copyFrom ("\xff\xff\xff\x7f", 16 + 16 + 8, 4);
    // The first two characters swapped.
    unsorted.copyFrom (static_cast<const char*> (whole.getData()) + 48, 32, 4);

    // 200 bytes leave (200 - 32) / 16 = 10.5 records, so the cut falls inside one; 10 bytes end
    // before the first record.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "cut in the records", juce::MemoryBlock (whole.getData(), 200) },
        { "cut in the header", juce::MemoryBlock (whole.getData(), 10) },
        { "another version", badVersion },
        { "an outline outside", badOffset },
        { "characters out of order", unsorted },
        { "empty", juce::MemoryBlock() },
    };
    for (const auto& [name, bytes] : cases)
    {
        EmbeddedTypeface typeface ("Open Sans", "Bold", bytes.getData(), bytes.getSize());
        // One bad record must empty the whole table, not just lose its own character.
        EXPECT_EQ (typeface.getNumCharacters(), 0) << name;
        EXPECT_EQ (typeface.getStringWidth ("LEVEL"), 0.0f) << name;
        juce::Path path;
        EXPECT_FALSE (typeface.getOutlineForGlyph ('L', path)) << name;
        EXPECT_EQ (typeface.getEdgeTableForGlyph ('L', juce::AffineTransform::scale (14.0f), 14.0f), nullptr) << name;
    }
}

// Nothing of JUCE's lies behind the shared typefaces: they measure and draw
// the same after JUCE's shutdown objects are gone.
TEST (EmbeddedTypefaceTest, UnaffectedByJuceShutdown)
{
    // Builds a new Font on each call, so the second measurement does not lean on one made before
    // the shutdown.
    const auto width = [] { return juce::Font (openSansSemiBold).withHeight (14.0f).getStringWidthFloat ("DRY/WET"); };
    const float before = width();
    juce::Path outline;
    ASSERT_TRUE (openSansSemiBold->getOutlineForGlyph ('W', outline));

    // Affects the whole process, not just this test: whatever runs later starts without these
    // objects.
    juce::DeletedAtShutdown::deleteAll();

    EXPECT_FLOAT_EQ (width(), before);
    juce::Path again;
    ASSERT_TRUE (openSansSemiBold->getOutlineForGlyph ('W', again));
    EXPECT_EQ (again.getBounds(), outline.getBounds());
}
} // namespace
