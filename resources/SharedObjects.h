#pragma once

#include "resources/SharedResources.h"

// The objects behind the shared names of SharedResources.h and About.h, built
// together so that the library holds one copy and the load cost can be
// measured by building another. Members are built in declaration order; each
// depends only on those before it. Not for readers: use the shared names.

struct SharedUiObjects
{
    SharedUiObjects();

    juce::String developedByText{ "Developed by :" };
    juce::StringArray developerNames;

    juce::String digitCharacters{ "01234567890" };
    juce::String numberEntryCharacters{ digitCharacters + "-." };

    juce::Identifier valueKey{ "value" };
    juce::Identifier idKey{ "id" };
    juce::String scaleKey{ "SCALE" };
    juce::String miscellaneousKey{ "MISCELLANEOUS" };
    juce::String viewKey{ "VIEW" };
    juce::String topKey{ "TOP" };

    juce::Colour foregroundGrey{ 0xffa5a4a4 };
    juce::Colour meterGreen{ 0xff6fbe44 };
    juce::Colour meterYellow{ 0xfffed402 };
    juce::Colour meterRed{ 0xffc72026 };
    juce::Colour panRightColour{ 0xffeb364b };
    juce::Colour panLeftColour{ 0xff61d0ff };
    juce::Colour accentOrange{ 0xffed562b };
    juce::Colour panelBackground{ juce::Colours::black };
    juce::Colour popupBackground{ juce::Colours::black.brighter (0.1f) };
    juce::Colour popupHighlight{ foregroundGrey.withAlpha (0.1f) };
    juce::Colour secondaryBackground{ juce::Colours::black };
    juce::Array<juce::Colour> meterSegmentColours;

    juce::Typeface::Ptr openSansRegular;
    juce::Typeface::Ptr openSansSemiBold;
    juce::Typeface::Ptr openSansBold;

    ChoiceTable oversamplingChoices;
    ChoiceTable fxQualityChoices;
    UiSizeTable uiSizeTable;

    juce::Array<juce::StringArray> sliderLabelSets;
    juce::StringArray panPositionNames{ "L", "R", "CENTER" };
    juce::Array<juce::Path> meterSegmentPaths;
};

struct AboutObjects
{
    // The copyright notice carries the year the objects were built in.
    explicit AboutObjects (int year);

    juce::String productId{ "KlavorDrovia" };
    juce::String makerName{ "Varnek" };
    juce::String versionString{ "1.0.0" };
    juce::File userMakerFolder;
    juce::File sharedMakerFolder;
    juce::File userManualsFolder;
    juce::File presetsFolder;
    juce::String makerWebAddress;
    juce::String companyName;
    juce::String copyrightNotice;
    juce::String trademarkNotice;
    juce::String fftLibraryCredit;
    juce::StringArray pluginFormatCredits;
    juce::String versionLabel{ "Version :" };
};
