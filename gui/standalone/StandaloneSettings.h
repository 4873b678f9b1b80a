#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// The standalone app's settings file (JUCE's PropertiesFile, which also keeps
// the plug-in's state there) is outside input: JUCE's parser recurses once per
// nesting level and loops for ever on some text, so a damaged file crashed or
// stalled the app at every start until the user found and deleted it. The file
// is read through the guarded XML reader, then the values JUCE's plug-in holder
// decodes at start are checked: the plug-in's state (JUCE's base64, whose
// length prefix JUCE trusts) and the audio set-up (XML inside a value, which
// JUCE parses again). JUCE then reads only its own writing of what the guard
// read, written back in place of the file where the two differ. A file refused
// there is renamed with unreadableSettingsSuffix (never deleted) and the app
// starts with its defaults.

// Far above what the app writes: its audio set-up and the plug-in's state in
// base64, which the state's own cap (8 MB) keeps below 11 MB.
constexpr juce::int64 maxStandaloneSettingsBytes = 16 * 1024 * 1024;
constexpr const char* unreadableSettingsSuffix = ".unreadable";

// The keys JUCE's plug-in holder (juce_StandaloneFilterWindow.h) keeps them under.
constexpr const char* pluginStateKey = "filterState";
constexpr const char* audioSetupKey = "audioSetup";

// Opens the settings the options name, after setting aside a file the guarded
// reader refuses: one that is not a regular file, larger than
// maxStandaloneSettingsBytes, unreadable as XML by the guard or not JUCE's
// settings, holding a plug-in state that is not JUCE's base64 of at most the
// state cap, or XML values the guard cannot read. When it cannot be set aside,
// the app keeps its settings in a temporary file.
std::unique_ptr<juce::PropertiesFile> openStandaloneSettings (const juce::PropertiesFile::Options& options);
