#include "gui/standalone/StandaloneSettings.h"

#include "plugin/Base64State.h"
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
// The values JUCE's plug-in holder decodes as the app starts, as the
// settings hold them: the plug-in's state, which JUCE's decoder sizes from its
// length prefix, and the audio set-up, which JUCE's parser reads recursing
// per level. The set-up is replaced by JUCE's own writing of the tree read
// through the guard, so JUCE's parser never reads it as the file had it.
bool hasReadableValues (juce::PropertiesFile& settings)
{
    const auto state = settings.getValue (pluginStateKey);

    if (state.isNotEmpty() && !isJuceBase64State (state))
        return false;

    const auto setup = settings.getValue (audioSetupKey);

    if (setup.isEmpty())
        return true;

    const auto xml = parseUntrustedXml (setup.toRawUTF8(), setup.getNumBytesAsUTF8());

    if (xml == nullptr)
        return false;

    // Not setValue: the file is not rewritten for it.
    settings.getAllProperties().set (audioSetupKey,
                                     xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    return true;
}
} // namespace

std::unique_ptr<juce::PropertiesFile> openStandaloneSettings (const juce::PropertiesFile::Options& options)
{
    const auto file = options.getDefaultFile();
    auto checked = options;

    if (file.exists())
    {
        if (isReadableSettingsFile (file))
        {
            auto settings = std::make_unique<juce::PropertiesFile> (options);

            if (hasReadableValues (*settings))
                return settings;
        }

        const auto aside = juce::File (file.getFullPathName() + unreadableSettingsSuffix).getNonexistentSibling (false);

        if (!file.moveFileTo (aside))
            checked.folderName = juce::File::createTempFile (".settings").getFullPathName();
    }

    return std::make_unique<juce::PropertiesFile> (checked);
}
