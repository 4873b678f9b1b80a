#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

// The standalone app's settings, which JUCE's plug-in holder also keeps the
// plug-in's state in. The file is outside input, in the form JUCE's
// PropertiesFile writes (so older versions still read it), but JUCE's
// PropertiesFile does not read or write it: its parser recurses once per
// nesting level, takes time quadratic in the entities (a value of a million
// escaped characters held the window back for a minute) and loops for ever on
// some text, and its writer renamed a truncated file over a good one on a
// nearly full disk. Here the guarded XML reader reads the file once, at start,
// and nothing is written then; the values are saved a moment after they change
// and at quit through the product's checked writer. A file that is readable
// but cannot be written (a full disk, a read-only folder) is used as it is.
//
// A file refused when read is renamed with unreadableSettingsSuffix (never
// deleted) and the app starts with its defaults: one that is no regular file,
// larger than maxStandaloneSettingsBytes, unreadable to the guard or not JUCE's
// settings, or holding values JUCE would choke on. When it cannot be renamed
// it stays in place and is never written over.

// Far above what the app writes: its audio set-up and the plug-in's state in
// base64, which the state's own cap (8 MB) keeps below 11 MB.
constexpr juce::int64 maxStandaloneSettingsBytes = 16 * 1024 * 1024;
constexpr const char* unreadableSettingsSuffix = ".unreadable";

// The keys JUCE's plug-in holder (juce_StandaloneFilterWindow.h) keeps them under.
constexpr const char* pluginStateKey = "filterState";
constexpr const char* audioSetupKey = "audioSetup";

// JUCE's holder hands the audio set-up to JUCE's parser (PropertySet's
// getXmlValue), whose time grows with the square of the entities in a value.
// A real set-up (a device type, two device names, rates, channel masks and a
// few MIDI devices) is well under 4 KB; at this size the parser takes a few
// milliseconds whatever the text.
constexpr int maxAudioSetupBytes = 64 * 1024;

class StandaloneSettingsFile final
    : public juce::PropertySet
    , private juce::Timer
{
public:
    enum class Opening
    {
        noFile,
        read,
        setAside,
        // Refused, and could not be renamed: it stays, and nothing is saved over it.
        refusedInPlace
    };

    // Reads the file, or sets it aside, as described above.
    explicit StandaloneSettingsFile (const juce::File& file, int millisecondsBeforeSaving = 3000);

    // Saves what changed.
    ~StandaloneSettingsFile() override;

    // Writes every value in JUCE's PropertiesFile form; false (the file as it
    // was) when it cannot be written.
    bool save();
    bool saveIfNeeded();
    bool needsToBeSaved() const;

    Opening getOpening() const noexcept { return opening_; }
    const juce::File& getFile() const noexcept { return file_; }

    // Called with the reason when a save that followed a successful one (or
    // the first) fails: the app tells the user once, not at every change.
    std::function<void (const juce::String& reason)> onSaveFailed;

private:
    void propertyChanged() override;
    void timerCallback() override;

    const juce::File file_;
    const int millisecondsBeforeSaving_;
    Opening opening_ = Opening::noFile;
    bool needsWriting_ = false;
    bool lastSaveFailed_ = false;
};

// The settings the app uses for `file`.
std::unique_ptr<StandaloneSettingsFile> openStandaloneSettings (const juce::File& file);
