#include "gui/presets/PresetFiles.h"

#include "gui/presets/FileWriter.h"
#include "plugin/FileNames.h"
#include "plugin/UntrustedXml.h"
#include "resources/About.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace Varnek
{
namespace
{
const juce::String settingsRootTag{ "varnekPluginProperty" };
const juce::String pluginPropertiesTag{ "PluginProperties" };
const juce::String presetPropertiesTag{ "PresetProperties" };

juce::File makerFolder (const juce::File& root) { return root.getChildFile (makerName); }

// Opened without blocking and checked on the open descriptor: a named pipe
// or device that replaced the file after any earlier look cannot stall the
// message thread.
bool openRegularFile (const juce::File& file, int& descriptor)
{
    descriptor = ::open (nativePath (file).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (descriptor < 0)
        return false;

    struct stat info;

    if (::fstat (descriptor, &info) != 0 || !S_ISREG (info.st_mode))
    {
        ::close (descriptor);
        descriptor = -1;
        return false;
    }

    return true;
}

// Whether anything has that name, a link that leads nowhere included (which
// JUCE's exists() calls missing).
bool nameIsTaken (const juce::File& file)
{
    struct stat info;
    return ::lstat (nativePath (file).c_str(), &info) == 0;
}

// Far above a preset: only stops a huge file from being read into memory whole.
constexpr juce::int64 maxFactoryFileSize = 64 * 1024 * 1024;

bool copyFileWithoutReplacing (const juce::File& source, const juce::File& destination)
{
    juce::MemoryBlock data;

    return readRegularFile (source, maxFactoryFileSize, data)
           && writeFileChecked (destination, data.getData(), data.getSize(), ExistingFile::keep).wasOk();
}

bool copyMissingFilesBelow (const juce::File& source, const juce::File& target, int depth)
{
    // Factory folders are flat or nearly so; the limit only stops a linked loop.
    constexpr int maxDepth = 16;

    if (depth > maxDepth || !target.createDirectory())
        return false;

    // Listed so that a folder that cannot be read counts as a failure: JUCE's
    // listing would give no children, and an empty copy would pass for done.
    bool complete = true;
    const bool listed = forEachFolderEntry (
        source,
        [&] (const FolderEntry& entry)
        {
            const juce::File destination (target.getFullPathName() + "/" + entry.file.getFileName());

            if (entry.isDirectory)
                complete = copyMissingFilesBelow (entry.file, destination, depth + 1) && complete;
            // A pipe there would block the copy.
            else if (!nameIsTaken (destination) && isRegularFile (entry.file))
                complete = copyFileWithoutReplacing (entry.file, destination) && complete;

            return true;
        });

    return listed && complete;
}
} // namespace

Folders Folders::fromSystem()
{
    return { getFolderRoot (FolderRoot::userDocuments), getFolderRoot (FolderRoot::commonApplicationData),
             getFolderRoot (FolderRoot::userApplicationData) };
}

juce::File Folders::userPresetFolder (bool keepSpaces) const
{
    const auto id = keepSpaces ? productId : productId.removeCharacters (" ");
    return makerFolder (userDocuments).getChildFile ("Presets").getChildFile (id);
}

juce::File Folders::factoryPresetFolder (const juce::String& versionFolder) const
{
    return makerFolder (commonApplicationData)
        .getChildFile ("Default Presets")
        .getChildFile (productId)
        .getChildFile (versionFolder);
}

juce::File Folders::settingsFile() const
{
    return makerFolder (userDocuments).getChildFile ("Settings").getChildFile (productId + ".setting");
}

juce::File Folders::appSettingsFile() const
{
    return userApplicationData.getChildFile (productId).getChildFile (productId + ".settings");
}

juce::File Folders::userManual() const
{
    return makerFolder (commonApplicationData).getChildFile ("User Manuals").getChildFile (productId + " Manual.pdf");
}

Folders getFolders() { return Folders::fromSystem(); }

//==============================================================================
const char* const factoryVersionFolder = "Ver.1.0.0";
const char* const factoryFallbackFolder = "All";

bool copyMissingFiles (const juce::File& source, const juce::File& target)
{
    return source.isDirectory() && copyMissingFilesBelow (source, target, 0);
}

bool installFactoryPresets (const Folders& folders, bool force, bool alreadyCopied)
{
    if (alreadyCopied && !force)
        return true;

    const auto target = folders.userPresetFolder();
    const auto versioned = folders.factoryPresetFolder (factoryVersionFolder);
    bool copied = false;

    if (versioned.isDirectory())
        copied = copyMissingFiles (versioned, target);

    // Any version's presets fill a missing folder, but are not recorded as this
    // version's: once this version's are installed they are copied too.
    if (!copied && (force || !target.isDirectory()))
        copyMissingFiles (folders.factoryPresetFolder (factoryFallbackFolder), target);

    return copied;
}

//==============================================================================
bool forEachFolderEntry (const juce::File& folder, const std::function<bool (const FolderEntry&)>& visit)
{
    struct Closer
    {
        void operator() (DIR* d) const { ::closedir (d); }
    };
    const std::unique_ptr<DIR, Closer> dir (::opendir (nativePath (folder).c_str()));

    if (dir == nullptr)
        return false;

    // The names as the disk holds them: readdir itself masks what JUCE misreads.
    while (const auto* entry = ::readdir64 (dir.get()))
    {
        if (entry->d_name[0] == '.')
            continue;

        // Joined, not looked up: a name such as "~x" is no path of its own.
        const juce::File file (folder.getFullPathName() + "/" + fileNameFromBytes (entry->d_name));

        if (!visit ({ file, isDirectoryOnDisk (file) }))
            break;
    }

    return true;
}

bool isDirectoryOnDisk (const juce::File& file)
{
    struct stat info;
    return ::stat (nativePath (file).c_str(), &info) == 0 && S_ISDIR (info.st_mode);
}

bool existsAsFileOnDisk (const juce::File& file)
{
    struct stat info;
    return ::stat (nativePath (file).c_str(), &info) == 0 && !S_ISDIR (info.st_mode);
}

//==============================================================================
bool isRegularFile (const juce::File& file)
{
    int descriptor = -1;

    if (!openRegularFile (file, descriptor))
        return false;

    ::close (descriptor);
    return true;
}

bool readRegularFile (const juce::File& file, juce::int64 maxSize, juce::MemoryBlock& data)
{
    int descriptor = -1;

    if (!openRegularFile (file, descriptor))
        return false;

    // Read at most one byte past the cap, in case the file grew since it was opened.
    data.setSize ((size_t) maxSize + 1);
    size_t total = 0;
    bool failed = false;

    while (total < data.getSize())
    {
        const auto count = ::read (descriptor, static_cast<char*> (data.getData()) + total, data.getSize() - total);

        if (count < 0 && errno == EINTR)
            continue;

        failed = count < 0;

        if (count <= 0)
            break;

        total += (size_t) count;
    }

    ::close (descriptor);
    data.setSize (total);
    return !failed && (juce::int64) total <= maxSize;
}

FileStamp fileStampOf (const juce::File& file)
{
    struct stat info;

    if (::stat (nativePath (file).c_str(), &info) != 0)
        return {};

    return { (juce::uint64) info.st_dev, (juce::uint64) info.st_ino, (juce::int64) info.st_size,
             (juce::int64) info.st_mtim.tv_sec, (juce::int64) info.st_mtim.tv_nsec };
}

std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file)
{
    juce::MemoryBlock data;

    if (!readRegularFile (file, maxXmlFileSize, data))
        return {};

    return parseUntrustedXml (static_cast<const char*> (data.getData()), data.getSize());
}

//==============================================================================
namespace
{
juce::File settingsBackup (const juce::File& file)
{
    return juce::File (file.getFullPathName() + settingsBackupSuffix);
}

// True when the file was read; `values` changes only then.
bool readSettingsInto (const juce::File& file, EditorSettingsValues& values)
{
    const auto xml = readXmlFile (file);

    if (xml == nullptr)
        return false;

    // The root's tag is not looked at: older files may name it otherwise.
    if (const auto* plugin = xml->getChildByName (pluginPropertiesTag))
    {
        values.defaultWidth = readIntSaturated (plugin->getStringAttribute ("defaultWidth", "650"));
        values.defaultHeight = readIntSaturated (plugin->getStringAttribute ("defaultHeight", "530"));
    }

    if (const auto* presets = xml->getChildByName (presetPropertiesTag))
        values.defaultsCopied = presets->getBoolAttribute ("v100Copied", false);

    return true;
}

bool writeSettings (const juce::File& file, const EditorSettingsValues& values)
{
    juce::XmlElement root (settingsRootTag);

    auto* plugin = root.createNewChildElement (pluginPropertiesTag);
    plugin->setAttribute ("defaultWidth", values.defaultWidth);
    plugin->setAttribute ("defaultHeight", values.defaultHeight);

    auto* presets = root.createNewChildElement (presetPropertiesTag);
    presets->setAttribute ("v100Copied", values.defaultsCopied ? "true" : "false");

    if (!file.getParentDirectory().createDirectory().wasOk() || writeXmlChecked (file, root).failed())
        return false;

    // Without it the settings are still written: a later write makes it again.
    writeXmlChecked (settingsBackup (file), root);
    return true;
}
} // namespace

SettingsFileState readSettingsFile (const juce::File& file, EditorSettingsValues& values)
{
    if (!nameIsTaken (file))
        return SettingsFileState::missing;

    if (readSettingsInto (file, values))
        return SettingsFileState::read;

    return readSettingsInto (settingsBackup (file), values) ? SettingsFileState::readFromBackup
                                                            : SettingsFileState::refused;
}

bool readSettingsValues (const juce::File& file, EditorSettingsValues& values)
{
    const auto state = readSettingsFile (file, values);
    return state == SettingsFileState::read || state == SettingsFileState::readFromBackup;
}

bool updateSettingsFile (const juce::File& file, const EditorSettingsValues& values, int fields)
{
    EditorSettingsValues merged;

    if (nameIsTaken (file) && !readSettingsInto (file, merged))
    {
        // Refused: set aside whole, never written over.
        if (moveFileAside (file, settingsUnreadableSuffix).failed())
            return false;

        fields = allSettingsFields;
    }

    if ((fields & defaultSizeField) != 0)
    {
        merged.defaultWidth = values.defaultWidth;
        merged.defaultHeight = values.defaultHeight;
    }

    if ((fields & defaultsCopiedField) != 0)
        merged.defaultsCopied = values.defaultsCopied;

    return writeSettings (file, merged);
}

//==============================================================================
juce::File resolvedFolder (const juce::File& folder)
{
    std::error_code error;
    const auto path = std::filesystem::canonical (nativePath (folder), error);
    return error ? folder : juce::File (fileNameFromBytes (path.native()));
}

juce::File presetFileToSave (const juce::File& presetFolder, const juce::String& storedPath,
                             const juce::String& extension)
{
    const auto trimmed = storedPath.trim();

    // A Windows path means nothing here; JUCE would take it for one odd file name.
    const bool windowsPath =
        trimmed.containsChar ('\\')
        || (trimmed.length() >= 2 && juce::CharacterFunctions::isLetter (trimmed[0]) && trimmed[1] == ':');

    if (trimmed.isEmpty() || windowsPath)
        return {};

    const auto file = presetFolder.getChildFile (trimmed);

    if (!file.isAChildOf (presetFolder) || !file.hasFileExtension (extension) || isDirectoryOnDisk (file))
        return {};

    // The folder the file lands in, links resolved, must still lie in the preset folder.
    const auto folder = resolvedFolder (presetFolder);
    const auto parent = resolvedFolder (file.getParentDirectory());

    if (parent != folder && !parent.isAChildOf (folder))
        return {};

    // Nor may the file itself be a link that leads out.
    struct stat info;

    if (::lstat (nativePath (file).c_str(), &info) == 0 && S_ISLNK (info.st_mode))
        return {};

    return file;
}
} // namespace Varnek

//==============================================================================
juce::File getPresetFolder (bool keepSpaces) { return Varnek::getFolders().userPresetFolder (keepSpaces); }

juce::File getInitPresetFile (const juce::String& extension, bool keepSpaces)
{
    return getPresetFolder (keepSpaces).getChildFile ("Init." + extension);
}

void createUserPresetFolder()
{
    const auto folder = getPresetFolder();

    if (!folder.isDirectory())
        folder.createDirectory();
}

void writeAppSettingsIfMissing (const juce::ValueTree& tree, juce::File& file)
{
    file = Varnek::getFolders().appSettingsFile();

    if (file.exists())
        return;

    file.getParentDirectory().createDirectory();

    if (const auto xml = tree.createXml())
        Varnek::writeXmlChecked (file, *xml, {}, Varnek::ExistingFile::keep);
}
