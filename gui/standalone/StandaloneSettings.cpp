#include "gui/standalone/StandaloneSettings.h"

#include "plugin/UntrustedXml.h"

#include <sys/stat.h>

namespace
{
bool isReadableSettingsFile (const juce::File& file)
{
    // A FIFO or a device would block or never end.
    struct stat info;

    if (stat (file.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISREG (info.st_mode))
        return false;

    if (info.st_size == 0)
        return true;

    if (info.st_size > maxStandaloneSettingsBytes)
        return false;

    juce::FileInputStream stream (file);

    if (!stream.openedOk())
        return false;

    // At most one byte past the cap, in case the file grew since its size was taken.
    juce::MemoryBlock data;
    stream.readIntoMemoryBlock (data, (ssize_t) maxStandaloneSettingsBytes + 1);

    return (juce::int64) data.getSize() <= maxStandaloneSettingsBytes
           && parseUntrustedXml (static_cast<const char*> (data.getData()), data.getSize()) != nullptr;
}
} // namespace

std::unique_ptr<juce::PropertiesFile> openStandaloneSettings (const juce::PropertiesFile::Options& options)
{
    const auto file = options.getDefaultFile();
    auto checked = options;

    if (file.exists() && !isReadableSettingsFile (file))
    {
        const auto aside = juce::File (file.getFullPathName() + unreadableSettingsSuffix).getNonexistentSibling (false);

        if (!file.moveFileTo (aside))
            checked.folderName = juce::File::createTempFile (".settings").getFullPathName();
    }

    return std::make_unique<juce::PropertiesFile> (checked);
}
