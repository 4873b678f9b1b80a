#pragma once

#include <juce_core/juce_core.h>

// The product's identity, the folders it works in, the maker's web site and
// the texts of the About page. Built once while the library loads; the folders
// are where the folder roots below pointed then (nothing is created on disk)
// and the copyright notice keeps the year of loading.

// The roots every folder of the product lies under: JUCE's special locations
// for the user's documents, the user's application data (~/.config on Linux)
// and the machine-wide application data (/opt on Linux). When the environment
// variable KLAVOR_FOLDERS holds an absolute path, its children "Documents",
// "Application Data" and "Common Application Data" take their place, so that a
// test, or a user who wants the product's files elsewhere, gets folders of its
// own and the machine's are neither read nor written. Read when asked.
enum class FolderRoot
{
    userDocuments,
    userApplicationData,
    commonApplicationData
};

extern const char* const folderRootsVariable; // "KLAVOR_FOLDERS"

juce::File getFolderRoot (FolderRoot root);

extern const juce::String& productId;
extern const juce::String& makerName;
extern const juce::String& versionString;

// <user documents>/Varnek and <machine-wide application data>/Varnek.
extern const juce::File& userMakerFolder;
extern const juce::File& sharedMakerFolder;

// The user manual is productId + " Manual.pdf" in here.
extern const juce::File& userManualsFolder;

// The product's presets lie in its child named productId.
extern const juce::File& presetsFolder;

extern const juce::String& makerWebAddress;
extern const juce::String& companyName;
extern const juce::String& copyrightNotice;
extern const juce::String& trademarkNotice;
extern const juce::String& fftLibraryCredit;

// Indexed like juce::AudioProcessor::WrapperType up to AAX (0 to 6); entry 0 is empty.
extern const juce::StringArray& pluginFormatCredits;

extern const juce::String& versionLabel;
