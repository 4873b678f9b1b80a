#include "gui/standalone/StandaloneSettings.h"

#include "gui/presets/FileWriter.h"
#include "gui/presets/PresetFiles.h"
#include "plugin/Base64State.h"
#include "plugin/UntrustedXml.h"

#include <optional>

namespace
{
// JUCE's PropertiesFile form.
const juce::String fileTag{ "PROPERTIES" };
const juce::String valueTag{ "VALUE" };
const juce::Identifier nameAttribute{ "name" };
const juce::Identifier valueAttribute{ "val" };

const juce::XmlElement::TextFormat oneLine = juce::XmlElement::TextFormat().singleLine().withoutHeader();

bool startsAsMarkup (const juce::String& text)
{
    return text.getCharPointer().findEndOfWhitespace().getAndAdvance() == '<';
}

// Names JUCE's parser reads whatever the locale: it takes letters beyond
// ASCII only where the C library calls them letters, which in the "C" locale
// it never does, and then refuses the whole file.
bool isNameJuceReads (const juce::String& name)
{
    if (name.isEmpty())
        return false;

    for (auto p = name.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');

        if (!letterOrDigit && c != '_' && c != '-' && c != ':' && c != '.')
            return false;
    }

    return true;
}

bool hasNamesJuceReads (const juce::XmlElement& element)
{
    if (element.isTextElement())
        return true;

    if (!isNameJuceReads (element.getTagName()))
        return false;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (!isNameJuceReads (element.getAttributeName (i)))
            return false;

    for (const auto* child : element.getChildIterator())
        if (!hasNamesJuceReads (*child))
            return false;

    return true;
}

// A value is kept as XML (a child element of its VALUE, as JUCE writes it)
// when the guarded reader reads it and JUCE's parser reads the names in it;
// anything else is kept as text, which JUCE reads back as it was.
std::unique_ptr<juce::XmlElement> valueAsXml (const juce::String& value)
{
    if (!startsAsMarkup (value))
        return nullptr;

    auto xml = parseUntrustedXml (value.toRawUTF8(), value.getNumBytesAsUTF8());

    if (xml == nullptr || !hasNamesJuceReads (*xml))
        return nullptr;

    return xml;
}

// A value as the app keeps it, or nothing when the file cannot be kept:
//  - the plug-in's state, which JUCE's holder decodes as the app starts
//    trusting its length prefix, must be JUCE's base64 within the state cap;
//  - XML in a value is kept as JUCE's own writing of the tree the guarded
//    reader read from it, which is all JUCE's parser ever sees of it;
//  - the audio set-up, which JUCE's holder parses as the app starts, must be
//    such XML (or hold none) and no larger than a real one;
//  - a value the guard cannot read that starts as markup and holds a
//    processing instruction is damage: JUCE's parser, which older versions run
//    on every value when they save, loops for ever on some of them.
std::optional<juce::String> checkedValue (const juce::String& name, const juce::String& value)
{
    if (name == pluginStateKey && value.isNotEmpty() && !isJuceBase64State (value))
        return std::nullopt;

    auto kept = value;

    if (value.containsChar ('<'))
    {
        if (const auto xml = parseUntrustedXml (value.toRawUTF8(), value.getNumBytesAsUTF8()))
            kept = xml->toString (oneLine);
        else if (name == audioSetupKey || (startsAsMarkup (value) && value.contains ("<?")))
            return std::nullopt;
    }

    if (name == audioSetupKey && kept.getNumBytesAsUTF8() > (size_t) maxAudioSetupBytes)
        return std::nullopt;

    return kept;
}

// The values of a settings file, as JUCE's PropertiesFile reads them, checked
// as above; nothing when the file cannot be kept. An empty file holds none.
std::optional<juce::StringPairArray> readSettings (const juce::File& file)
{
    juce::MemoryBlock data;

    // Links resolved, a regular file: a FIFO or a device would block or never end.
    if (!Varnek::readRegularFile (file, maxStandaloneSettingsBytes, data))
        return std::nullopt;

    // Keys in their case, as JUCE's PropertiesFile keeps them by default.
    juce::StringPairArray values (false);

    if (data.isEmpty())
        return values;

    const auto settings = parseUntrustedXml (static_cast<const char*> (data.getData()), data.getSize());

    // JUCE matches these tags in any case.
    if (settings == nullptr || !settings->getTagName().equalsIgnoreCase (fileTag))
        return std::nullopt;

    for (const auto* element : settings->getChildIterator())
    {
        if (!element->getTagName().equalsIgnoreCase (valueTag))
            continue;

        const auto name = element->getStringAttribute (nameAttribute);

        if (name.isEmpty())
            continue;

        const auto* child = element->getFirstChildElement();
        const auto value = checkedValue (name, child != nullptr ? child->toString (oneLine)
                                                                : element->getStringAttribute (valueAttribute));

        if (!value)
            return std::nullopt;

        values.set (name, *value);
    }

    return values;
}
} // namespace

StandaloneSettingsFile::StandaloneSettingsFile (const juce::File& file, int millisecondsBeforeSaving)
    : file_ (file)
    , millisecondsBeforeSaving_ (millisecondsBeforeSaving)
{
    if (!file_.exists())
        return;

    if (const auto values = readSettings (file_))
    {
        // Taken as they are: nothing changed, nothing to save.
        getAllProperties() = *values;
        opening_ = Opening::read;
        return;
    }

    const auto aside = Varnek::moveFileAside (file_, unreadableSettingsSuffix);
    opening_ = aside.wasOk() ? Opening::setAside : Opening::refusedInPlace;

    if (aside.failed())
        juce::Logger::writeToLog ("Settings not read, and left alone: " + aside.getErrorMessage());
}

StandaloneSettingsFile::~StandaloneSettingsFile()
{
    stopTimer();
    saveIfNeeded();
}

bool StandaloneSettingsFile::save()
{
    const juce::ScopedLock held (getLock());
    stopTimer();

    if (opening_ == Opening::refusedInPlace)
        return false;

    juce::XmlElement settings (fileTag);
    const auto& values = getAllProperties();

    for (int i = 0; i < values.size(); ++i)
    {
        auto* element = settings.createNewChildElement (valueTag);
        element->setAttribute (nameAttribute, values.getAllKeys()[i]);

        if (auto xml = valueAsXml (values.getAllValues()[i]))
            element->addChildElement (xml.release());
        else
            element->setAttribute (valueAttribute, values.getAllValues()[i]);
    }

    const auto written = file_.getParentDirectory().createDirectory().wasOk()
                             ? Varnek::writeXmlChecked (file_, settings)
                             : juce::Result::fail ("Cannot create the folder of " + file_.getFullPathName());

    // Kept for the next change or the quit: the file stays as it was.
    needsWriting_ = written.failed();
    const bool firstFailure = written.failed() && !lastSaveFailed_;
    lastSaveFailed_ = written.failed();

    if (written.failed())
        juce::Logger::writeToLog ("Settings not saved: " + written.getErrorMessage());

    if (firstFailure && onSaveFailed != nullptr)
        onSaveFailed (written.getErrorMessage());

    return written.wasOk();
}

bool StandaloneSettingsFile::saveIfNeeded()
{
    const juce::ScopedLock held (getLock());
    return !needsWriting_ || save();
}

bool StandaloneSettingsFile::needsToBeSaved() const
{
    const juce::ScopedLock held (getLock());
    return needsWriting_;
}

void StandaloneSettingsFile::propertyChanged()
{
    needsWriting_ = true;

    if (millisecondsBeforeSaving_ > 0)
        startTimer (millisecondsBeforeSaving_);
}

void StandaloneSettingsFile::timerCallback() { saveIfNeeded(); }

std::unique_ptr<StandaloneSettingsFile> openStandaloneSettings (const juce::File& file)
{
    return std::make_unique<StandaloneSettingsFile> (file);
}
