#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// The standalone app's settings file (JUCE's PropertiesFile, which also keeps
// the plug-in's state there) is outside input: JUCE parses it unguarded when
// the app starts, recursing once per nesting level, so a damaged file crashed
// the app at every start until the user found and deleted it. The file is
// read through the guarded XML reader first; a file refused there is renamed
// with unreadableSettingsSuffix (never deleted) and the app starts with its
// defaults.

// Far above what the app writes: its audio set-up and the plug-in's state in
// base64, which the state's own cap (8 MB) keeps below 11 MB.
constexpr juce::int64 maxStandaloneSettingsBytes = 16 * 1024 * 1024;
constexpr const char* unreadableSettingsSuffix = ".unreadable";

// Opens the settings the options name, after setting aside a file the guarded
// reader refuses: one that is not a regular file, larger than
// maxStandaloneSettingsBytes, or unreadable as XML by the guard. When it
// cannot be set aside, the app keeps its settings in a temporary file.
std::unique_ptr<juce::PropertiesFile> openStandaloneSettings (const juce::PropertiesFile::Options& options);
