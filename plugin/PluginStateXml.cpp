/*
 * Turns the processor's programs into XML and back, in three layouts under one root tag: the full
 * state with its programs and two editor settings, the current program alone, and a preset holding
 * one channel's values. Writing starts from a shared root and Properties element and ends in one
 * method that emits a Value element per parameter. Host chunks come back through one gate, which
 * checks size, syntax and root tag before the program slots are touched. State readers store
 * straight into the slots and then select the program, while a preset is applied through the
 * parameters so that the host is told.
 */
#include "plugin/PluginProcessor.h"

#include "gui/EditorSize.h"
#include "plugin/FileNames.h"
#include "plugin/UntrustedXml.h"
#include "resources/About.h"
#include "resources/BuildSettings.h"
#include "resources/SharedResources.h"

#include <algorithm>
#include <cmath>
#include <string_view>

// The readers find attributes by position, and program and channel elements by
// their place among their siblings, not by name: the order of writing is part
// of the format.

namespace
{
// All three layouts carry this tag, and each reader tests it before it changes anything.
const juce::String rootTag{ "varnekPatch" };
const juce::String formatVersion{ "1.0" };
const juce::String presetVersion{ "1.0" };
const juce::String propertiesTag{ "Properties" };

// Attribute positions the readers use.
constexpr int productIdAttribute = 0;
// Position 1 holds deviceVersion, which no reader here uses. It still has to be written, since
// without it presetVersion and the active entry would both move down by one.
constexpr int presetVersionAttribute = 2;
constexpr int activeEntryAttribute = 3; // activePreset (full state) or activeChannel (current program)
// Preset and Channel elements hold their own number at position 0, which the readers ignore: a
// Preset element numbered 5 that stands first is read into program 0.
constexpr int programChannelAttribute = 1;
constexpr int presetPathAttribute = 1;
constexpr int propertyAttribute = 0;

// Channels outside A and B are never used as an index.
int toChannel (int channel) { return juce::jlimit (0, ProgramSlot::numChannels - 1, channel); }

// A missing attribute or text without digits gives 0, and a number too large for an int stops at
// the limit: "99999999999" gives 2147483647. Callers still have to check the range they need.
int readIntAttribute (const juce::XmlElement& element, int position)
{
    return readIntSaturated (element.getAttributeValue (position));
}

// Whether a stored path is one the product can use at a cost linear in its
// length. JUCE's path clean-up, which the program name a host asks for, the
// preset browser and saving all go through, removes "." and ".." segments one
// at a time, in time quadratic in the path's length. Those leading a path
// relative to the preset folder it steps over in one pass (an absolute path
// has none such); the product writes no others, and a few are let through for
// a path edited by hand. The length limit is the platform's, on the bytes the
// path names on disk.
bool isUsablePresetPath (const juce::String& path)
{
    // Counted over the whole path, not in a row. In "../../a/../b" the first two segments are
    // leading and free, and the ".." after "a" counts as one; the ninth such segment refuses the
    // path.
    constexpr int maxInnerDotSegments = 8;
    const std::string_view text (path.toRawUTF8(), path.getNumBytesAsUTF8());

    // The looser limit on the raw text is tested first, so bytesOfFileName never has to work
    // through a text of unbounded length.
    if (text.size() > 3 * (std::size_t) KlavorDroviaAudioProcessor::maxPresetPathBytes
        || bytesOfFileName (path).size() > (std::size_t) KlavorDroviaAudioProcessor::maxPresetPathBytes)
        return false;

    // The test for empty text comes first because front() needs a character. An empty path passes
    // all checks and stays the value for "no preset file".
    bool leading = text.empty() || text.front() != '/';
    int innerDotSegments = 0;

    // With "a/b" the segments start at 0 and 2; the last ends at the text's size, 3, so the next
    // start is 4 and the loop ends. The <= lets the empty segment after a trailing slash be
    // visited too.
    for (std::size_t start = 0; start <= text.size();)
    {
        const auto end = std::min (text.find ('/', start), text.size());
        const auto segment = text.substr (start, end - start);
        const bool dots = segment == "." || segment == "..";
        // Updated before the count below, so a dot segment is judged by what stands before it.
        // Once a named segment has been seen, this stays false for the rest of the path.
        leading = leading && (dots || segment.empty());

        if (dots && !leading && ++innerDotSegments > maxInnerDotSegments)
            return false;

        start = end + 1;
    }

    return true;
}

// A path longer than the platform allows, or one JUCE cannot clean up in
// linear time, reads as no path.
juce::String readPresetPath (const juce::XmlElement& channelElement)
{
    const auto& path = channelElement.getAttributeValue (presetPathAttribute);
    return isUsablePresetPath (path) ? path : juce::String();
}
juce::XmlElement makeRoot (const juce::String& deviceName)
{
    juce::XmlElement root (rootTag);
    root.setAttribute ("version", formatVersion);
    root.createNewChildElement ("DeviceName")->addTextElement (deviceName);
    return root;
}

// These three attributes take positions 0 to 2. A caller that adds the active entry must do so
// first thing afterwards, so that it lands at position 3.
std::unique_ptr<juce::XmlElement> makeProperties()
{
    auto properties = std::make_unique<juce::XmlElement> (propertiesTag);
    properties->setAttribute ("deviceProductID", reverseDomainProductId);
    properties->setAttribute ("deviceVersion", versionString);
    properties->setAttribute ("presetVersion", presetVersion);
    return properties;
}
} // namespace

//==============================================================================
juce::XmlElement KlavorDroviaAudioProcessor::createStateXml (bool presetOnly)
{
    auto root = makeRoot (getName());
    auto properties = makeProperties();
    // Read once, so that the channel and the values written below belong to the same program even
    // if the selection changes meanwhile.
    const int current = currentProgram_;

    if (presetOnly)
    {
        // Value elements go directly under Properties, with no Preset or Channel level, because
        // applyPresetValues walks the children of Properties itself.
        writeParameterValues (*properties, current, programs_[current].activeChannel);
        root.addChildElement (properties.release());
        return root;
    }

    properties->setAttribute ("activePreset", current);

    for (int program = 0; program < numPrograms; ++program)
    {
        auto* programElement = properties->createNewChildElement ("Preset");
        programElement->setAttribute ("preset", program);
        programElement->setAttribute ("activeChannel", programs_[program].activeChannel.load());

        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto* channelElement = programElement->createNewChildElement ("Channel");
            channelElement->setAttribute ("channel", channel);
            channelElement->setAttribute ("presetPath", programs_[program].presetPath[channel].get());
            writeParameterValues (*channelElement, program, channel);
        }
    }

    root.addChildElement (properties.release());

    // Both settings share one tag and are told apart by their id attribute, so unlike the program
    // elements they may stand in either order.
    auto* view = root.createNewChildElement (miscellaneousKey);
    view->setAttribute (idKey, viewKey);
    view->setAttribute (valueKey, settingsVisible_ ? 1 : 0);

    auto* scale = root.createNewChildElement (miscellaneousKey);
    scale->setAttribute (idKey, scaleKey);
    scale->setAttribute (valueKey, (double) uiScale_.load());

    return root;
}

juce::XmlElement KlavorDroviaAudioProcessor::createCurrentProgramXml()
{
    auto root = makeRoot (getName());
    auto properties = makeProperties();
    const int current = currentProgram_;
    const auto& slot = programs_[current];

    properties->setAttribute ("activeChannel", slot.activeChannel.load());

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* channelElement = properties->createNewChildElement ("Channel");
        channelElement->setAttribute ("channel", channel);
        channelElement->setAttribute ("presetPath", slot.presetPath[channel].get());
        writeParameterValues (*channelElement, current, channel);
    }

    root.addChildElement (properties.release());
    return root;
}

void KlavorDroviaAudioProcessor::writeParameterValues (juce::XmlElement& parent, int program, int channel)
{
    // The order of the parameters is free here: each Value element names its parameter by id, and
    // the readers look that id up.
    for (const auto* info : parameterInfos_)
        writeParameterValue (parent, program, channel, info->index, info->maxValue, info->isDiscrete);
}

void KlavorDroviaAudioProcessor::writeParameterValue (juce::XmlElement& parent, int program, int channel,
                                                      int parameterIndex, int maxValue, bool isDiscrete)
{
    // A parameter with a negative maxValue is left out of the XML. The other tests keep the
    // indices below within their arrays.
    if (maxValue < 0 || !isParameterIndex (parameterIndex) || program < 0 || program >= numPrograms || channel < 0
        || channel >= numChannels)
        return;

    const auto& info = *parameterInfos_[parameterIndex];
    jassert (info.maxValue == maxValue && info.isDiscrete == isDiscrete);
    // In builds where jassert checks nothing, isDiscrete would otherwise be an unused parameter.
    juce::ignoreUnused (isDiscrete);

    const float value = programs_[program].values[channel][parameterIndex];
    auto* element = parent.createNewChildElement ("Value");
    element->setAttribute ("property", info.id);
    element->setAttribute ("type", info.getXmlType());
    element->addTextElement (info.toXmlText (value));
}

//==============================================================================
int KlavorDroviaAudioProcessor::loadStateXml (const juce::XmlElement* xml, bool asPreset)
{
    if (xml == nullptr)
        return notThisFormat;

    if (asPreset)
    {
        if (!xml->hasTagName (rootTag))
            return notThisFormat;

        const auto* properties = xml->getChildByName (propertiesTag);

        if (properties == nullptr)
            return notThisFormat;

        // Decided before processing is suspended, so another product's preset leaves the sound and
        // the values as they were.
        if (properties->getAttributeValue (productIdAttribute) != reverseDomainProductId)
            return otherProductPreset;

        // The audio callback is held off from the first value to the last, so it does not render a
        // half-applied preset. Nothing between the two calls may return early, or processing would
        // stay suspended.
        suspendProcessing (true);
        preampInSync_ = false;
        applyPresetValues (properties->getFirstChildElement());
        pushParametersIfPrepared();
        suspendProcessing (false);

        // A newer preset has already been applied by now; the result only reports it. "1.0" gives
        // presetLoaded, "1.1" gives newerVersionPreset, and a missing version reads as 0 and
        // counts as loaded.
        return readDoubleSaturated (properties->getAttributeValue (presetVersionAttribute)) > 1.0 ? newerVersionPreset
                                                                                                  : presetLoaded;
    }

    if (!xml->hasTagName (rootTag))
        return fullStateRead;

    // These stay 0 unless a stored channel matches the active entry, so an activePreset past the
    // last program read, or an active channel with no Channel element, selects program 0, channel
    // 0.
    int foundProgram = 0;
    int foundChannel = 0;

    for (const auto* properties : xml->getChildWithTagNameIterator (propertiesTag))
    {
        const int activePreset = readIntAttribute (*properties, activeEntryAttribute);
        int program = 0;

        // Elements beyond numPrograms are ignored, and programs without an element keep what they
        // had.
        for (const auto* programElement = properties->getFirstChildElement();
             programElement != nullptr && program < numPrograms;
             programElement = programElement->getNextElement(), ++program)
        {
            auto& slot = programs_[program];
            // Clamped before it is stored and compared below: 7 becomes channel 1, and -3 becomes
            // channel 0.
            const int activeChannel = toChannel (readIntAttribute (*programElement, programChannelAttribute));
            slot.activeChannel = activeChannel;
            int channel = 0;

            for (const auto* channelElement = programElement->getFirstChildElement();
                 channelElement != nullptr && channel < numChannels;
                 channelElement = channelElement->getNextElement(), ++channel)
            {
                slot.presetPath[channel].set (readPresetPath (*channelElement));

                if (program == activePreset && channel == activeChannel)
                {
                    foundProgram = program;
                    foundChannel = channel;
                }

                readParameterValues (channelElement->getFirstChildElement(), program, channel);
            }
        }
    }

    // Without this element the setting stays as it is; an element without a value reads as false.
    if (const auto* view = xml->getChildByAttribute (idKey, viewKey))
        settingsVisible_ = view->getBoolAttribute (valueKey, false);

    // Kept as 0 (the default size) or as a scale the editor offers: an open
    // editor's About page and the next editor read it.
    if (const auto* scale = xml->getChildByAttribute (idKey, scaleKey))
        uiScale_ = EditorSize::storedScale (readDoubleSaturated (scale->getStringAttribute (valueKey)));

    // Selection comes last, after the values and paths are in place. If nothing matched, program
    // 0's active channel becomes 0 whatever its own element said.
    currentProgram_ = foundProgram;
    programs_[foundProgram].activeChannel = foundChannel;
    setCurrentProgram (foundProgram);
    return fullStateRead;
}

// Values go through setValueNotifyingHost, so the host learns of each change. Unknown ids are
// skipped, and parameters the preset does not mention keep their value.
void KlavorDroviaAudioProcessor::applyPresetValues (const juce::XmlElement* firstValue)
{
    for (const auto* element = firstValue; element != nullptr; element = element->getNextElement())
    {
        const int index = findParameterIndex (element->getAttributeValue (propertyAttribute));

        if (index >= 0)
            getParameterAt (index)->setValueNotifyingHost (
                parameterInfos_.getUnchecked (index)->fromXmlText (element->getAllSubText()));
    }
}

// Writes the slot directly without telling the host, as it also fills programs that are not
// selected. Callers select the program afterwards.
void KlavorDroviaAudioProcessor::readParameterValues (const juce::XmlElement* firstValue, int program, int channel)
{
    if (program < 0 || program >= numPrograms || channel < 0 || channel >= numChannels)
        return;

    for (const auto* element = firstValue; element != nullptr; element = element->getNextElement())
    {
        const int index = findParameterIndex (element->getAttributeValue (propertyAttribute));

        if (index >= 0)
            programs_[program].values[channel][index] =
                parameterInfos_.getUnchecked (index)->fromXmlText (element->getAllSubText());
    }
}

// False means no difference was found, which includes a null document and one with another root
// tag. Parameters absent from the file are not compared.
bool KlavorDroviaAudioProcessor::differsFromPreset (const juce::XmlElement* xml)
{
    if (xml == nullptr || !xml->hasTagName (rootTag))
        return false;

    for (const auto* properties : xml->getChildWithTagNameIterator (propertiesTag))
    {
        for (const auto* element = properties->getFirstChildElement(); element != nullptr;
             element = element->getNextElement())
        {
            const int index = findParameterIndex (element->getAttributeValue (propertyAttribute));

            if (index < 0)
                continue;

            // Compared with what loading the file would store, so a value that
            // loading keeps within range, or reads as 0, is not a change.
            const auto& info = *parameterInfos_.getUnchecked (index);
            const float fromFile = info.fromXmlText (element->getAllSubText());
            float stored = getStoredParameterValue (index);

            // A parameter with maxValue 0 is on or off, so the stored value is reduced to 1 or 0
            // before it is compared.
            if (info.maxValue == 0)
                stored = ParameterInfo::isOn (stored) ? 1.0f : 0.0f;

            // Tiny deviations are no change: 0.500004 against 0.5 passes as equal, 0.50002 does
            // not.
            if (std::abs (stored - fromFile) >= 0.00001f)
                return true;
        }
    }

    return false;
}

// The counterpart of createCurrentProgramXml: Channel elements stand directly under Properties and
// go into whichever program is selected now, which need not be the one they were saved from.
bool KlavorDroviaAudioProcessor::loadCurrentProgramXml (const juce::XmlElement& xml)
{
    if (!xml.hasTagName (rootTag))
        return false;

    const int current = currentProgram_;
    auto& slot = programs_[current];
    // Declared outside the loop over Properties, so the count runs on across them and at most
    // numChannels channels are read in total.
    int channel = 0;

    for (const auto* properties : xml.getChildWithTagNameIterator (propertiesTag))
    {
        slot.activeChannel = toChannel (readIntAttribute (*properties, activeEntryAttribute));

        for (const auto* channelElement = properties->getFirstChildElement();
             channelElement != nullptr && channel < numChannels; channelElement = channelElement->getNextElement())
        {
            slot.presetPath[channel].set (readPresetPath (*channelElement));
            readParameterValues (channelElement->getFirstChildElement(), current, channel);
            ++channel;
        }
    }

    setCurrentProgram (current);
    return true;
}

// For an unknown id both outputs are left untouched, so the caller must set them beforehand to
// tell that case apart.
void KlavorDroviaAudioProcessor::lookUpValueElement (const juce::XmlElement& valueElement, int& maxValue,
                                                     float& value) const
{
    const int index = findParameterIndex (valueElement.getAttributeValue (propertyAttribute));

    if (index < 0)
        return;

    maxValue = parameterInfos_.getUnchecked (index)->maxValue;
    value = getStoredParameterValue (index);
}

//==============================================================================
void KlavorDroviaAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    copyXmlToBinary (createStateXml (false), destData);
}

void KlavorDroviaAudioProcessor::getCurrentProgramStateInformation (juce::MemoryBlock& destData)
{
    copyXmlToBinary (createCurrentProgramXml(), destData);
}

void KlavorDroviaAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    readStateChunk (data, sizeInBytes, false);
}

void KlavorDroviaAudioProcessor::setCurrentProgramStateInformation (const void* data, int sizeInBytes)
{
    readStateChunk (data, sizeInBytes, true);
}

// False means the chunk was refused and the state is unchanged. The size is checked before
// parsing, so an oversized chunk costs no parsing work.
bool KlavorDroviaAudioProcessor::readStateChunk (const void* data, int sizeInBytes, bool currentProgramOnly)
{
    // Parsed, read and dropped: nothing reads the tree later.
    const auto xml = sizeInBytes <= maxStateChunkBytes ? parseUntrustedXmlFromBinary (data, sizeInBytes) : nullptr;

    // Another document than the product's changes nothing: refused as well.
    if (xml == nullptr || !xml->hasTagName (rootTag))
    {
        noteRefusal();
        return false;
    }

    // Both layouts have the same root tag, so the caller's flag, not the document, decides which
    // reader runs.
    if (currentProgramOnly)
        loadCurrentProgramXml (*xml);
    else
        loadStateXml (xml.get(), false);

    return true;
}
