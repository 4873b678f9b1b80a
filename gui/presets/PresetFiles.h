#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

namespace Varnek
{
// The roots every folder of the product lies under, asked when they are
// needed, not once at load, so a process that points HOME or KLAVOR_FOLDERS
// elsewhere (as the tests do, see getFolderRoot in resources/About.h) finds
// its files there.
struct Folders
{
    juce::File userDocuments;
    juce::File commonApplicationData;
    juce::File userApplicationData;

    // The roots in force now: the system's, or those KLAVOR_FOLDERS names.
    static Folders fromSystem();

    // <user documents>/Varnek/Presets/KlavorDrovia.
    juce::File userPresetFolder (bool keepSpaces = false) const;
    // <common application data>/Varnek/Default Presets/KlavorDrovia/<version folder>.
    juce::File factoryPresetFolder (const juce::String& versionFolder) const;
    // <user documents>/Varnek/Settings/KlavorDrovia.setting.
    juce::File settingsFile() const;
    // <user application data>/KlavorDrovia/KlavorDrovia.settings.
    juce::File appSettingsFile() const;
    // <common application data>/Varnek/User Manuals/KlavorDrovia Manual.pdf.
    juce::File userManual() const;
};

// The folders in use.
Folders getFolders();

//==============================================================================
// The factory presets of this version, and the folder of any version that an
// installer may provide when this version's is missing.
extern const char* const factoryVersionFolder;
extern const char* const factoryFallbackFolder;

// Copies every file of `source` that `target` lacks, sub-folders included,
// creating `target` as needed. A name already in `target` is never replaced,
// whatever it is (a preset the user changed, a link to a drive that is not
// mounted). True when nothing is missing any more.
bool copyMissingFiles (const juce::File& source, const juce::File& target);

// The rule for filling the user preset folder from the factory folders; gives
// whether this version's factory presets are now copied.
bool installFactoryPresets (const Folders& folders, bool force, bool alreadyCopied);

//==============================================================================
// Folders list names of any bytes, not all UTF-8, and JUCE's listing misreads
// those (plugin/FileNames.h): the product lists its folders here and looks at
// and opens what it found through the bytes of its path.
struct FolderEntry
{
    juce::File file;
    bool isDirectory = false; // links followed
};

// Calls `visit` with every entry of the folder but hidden ones (a name that
// starts with a dot), until it returns false. False when the folder cannot be
// read.
bool forEachFolderEntry (const juce::File& folder, const std::function<bool (const FolderEntry&)>& visit);

// Whether the path names a directory, or a file of any kind, links followed.
bool isDirectoryOnDisk (const juce::File& file);
bool existsAsFileOnDisk (const juce::File& file);

//==============================================================================
// Preset and settings files come from outside: anything larger than this is
// refused unread. A preset is about 1.5 KB, the settings file a few hundred bytes.
constexpr juce::int64 maxXmlFileSize = 256 * 1024;

// True when the file, links resolved, is a regular file: never a named pipe,
// device or socket, whose opening or reading could block.
bool isRegularFile (const juce::File& file);

// Reads a regular file of at most maxSize bytes into `data`; false for
// anything else (missing, not a regular file, larger, unreadable).
bool readRegularFile (const juce::File& file, juce::int64 maxSize, juce::MemoryBlock& data);

// What tells that a file changed without reading it: device and inode (a save
// replaces the file), size and modification time to the nanosecond. All zero
// when the file cannot be looked at.
struct FileStamp
{
    juce::uint64 device = 0, inode = 0;
    juce::int64 size = 0, seconds = 0, nanoseconds = 0;

    bool operator== (const FileStamp& other) const
    {
        return device == other.device && inode == other.inode && size == other.size && seconds == other.seconds
               && nanoseconds == other.nanoseconds;
    }

    bool operator!= (const FileStamp& other) const { return !(*this == other); }
};

FileStamp fileStampOf (const juce::File& file);

// Reads and parses an XML file through the guarded reader; null when the file
// is missing, no regular file, too large or not acceptable XML.
std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file);

//==============================================================================
// The editor's settings as kept in the settings file.
struct EditorSettingsValues
{
    int defaultWidth = 650;
    int defaultHeight = 530;
    bool defaultsCopied = false;
};

// Which settings an editor changed and must write back.
enum SettingsField : int
{
    defaultSizeField = 1,
    defaultsCopiedField = 2,
    allSettingsFields = defaultSizeField | defaultsCopiedField
};

// The settings file is written twice, the second time as its backup (its
// name followed by settingsBackupSuffix), which takes its place when the file
// is refused (damaged by hand, cut short by an older version's writer on a
// full disk); a refused file is never written over, but renamed with
// settingsUnreadableSuffix when the settings are next written.
constexpr const char* settingsBackupSuffix = ".backup";
constexpr const char* settingsUnreadableSuffix = ".unreadable";

enum class SettingsFileState
{
    missing,
    read,
    // Refused: the backup's settings were read instead.
    readFromBackup,
    // Refused, with no readable backup: nothing was read.
    refused
};

// Reads what the file holds into `values`; settings the file lacks keep their
// value.
SettingsFileState readSettingsFile (const juce::File& file, EditorSettingsValues& values);

// The same; false when no settings were read.
bool readSettingsValues (const juce::File& file, EditorSettingsValues& values);

// Writes the given fields of `values` into the settings file, keeping what
// the file holds for the others (all fields, when it is refused: then nothing
// else is known of them), and its backup. False when the file could not be
// written, or a refused file could not be set aside; it is as it was then.
bool updateSettingsFile (const juce::File& file, const EditorSettingsValues& values, int fields);

//==============================================================================
// The folder with every symbolic link resolved, for telling whether a scan
// has been in it already; the folder as given when it cannot be resolved.
juce::File resolvedFolder (const juce::File& folder);

// Where "Save Preset" may write a stored preset path: a preset file inside
// the preset folder, named by its path relative to the folder or by its full
// path. A path that leads elsewhere (through "..", "~", an absolute path, a
// link, or a Windows path from another machine) or names no preset file gives
// a default juce::File, so the caller asks for a name instead.
juce::File presetFileToSave (const juce::File& presetFolder, const juce::String& storedPath,
                             const juce::String& extension);
} // namespace Varnek

//==============================================================================
// The user preset folder; the product identifier holds no space, so
// keepSpaces gives the same folder either way.
juce::File getPresetFolder (bool keepSpaces = false);

// The user preset folder's "Init." + extension.
juce::File getInitPresetFile (const juce::String& extension, bool keepSpaces = false);

// Creates the user preset folder when it is not there.
void createUserPresetFolder();

// Sets `file` to the application settings file and, when it does not exist,
// writes the tree's XML there.
void writeAppSettingsIfMissing (const juce::ValueTree& tree, juce::File& file);
