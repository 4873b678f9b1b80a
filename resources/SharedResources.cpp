/*
 * Builds the data behind the shared user interface constants and gives the rest of the program
 * read access to it. The constructor of SharedUiObjects creates the typefaces, fills the two
 * choice tables and assembles the meter's colours and shapes from the constexpr bar data, which
 * needs no run-time initialisation. One instance lives in an unnamed namespace, and the references
 * at the end bind to its members, so other code reads the data without copying it or naming the
 * instance.
 */
#include "resources/SharedResources.h"

#include "resources/BinaryResources.h"
#include "resources/BuildSettings.h"
#include "resources/EmbeddedTypeface.h"
#include "resources/SharedObjects.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// The single bars of the level meter, left to right: parallelograms leaning right.
constexpr const char* meterBarPathData[10] = {
    "M7.77,23L4,23L7.77,7L11.55,7L7.77,23Z",        "M12.49,23L8.72,23L12.49,7L16.26,7L12.49,23Z",
    "M17.21,23L13.43,23L17.21,7L20.98,7L17.21,23Z", "M21.92,23L18.15,23L21.92,7L25.7,7L21.92,23Z",
    "M26.64,23L22.87,23L26.64,7L30.42,7L26.64,23Z", "M31.36,23L27.58,23L31.36,7L35.13,7L31.36,23Z",
    "M36.08,23L32.3,23L36.08,7L39.85,7L36.08,23Z",  "M40.79,23L37.02,23L40.79,7L44.57,7L40.79,23Z",
    "M45.51,23L41.74,23L45.51,7L49.28,7L45.51,23Z", "M50.23,23L46.45,23L50.23,7L54,7L50.23,23Z",
};

// The order in which the outline path joins the bars (1-based).
constexpr int meterOutlineOrder[10] = { 1, 9, 2, 4, 6, 8, 10, 3, 5, 7 };

// Stores the labels twice: as the ordered list and as a map keyed by list position. For the
// oversampling labels, key 0 gives "OFF" and key 2 gives "4x", so reordering the list changes what
// a given index means.
ChoiceTable makeChoiceTable (const juce::String& label, const juce::StringArray& choices)
{
    ChoiceTable table;
    table.label = label;
    table.choices = choices;
    for (int i = 0; i < choices.size(); ++i)
        table.namesByIndex[i] = choices[i];
    return table;
}
} // namespace

UiSizeTable::UiSizeTable()
{
    entries.add ({ "ENORMOUS", "XL" });
    entries.add ({ "LARGE", "L" });
    entries.add ({ "MEDIUM", "M" });
    entries.add ({ "SMALL", "S" });
    entries.add ({ "MINI", "XS" });

    // Maps each position to the long name, the first string of the pair: 0 gives "ENORMOUS" and 4
    // gives "MINI". The map is derived from entries, so this loop has to follow the last add.
    for (int i = 0; i < entries.size(); ++i)
        namesByIndex[i] = entries.getReference (i)[0];
}

// Members are initialised in the order the class declares them, whatever the order of this list.
// The body runs after that, so it can read the colour members.
SharedUiObjects::SharedUiObjects()
    : developerNames (BuildSettings::developerNames, BuildSettings::numDeveloperNames)
    , openSansRegular (
          new EmbeddedTypeface ("Open Sans", "Regular", openSansRegularGlyphs, (size_t) openSansRegularGlyphsSize))
    , openSansSemiBold (
          new EmbeddedTypeface ("Open Sans", "SemiBold", openSansSemiBoldGlyphs, (size_t) openSansSemiBoldGlyphsSize))
    , openSansBold (new EmbeddedTypeface ("Open Sans", "Bold", openSansBoldGlyphs, (size_t) openSansBoldGlyphsSize))
    , oversamplingChoices (makeChoiceTable ("OVERSAMPLING", { "OFF", "2x", "4x", "8x" }))
    , fxQualityChoices (makeChoiceTable ("FX QUALITY", { "1x", "2x", "4x", "8x" }))
{
    // Position is the meaning here: 0 is grey, 1 to 6 green, 7 to 9 yellow and 10 red, eleven
    // entries that line up with the eleven meterSegmentPaths.
    meterSegmentColours.add (foregroundGrey);
    for (int i = 1; i <= 6; ++i)
        meterSegmentColours.add (meterGreen);
    for (int i = 7; i <= 9; ++i)
        meterSegmentColours.add (meterYellow);
    meterSegmentColours.add (meterRed);

    // Each bar's data starts with an absolute M and ends with Z, so the joined text parses as ten
    // separate closed shapes. The order table counts from 1, hence the minus one: its second
    // entry, 9, picks meterBarPathData[8].
    juce::String outline;
    for (auto bar : meterOutlineOrder)
        outline << meterBarPathData[bar - 1];
    meterSegmentPaths.add (juce::Drawable::parseSVGPath (outline));
    for (auto* bar : meterBarPathData)
        meterSegmentPaths.add (juce::Drawable::parseSVGPath (bar));
}

namespace
{
const SharedUiObjects shared;
}

// The declared types must match the members' types: a const reference to a different but
// convertible type would bind to a converted temporary instead of the member.
const juce::String& developedByText = shared.developedByText;
const juce::StringArray& developerNames = shared.developerNames;
const juce::String& digitCharacters = shared.digitCharacters;
const juce::String& numberEntryCharacters = shared.numberEntryCharacters;
const juce::Identifier& valueKey = shared.valueKey;
const juce::Identifier& idKey = shared.idKey;
const juce::String& scaleKey = shared.scaleKey;
const juce::String& miscellaneousKey = shared.miscellaneousKey;
const juce::String& viewKey = shared.viewKey;
const juce::String& topKey = shared.topKey;
const juce::Colour& foregroundGrey = shared.foregroundGrey;
const juce::Colour& meterGreen = shared.meterGreen;
const juce::Colour& meterYellow = shared.meterYellow;
const juce::Colour& meterRed = shared.meterRed;
const juce::Colour& panRightColour = shared.panRightColour;
const juce::Colour& panLeftColour = shared.panLeftColour;
const juce::Colour& accentOrange = shared.accentOrange;
const juce::Colour& panelBackground = shared.panelBackground;
const juce::Colour& popupBackground = shared.popupBackground;
const juce::Colour& popupHighlight = shared.popupHighlight;
const juce::Colour& secondaryBackground = shared.secondaryBackground;
const juce::Array<juce::Colour>& meterSegmentColours = shared.meterSegmentColours;
const juce::Typeface::Ptr& openSansRegular = shared.openSansRegular;
const juce::Typeface::Ptr& openSansSemiBold = shared.openSansSemiBold;
const juce::Typeface::Ptr& openSansBold = shared.openSansBold;
const ChoiceTable& oversamplingChoices = shared.oversamplingChoices;
const ChoiceTable& fxQualityChoices = shared.fxQualityChoices;
const UiSizeTable& uiSizeTable = shared.uiSizeTable;
const juce::Array<juce::StringArray>& sliderLabelSets = shared.sliderLabelSets;
const juce::StringArray& panPositionNames = shared.panPositionNames;
const juce::Array<juce::Path>& meterSegmentPaths = shared.meterSegmentPaths;
