/*
 * Pins the product's texts, folder paths and build settings to what the rest of the program may
 * rely on. The global values exist from load on, so a changed environment cannot be tried on them.
 * A test that needs other folder roots sets the variables first and then builds an AboutObjects of
 * its own, whose members carry the same names.
 */
#include "resources/About.h"
#include "resources/BuildSettings.h"
#include "resources/SharedObjects.h"
#include "resources/SharedResources.h"
#include "tests/support/TemporaryFolders.h"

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

// The folders as the library's load found them: the roots the process had then.
TEST (About, FoldersAtLoad)
{
    // Built from the environment of this moment, so the comparison holds only while the variables
    // that decide the roots are as they were at load.
    const AboutObjects now{ 2024 };
    EXPECT_EQ (userMakerFolder, now.userMakerFolder);
    EXPECT_EQ (sharedMakerFolder, now.sharedMakerFolder);
    EXPECT_EQ (userManualsFolder, now.userManualsFolder);
    EXPECT_EQ (presetsFolder, now.presetsFolder);
}

// Without KLAVOR_FOLDERS (or with one that is no absolute path) the folders
// lie in the user's documents and JUCE's machine-wide folder, /opt on Linux;
// with it, below its folder, whatever HOME says.
TEST (About, FoldersOnLinux)
{
    const klavortest::TemporaryFolder home;
    // Moves the expected documents folder below a temporary one, so the result does not depend on
    // the account that runs the test.
    const klavortest::ScopedEnvironmentVariable homeVariable ("HOME", home.getFolder().getFullPathName());
    const klavortest::ScopedEnvironmentVariable documentsVariable ("XDG_DOCUMENTS_DIR", std::nullopt);

    // Unset, empty and relative: three values that must all lead to the same default folders.
    for (const auto& variable :
         { std::optional<juce::String>(), std::optional<juce::String> (""), std::optional<juce::String> ("folders") })
    {
        SCOPED_TRACE (variable ? "KLAVOR_FOLDERS=\"" + *variable + "\"" : "no KLAVOR_FOLDERS");
        const klavortest::ScopedEnvironmentVariable roots ("KLAVOR_FOLDERS", variable);
        const AboutObjects about{ 2024 };
        const auto documents = home.getFolder().getChildFile ("Documents");

        EXPECT_EQ (about.userMakerFolder, documents.getChildFile ("Varnek"));
        EXPECT_EQ (about.presetsFolder, documents.getChildFile ("Varnek").getChildFile ("Presets"));
        // Compared as text, which also fixes the order of the parts: maker, then Presets, then the
        // product id.
        EXPECT_EQ (about.presetsFolder.getChildFile (about.productId).getFullPathName(),
                   documents.getFullPathName() + "/Varnek/Presets/KlavorDrovia");

        EXPECT_EQ (about.sharedMakerFolder.getFullPathName(), "/opt/Varnek");
        EXPECT_EQ (about.userManualsFolder.getFullPathName(), "/opt/Varnek/User Manuals");
        EXPECT_EQ (about.userManualsFolder.getChildFile (about.productId + " Manual.pdf").getFullPathName(),
                   "/opt/Varnek/User Manuals/KlavorDrovia Manual.pdf");
    }

    const klavortest::TemporaryFolder root;
    // An absolute path now. HOME still points to the other temporary folder, so a path built from
    // it would show up as a mismatch below.
    const klavortest::ScopedEnvironmentVariable roots ("KLAVOR_FOLDERS", root.getFolder().getFullPathName());
    const AboutObjects about{ 2024 };
    // Drops the temporary folder's changing name; a folder outside the root would not come out as
    // the plain relative path expected.
    const auto below = [&root] (const juce::File& folder) { return folder.getRelativePathFrom (root.getFolder()); };

    EXPECT_EQ (below (about.userMakerFolder), "Documents/Varnek");
    EXPECT_EQ (below (about.presetsFolder), "Documents/Varnek/Presets");
    EXPECT_EQ (below (about.sharedMakerFolder), "Common Application Data/Varnek");
    EXPECT_EQ (below (about.userManualsFolder), "Common Application Data/Varnek/User Manuals");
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
    // Compares length and order too: a missing or swapped entry would credit the wrong format.
    EXPECT_EQ (pluginFormatCredits, credits);

    EXPECT_EQ (fftLibraryCredit, juce::String ("FFTReal by ") + BuildSettings::fftLibraryAuthor);
    // The line above would also hold with an empty author.
    EXPECT_GT (juce::String (BuildSettings::fftLibraryAuthor).length(), 0);

    // Built at load: the year the library was loaded in.
    const auto year = juce::Time::getCurrentTime().getYear();
    // The year may turn between load and test: loaded on 31 December 2024 and checked in January
    // 2025, the notice says 2024 and passes as year - 1.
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
    // Only the dots are kept, so the length counts them: two dots mean at least three parts.
    EXPECT_GE (id.retainCharacters (".").length(), 2);

    ASSERT_EQ (developerNames.size(), 14);
    auto unique = developerNames;
    // Works on a copy and minds case, so names that differ only in case count as two.
    unique.removeDuplicates (false);
    EXPECT_EQ (unique.size(), 14);
    for (auto& name : developerNames)
        EXPECT_TRUE (name.trim().isNotEmpty());
    EXPECT_EQ (developedByText, "Developed by :");
}
} // namespace
