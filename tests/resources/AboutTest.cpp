#include "resources/About.h"
#include "resources/BuildSettings.h"
#include "resources/SharedResources.h"

#include <gtest/gtest.h>

namespace
{
TEST (About, IdentityStrings)
{
    EXPECT_EQ (productId, "KlavorDrovia");
    // The preset folder is the same whether or not spaces are stripped from the id.
    EXPECT_EQ (productId.removeCharacters (" "), productId);
    EXPECT_EQ (makerName, "Varnek");
    EXPECT_EQ (versionString, "1.0.0");
    EXPECT_EQ (versionLabel, "Version :");
}

TEST (About, FoldersOnLinux)
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    EXPECT_EQ (userMakerFolder, documents.getChildFile ("Varnek"));
    EXPECT_EQ (presetsFolder, documents.getChildFile ("Varnek").getChildFile ("Presets"));
    EXPECT_EQ (presetsFolder.getChildFile (productId).getFullPathName(),
               documents.getFullPathName() + "/Varnek/Presets/KlavorDrovia");

    EXPECT_EQ (sharedMakerFolder.getFullPathName(), "/opt/Varnek");
    EXPECT_EQ (userManualsFolder.getFullPathName(), "/opt/Varnek/User Manuals");
    EXPECT_EQ (userManualsFolder.getChildFile (productId + " Manual.pdf").getFullPathName(),
               "/opt/Varnek/User Manuals/KlavorDrovia Manual.pdf");
}

TEST (About, CreditsAndNotices)
{
    // Indexed like JUCE's wrapper types, undefined to AAX.
    const juce::StringArray credits{ "",
                                     "VST by Steinberg Media Technologies, GmbH.",
                                     "VST3 by Steinberg Media Technologies, GmbH.",
                                     "AU by Apple Computer, Inc.",
                                     "AUv3 by Apple Computer, Inc.",
                                     "RTAS by Avid Technology, Inc.",
                                     "AAX by Avid Technology, Inc." };
    EXPECT_EQ (pluginFormatCredits, credits);

    EXPECT_EQ (fftLibraryCredit, juce::String ("FFTReal by ") + BuildSettings::fftLibraryAuthor);
    EXPECT_GT (juce::String (BuildSettings::fftLibraryAuthor).length(), 0);

    // Built at load: the year the library was loaded in.
    const auto year = juce::Time::getCurrentTime().getYear();
    EXPECT_TRUE (copyrightNotice.contains (juce::String (year)) || copyrightNotice.contains (juce::String (year - 1)))
        << copyrightNotice;
    EXPECT_TRUE (copyrightNotice.contains (companyName));
    EXPECT_TRUE (trademarkNotice.contains (companyName));
    EXPECT_TRUE (trademarkNotice.contains ("Klavor Drovia"));
}

TEST (About, BuildSettingsAreUsable)
{
    EXPECT_TRUE (juce::URL (makerWebAddress).isWellFormed());
    EXPECT_TRUE (juce::URL (downloadPageAddress).isWellFormed());
    EXPECT_TRUE (companyName.isNotEmpty());

    const juce::String id (reverseDomainProductId);
    EXPECT_FALSE (id.containsAnyOf (" /\\"));
    EXPECT_GE (id.retainCharacters (".").length(), 2);

    ASSERT_EQ (developerNames.size(), 14);
    auto unique = developerNames;
    unique.removeDuplicates (false);
    EXPECT_EQ (unique.size(), 14);
    for (auto& name : developerNames)
        EXPECT_TRUE (name.trim().isNotEmpty());
    EXPECT_EQ (developedByText, "Developed by :");
}
} // namespace
