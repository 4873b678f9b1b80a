#include "gui/standalone/StandaloneSettings.h"

#include "plugin/Base64State.h"
#include "plugin/UntrustedXml.h"

#include <sys/stat.h>

namespace
{
// The tree the guarded reader reads from a settings file; nothing when the
// file is no regular file, is larger than the cap or is refused by the reader.
// An empty file reads as settings without values.
std::unique_ptr<juce::XmlElement> readSettingsFile (const juce::File& file)
{
    // A FIFO or a device would block or never end.
    struct stat info;

    if (stat (file.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISREG (info.st_mode))
        return nullptr;

    if (info.st_size > maxStandaloneSettingsBytes)
        return nullptr;

    juce::FileInputStream stream (file);

    if (!stream.openedOk())
        return nullptr;

    // At most one byte past the cap, in case the file grew since its size was taken.
    juce::MemoryBlock data;
    stream.readIntoMemoryBlock (data, (ssize_t) maxStandaloneSettingsBytes + 1);

    if ((juce::int64) data.getSize() > maxStandaloneSettingsBytes)
        return nullptr;

    if (data.isEmpty())
        return std::make_unique<juce::XmlElement> ("PROPERTIES");

    return parseUntrustedXml (static_cast<const char*> (data.getData()), data.getSize());
}

// Checks the values of the tree read from the file, as JUCE's PropertiesFile
// and plug-in holder will read them: the plug-in's state, which JUCE's decoder
// sizes from its length prefix, must be JUCE's base64 within the state cap.
// Values held as XML text (the audio set-up among them) are parsed again by
// JUCE, as the app starts and whenever it saves, with a parser that recurses
// per level and loops for ever on a processing instruction followed by text:
// each is replaced by JUCE's own writing of the tree the guarded reader reads
// from it, and one that reader refuses but that holds a processing
// instruction, or is the audio set-up, is damage.
bool checkValues (juce::XmlElement& settings)
{
    for (auto* value : settings.getChildWithTagNameIterator ("VALUE"))
    {
        const auto name = value->getStringAttribute ("name");

        if (!value->hasAttribute ("val"))
            continue;

        const auto text = value->getStringAttribute ("val");

        if (name == pluginStateKey && text.isNotEmpty() && !isJuceBase64State (text))
            return false;

        if (!text.containsChar ('<'))
            continue;

        if (const auto xml = parseUntrustedXml (text.toRawUTF8(), text.getNumBytesAsUTF8()))
            value->setAttribute ("val", xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        else if (name == audioSetupKey || text.contains ("<?"))
            return false;
    }

    return true;
}

// The settings as JUCE writes them from the checked tree, in place of the
// file when that differs (a file JUCE wrote is left alone), so that JUCE's
// parser reads only its own writing.
bool writeChecked (const juce::XmlElement& settings, const juce::File& file)
{
    // The same bytes as JUCE's PropertiesFile writes.
    const auto text = settings.toString();

    if (file.getSize() == (juce::int64) text.getNumBytesAsUTF8() && file.loadFileAsString() == text)
        return true;

    return settings.writeTo (file);
}
} // namespace

std::unique_ptr<juce::PropertiesFile> openStandaloneSettings (const juce::PropertiesFile::Options& options)
{
    const auto file = options.getDefaultFile();
    auto checked = options;

    if (file.exists())
    {
        const auto settings = readSettingsFile (file);

        if (settings != nullptr && settings->hasTagName ("PROPERTIES") && checkValues (*settings)
            && writeChecked (*settings, file))
            return std::make_unique<juce::PropertiesFile> (options);

        const auto aside = juce::File (file.getFullPathName() + unreadableSettingsSuffix).getNonexistentSibling (false);

        if (!file.moveFileTo (aside))
            checked.folderName = juce::File::createTempFile (".settings").getFullPathName();
    }

    return std::make_unique<juce::PropertiesFile> (checked);
}
