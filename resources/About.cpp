/*
 * Decides which folders the product works in and fills the shared identity names while the library
 * loads. One AboutObjects is built with the current year and asks getFolderRoot for its folders;
 * the shared names at the end are references to its members, so nothing is copied. The environment
 * variable is read again on every getFolderRoot call, so changing it later affects new calls but
 * not the folders stored here.
 */
#include "resources/About.h"

#include "resources/BuildSettings.h"
#include "resources/SharedObjects.h"

const char* const folderRootsVariable = "KLAVOR_FOLDERS";

juce::File getFolderRoot (FolderRoot root)
{
    const auto redirected = juce::SystemStats::getEnvironmentVariable (folderRootsVariable, {});

    // A relative path would depend on the current directory, so it is passed over like an empty
    // value and JUCE's locations apply. With /tmp/run the documents root becomes
    // /tmp/run/Documents.
    if (redirected.isNotEmpty() && juce::File::isAbsolutePath (redirected))
    {
        const juce::File base (redirected);

        switch (root)
        {
            case FolderRoot::userDocuments:
                return base.getChildFile ("Documents");
            case FolderRoot::userApplicationData:
                return base.getChildFile ("Application Data");
            case FolderRoot::commonApplicationData:
                return base.getChildFile ("Common Application Data");
        }
    }

    switch (root)
    {
        case FolderRoot::userDocuments:
            return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
        case FolderRoot::userApplicationData:
            return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
        case FolderRoot::commonApplicationData:
            // Leaves the switch for the return below, which gives every path through the function
            // a result.
            break;
    }

    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
}

// The initialisers rely on declaration order: userManualsFolder extends sharedMakerFolder, and the
// notices use companyName. In here makerName is the member, already built from its default, not
// the shared reference of the same name.
AboutObjects::AboutObjects (int year)
    : userMakerFolder (getFolderRoot (FolderRoot::userDocuments).getChildFile (makerName))
    , sharedMakerFolder (getFolderRoot (FolderRoot::commonApplicationData).getChildFile (makerName))
    , userManualsFolder (sharedMakerFolder.getChildFile ("User Manuals"))
    , presetsFolder (userMakerFolder.getChildFile ("Presets"))
    , makerWebAddress (BuildSettings::makerWebAddress)
    , companyName (BuildSettings::companyName)
    , copyrightNotice (juce::String (juce::CharPointer_UTF8 ("Copyright \xc2\xa9 ")) + juce::String (year) + " "
                       + companyName + ". All rights reserved.")
    , trademarkNotice ("Klavor Drovia is a trademark of " + companyName + ".")
    , fftLibraryCredit (juce::String ("FFTReal by ") + BuildSettings::fftLibraryAuthor)
    , pluginFormatCredits ({ "", "VST by Steinberg Media Technologies, GmbH.",
                             "VST3 by Steinberg Media Technologies, GmbH.", "AU by Apple Computer, Inc.",
                             "AUv3 by Apple Computer, Inc.", "RTAS by Avid Technology, Inc.",
                             "AAX by Avid Technology, Inc." })
{
}

namespace
{
const AboutObjects about{ juce::Time::getCurrentTime().getYear() };
}

const juce::String& productId = about.productId;
const juce::String& makerName = about.makerName;
const juce::String& versionString = about.versionString;
const juce::File& userMakerFolder = about.userMakerFolder;
const juce::File& sharedMakerFolder = about.sharedMakerFolder;
const juce::File& userManualsFolder = about.userManualsFolder;
const juce::File& presetsFolder = about.presetsFolder;
const juce::String& makerWebAddress = about.makerWebAddress;
const juce::String& companyName = about.companyName;
const juce::String& copyrightNotice = about.copyrightNotice;
const juce::String& trademarkNotice = about.trademarkNotice;
const juce::String& fftLibraryCredit = about.fftLibraryCredit;
const juce::StringArray& pluginFormatCredits = about.pluginFormatCredits;
const juce::String& versionLabel = about.versionLabel;
