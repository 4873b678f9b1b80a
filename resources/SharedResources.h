#pragma once

#include "resources/EmbeddedImages.h"

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <unordered_map>

// The user interface's shared constants: typefaces, colours, meter shapes,
// value-entry character sets, state keys and label lists. Each exists once in
// the library, is built while the library loads and is never changed, so any
// thread may read it. Code that runs while the library is still loading (other
// static initialisers) must not read the objects declared with a reference.

// Labels of a choice control by index.
struct ChoiceTable
{
    std::unordered_map<int, juce::String> namesByIndex;
    juce::StringArray choices;
    juce::String label;
};

// The editor sizes as (long name, short name) pairs, largest first.
struct UiSizeTable
{
    UiSizeTable();

    std::unordered_map<int, juce::String> namesByIndex;
    juce::Array<juce::StringArray> entries;
};

struct PixelSize
{
    int width;
    int height;
};

// Decoders for embedded resources: text from UTF-8 bytes, an image decoded
// once per process (keyed by the data pointer, EmbeddedImages.h), and the
// platform's typeface from font bytes (which scans the system's fonts first;
// the editor draws from the glyph tables instead).
struct ResourceLoaders
{
    juce::String (*text) (const char* utf8, int numBytes);
    juce::Image (*image) (const void* data, int numBytes);
    juce::Typeface::Ptr (*typeface) (const void* data, size_t numBytes);
};

inline constexpr ResourceLoaders resourceLoaders{ &juce::String::fromUTF8, &loadEmbeddedImage,
                                                  static_cast<juce::Typeface::Ptr (*) (const void*, size_t)> (
                                                      &juce::Typeface::createSystemTypefaceFor) };

// Unscaled size of the About page; the page multiplies it by the UI scale.
inline constexpr PixelSize aboutBoxSize{ 460, 350 };

inline constexpr float goldenRatio = 1.618034f;

extern const juce::String& developedByText;
extern const juce::StringArray& developerNames;

extern const juce::String& digitCharacters;
extern const juce::String& numberEntryCharacters;

extern const juce::Identifier& valueKey;
extern const juce::Identifier& idKey;
extern const juce::String& scaleKey;
extern const juce::String& miscellaneousKey;
extern const juce::String& viewKey;
extern const juce::String& topKey;

extern const juce::Colour& foregroundGrey;
extern const juce::Colour& meterGreen;
extern const juce::Colour& meterYellow;
extern const juce::Colour& meterRed;
extern const juce::Colour& panRightColour;
extern const juce::Colour& panLeftColour;
extern const juce::Colour& accentOrange;
extern const juce::Colour& panelBackground;
extern const juce::Colour& popupBackground;
extern const juce::Colour& popupHighlight;
extern const juce::Colour& secondaryBackground;

// Index 0 is the colour of an unlit bar, 1 to 10 the lit bars left to right.
extern const juce::Array<juce::Colour>& meterSegmentColours;

// Open Sans 3.000 from the embedded glyph tables (EmbeddedTypeface).
extern const juce::Typeface::Ptr& openSansRegular;
extern const juce::Typeface::Ptr& openSansSemiBold;
extern const juce::Typeface::Ptr& openSansBold;

extern const ChoiceTable& oversamplingChoices;
extern const ChoiceTable& fxQualityChoices;
extern const UiSizeTable& uiSizeTable;

// By slider type; empty, so every lookup gives an empty list.
extern const juce::Array<juce::StringArray>& sliderLabelSets;
extern const juce::StringArray& panPositionNames;

// Index 0 is the outline of all ten meter bars, 1 to 10 the bars left to right,
// in a 58 x 30 box (x 4 to 54, y 7 to 23).
extern const juce::Array<juce::Path>& meterSegmentPaths;
