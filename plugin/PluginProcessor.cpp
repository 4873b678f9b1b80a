/*
 * Connects the host's parameters, programs and audio blocks to the preamp. A parameter change
 * arrives in parameterValueChanged, and applyParameterChange stores it in the current program's
 * active channel and hands it to the preamp; setCurrentProgram goes the other way and sends a
 * slot's stored values out through the parameters. isPrepared_ keeps audio and
 * pushParametersIfPrepared away from the preamp until prepareToPlay has run, and preampInSync_
 * holds back single-parameter notifications until a full push has been made.
 */
#include "plugin/PluginProcessor.h"

#include "gui/PluginEditor.h"
#include "plugin/FileNames.h"

#include "resources/About.h"
#include "resources/ProductSettings.h"

namespace
{
const juce::String productName{ "Klavor Drovia" };
const juce::String initialPresetName{ "Distortion" };

// Set while the processor announces its values, so that its own listener
// does not take the announcement for a change.
thread_local bool announcingValues = false;

thread_local KlavorDroviaAudioProcessor* lastCreatedOnThisThread = nullptr;
// Top of a per-thread stack of watches, linked through outer_; null when nobody is watching.
thread_local KlavorDroviaAudioProcessor::RefusalWatch* innermostWatch = nullptr;

// All nine float parameters share this range.
juce::NormalisableRange<float> unitRange() { return { 0.0f, 1.0f, 0.00001f, 1.0f, false }; }

std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const char* name, float defaultValue)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{ id, 1 }, name, unitRange(), defaultValue);
}
} // namespace

KlavorDroviaAudioProcessor::KlavorDroviaAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , presetFileExtension_ (presetExtension)
{
    // The order of these calls fixes each parameter's index, because addPluginParameter numbers
    // them by the list's current size. It must match ParameterIndex, or stored values and preamp
    // settings would go to the wrong parameter.
    onBypassParam_ = addPluginParameter (
        std::make_unique<juce::AudioParameterBool> (juce::ParameterID{ "KDRV_000000", 1 }, "onBypass", true));
    inputVolParam_ = addPluginParameter (makeFloat ("KDRV_000010", "inputVol", 0.5f));
    boostOffOnParam_ = addPluginParameter (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID{ "KDRV_000100", 1 }, "boostOffOn", juce::StringArray{ "Boost Off", "Boost On" }, 1));
    boostLevelParam_ = addPluginParameter (makeFloat ("KDRV_000200", "boostLevel", 0.784f));
    edgeParam_ = addPluginParameter (makeFloat ("KDRV_000300", "edge", 0.768f));
    gainParam_ = addPluginParameter (makeFloat ("KDRV_000400", "gain", 0.568f));
    lowParam_ = addPluginParameter (makeFloat ("KDRV_000500", "low", 1.0f));
    highParam_ = addPluginParameter (makeFloat ("KDRV_000600", "high", 0.236f));
    levelParam_ = addPluginParameter (makeFloat ("KDRV_000700", "level", 0.42f));
    dryWetParam_ = addPluginParameter (makeFloat ("KDRV_000800", "dryWet", 1.0f));
    oversamplingParam_ = addPluginParameter (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID{ "KDRV_000810", 1 }, "oversampling", juce::StringArray{ "1 x", "2 x", "4 x", "8 x" }, 0));

    jassert (parameterInfos_.size() == numParameters);

    // Needs the complete parameter list and the preset extension, since it fills the slots from
    // both.
    initialisePrograms();
    lastCreatedOnThisThread = this;
}

KlavorDroviaAudioProcessor::~KlavorDroviaAudioProcessor()
{
    // A newer instance may have replaced this one: after creating A and then B, destroying A must
    // leave the pointer at B.
    if (lastCreatedOnThisThread == this)
        lastCreatedOnThisThread = nullptr;
}

KlavorDroviaAudioProcessor* KlavorDroviaAudioProcessor::getLastCreatedOnThisThread() { return lastCreatedOnThisThread; }

KlavorDroviaAudioProcessor::RefusalWatch::RefusalWatch() noexcept
    : outer_ (innermostWatch)
{
    innermostWatch = this;
}

KlavorDroviaAudioProcessor::RefusalWatch::~RefusalWatch()
{
    // Watches must end in the reverse order of their creation, as scoped objects do, for this to
    // restore the right one.
    innermostWatch = outer_;

    // A refusal is noted only on the innermost watch, so it is passed outwards here for the
    // enclosing watch to see it too.
    if (outer_ != nullptr && refused_)
        outer_->refused_ = true;
}

void KlavorDroviaAudioProcessor::noteRefusal()
{
    if (innermostWatch != nullptr)
        innermostWatch->refused_ = true;
}

// Keeps the concrete parameter type, which selects the ParameterInfo constructor and lets the
// caller store a typed pointer.
template <typename ParameterType>
ParameterType* KlavorDroviaAudioProcessor::addPluginParameter (std::unique_ptr<ParameterType> parameter)
{
    auto* raw = parameter.get();
    // Read before the parameter is added, so the size is the index it is about to get.
    const int index = getParameters().size();
    // The processor takes ownership here; raw remains valid for as long as the processor keeps the
    // parameter.
    addParameter (parameter.release());
    parameterInfos_.add (new ParameterInfo (index, *raw));
    raw->addListener (this);
    return raw;
}

//==============================================================================
const juce::String KlavorDroviaAudioProcessor::getName() const { return productName; }

void KlavorDroviaAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    currentBlockSize_ = samplesPerBlock;
    // True only when the block exceeds the largest one so far: preparing with 512, 256 and 512
    // samples gives true, false, false, as maxBlockSize_ never shrinks.
    const bool grew = samplesPerBlock > maxBlockSize_;

    if (grew)
        maxBlockSize_ = samplesPerBlock;

    preamp_.setSampleRate ((float) sampleRate);
    preamp_.setBlockSize (currentBlockSize_, grew);
    pushAllParametersToPreamp();
    // Set after the push, so that before the first preparation is complete processBlock never
    // reaches the preamp.
    isPrepared_ = true;
    announceParameterValues();
}

void KlavorDroviaAudioProcessor::activateLv2Instance()
{
    pushParametersIfPrepared();
    announceParameterValues();
}

void KlavorDroviaAudioProcessor::announceParameterValues()
{
    if (wrapperType != wrapperType_LV2)
        return;

    // Listeners are called synchronously on this thread, so a thread-local flag silences just this
    // announcement; a real change made on another thread meanwhile is still stored. The setter
    // restores the flag on leaving.
    const juce::ScopedValueSetter<bool> announcing (announcingValues, true);

    for (int i = 0; i < getParameterCount(); ++i)
    {
        auto* parameter = getParameterAt (i);
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
    }
}

// The preamp's timer stops working on it until the next preparation.
void KlavorDroviaAudioProcessor::releaseResources() { preamp_.release(); }

void KlavorDroviaAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numBufferChannels = buffer.getNumChannels();
    const int ins = juce::jmin (getTotalNumInputChannels(), numBufferChannels);
    const int outs = juce::jmin (getTotalNumOutputChannels(), numBufferChannels);

    // Outputs without a matching input may hold leftover data, so they are silenced before any
    // early return.
    for (int channel = ins; channel < outs; ++channel)
        buffer.clear (channel, 0, numSamples);

    // Until prepared, the input channels stay in the buffer unprocessed. The channel check also
    // protects the getWritePointer (0) call below.
    if (!isPrepared_ || numSamples == 0 || numBufferChannels == 0)
        return;

    // setCurrentProgram suspends processing while it rewrites the parameters; blocks that see this
    // are silent.
    if (isSuspended())
    {
        for (int channel = 0; channel < outs; ++channel)
            buffer.clear (channel, 0, numSamples);
        return;
    }

    preamp_.setRenderingOffline (isNonRealtime());

    // The preamp works in place. With at most one input, channel 0 is processed once and a second
    // output, cleared above, receives a copy of the result.
    if (ins <= 1)
    {
        preamp_.processMono (buffer.getWritePointer (0), numSamples);

        if (outs >= 2)
            buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);
    }
    else
    {
        preamp_.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
    }
}

double KlavorDroviaAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool KlavorDroviaAudioProcessor::acceptsMidi() const { return false; }
bool KlavorDroviaAudioProcessor::producesMidi() const { return false; }
bool KlavorDroviaAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* KlavorDroviaAudioProcessor::createEditor()
{
    return new KlavorDroviaAudioProcessorEditor (*this);
}

bool KlavorDroviaAudioProcessor::hasEditor() const { return true; }

int KlavorDroviaAudioProcessor::getNumPrograms() { return numPrograms; }
int KlavorDroviaAudioProcessor::getCurrentProgram() { return currentProgram_; }

void KlavorDroviaAudioProcessor::setCurrentProgram (int index)
{
    if (index < 0 || index >= numPrograms)
        return noteRefusal();

    // Must come before the values are sent: each setValueNotifyingHost below returns through
    // parameterValueChanged and writes to the current slot, which would otherwise still be the old
    // program's.
    currentProgram_ = index;
    suspendProcessing (true);
    // Makes applyParameterChange skip parameterChanged for each value in the loop. The full push
    // afterwards applies them together and sets the flag again; if not yet prepared, it stays
    // false until prepareToPlay.
    preampInSync_ = false;

    const auto& slot = programs_[index];
    const int channel = slot.activeChannel;

    for (int i = 0; i < getParameterCount(); ++i)
        getParameterAt (i)->setValueNotifyingHost (slot.values[channel][i]);

    pushParametersIfPrepared();
    suspendProcessing (false);

    parametersChanged_ = true;
    programChanged_ = true;
    presetCheckPending_ = true;
}

const juce::String KlavorDroviaAudioProcessor::getProgramName (int index)
{
    if (index < 0 || index >= numPrograms)
        return {};

    // Hosts list the programs by these names (a VST3 program list, the LV2
    // bundle's presets written from a new instance, whose programs all hold
    // the same preset): the number keeps every entry distinct, and its two
    // digits keep the programs' order in hosts that sort the list by name.
    return juce::String (index + 1).paddedLeft ('0', 2) + ": "
           + fileNameForDisplay (presetsFolder.getChildFile (productId)
                                     .getChildFile (programs_[index].activePresetPath().get())
                                     .getFileNameWithoutExtension());
}

void KlavorDroviaAudioProcessor::changeProgramName (int, const juce::String&) {}

bool KlavorDroviaAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    // Input and output must match, so only mono to mono and stereo to stereo are accepted.
    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
void KlavorDroviaAudioProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    if (!isParameterIndex (parameterIndex) || announcingValues)
        return;

    applyParameterChange (parameterIndex, newValue);
    presetCheckPending_ = true;
}

void KlavorDroviaAudioProcessor::parameterGestureChanged (int, bool) {}

//==============================================================================
void KlavorDroviaAudioProcessor::applyParameterChange (int index, float value)
{
    if (!isParameterIndex (index))
        return;

    auto& slot = getCurrentSlot();
    // The slot keeps the value as it was sent, while the preamp gets what the parameter reports,
    // which may have been snapped to a legal step. For the four oversampling choices, 0.3 is
    // stored as 0.3 but reads back as 1/3.
    slot.values[slot.activeChannel.load()][index] = value;
    parametersChanged_ = true;

    preamp_.setParameter (index, getParameterAt (index)->getValue());

    if (preampInSync_ && index < numParameters)
        preamp_.parameterChanged (index);
}

// Stores nothing itself: the parameter's listener call leads to applyParameterChange, which
// updates the slot and the preamp.
void KlavorDroviaAudioProcessor::setParameterNotifyingHost (int index, float value)
{
    if (isParameterIndex (index))
        getParameterAt (index)->setValueNotifyingHost (value);
}

// Returns the normalised value from the active channel of the current program, not the parameter's
// own, or 0 for an index out of range.
float KlavorDroviaAudioProcessor::getStoredParameterValue (int index) const
{
    if (!isParameterIndex (index))
        return 0.0f;

    const auto& slot = getCurrentSlot();
    return slot.values[slot.activeChannel.load()][index];
}

// Copies only the table's values, one atomic at a time. Preset paths stay as they are, and neither
// the parameters nor the preamp are told, so a caller that copies into the active channel has to
// send the values on itself.
void KlavorDroviaAudioProcessor::copyChannelValues (int fromChannel, int toChannel)
{
    if (fromChannel < 0 || fromChannel >= numChannels || toChannel < 0 || toChannel >= numChannels)
        return;

    auto& slot = getCurrentSlot();

    for (int i = 0; i < numParameters; ++i)
        slot.values[toChannel][i] = slot.values[fromChannel][i].load();
}

// Gives both channels of every program the same defaults and preset path. It uses setValue, which
// does not call listeners, so parameterValueChanged is not triggered while the slots are being
// filled.
void KlavorDroviaAudioProcessor::initialisePrograms()
{
    currentProgram_ = 0;
    const auto initialPath = initialPresetName + "." + presetFileExtension_;

    for (auto& slot : programs_)
    {
        slot.activeChannel = 0;

        for (int channel = 0; channel < numChannels; ++channel)
        {
            slot.presetPath[channel].set (initialPath);

            for (int i = 0; i < getParameterCount(); ++i)
            {
                const float value = getDefaultParameterValue (i);
                slot.values[channel][i] = value;
                getParameterAt (i)->setValue (value);
            }
        }
    }
}

// Takes the values from the parameters, not from the slot, so they must already hold the current
// program's values. The in-sync flag is raised last, once the preamp has the complete set.
void KlavorDroviaAudioProcessor::pushAllParametersToPreamp()
{
    preamp_.initialise();

    for (int i = 0; i < numParameters; ++i)
        preamp_.setParameter (i, getParameterAt (i)->getValue());

    preamp_.applyAllParameters();
    preampInSync_ = true;
}

void KlavorDroviaAudioProcessor::pushParametersIfPrepared()
{
    if (isPrepared_)
        pushAllParametersToPreamp();
}

// A notification dropped while out of sync is not lost, because the next full push reads every
// parameter again.
void KlavorDroviaAudioProcessor::notifyPreampParameterChanged (int index)
{
    if (preampInSync_ && index >= 0 && index < numParameters)
        preamp_.parameterChanged (index);
}

float KlavorDroviaAudioProcessor::getDefaultParameterValue (int index) const
{
    return isParameterIndex (index) ? parameterInfos_.getUnchecked (index)->getNormalisedDefault() : 0.0f;
}

juce::String KlavorDroviaAudioProcessor::getParameterIdAt (int index) const
{
    return isParameterIndex (index) ? parameterInfos_.getUnchecked (index)->id : juce::String();
}

//==============================================================================
juce::AudioProcessorParameter* KlavorDroviaAudioProcessor::getParameterAt (int index) const
{
    // Callers must check the index first: the assertion works only in debug builds and
    // getUnchecked does no range check of its own.
    jassert (isParameterIndex (index));
    return getParameters().getUnchecked (index);
}

// Searches linearly for an exact, case-sensitive match; -1 means that no parameter has this ID.
int KlavorDroviaAudioProcessor::findParameterIndex (const juce::String& id) const
{
    for (int i = 0; i < getParameterCount(); ++i)
        if (parameterInfos_.getUnchecked (i)->id == id)
            return i;

    return -1;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new KlavorDroviaAudioProcessor(); }
