#pragma once

#include "dsp/OrvoPreamp.h"
#include "plugin/Parameters.h"
#include "plugin/ProgramSlot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

// The plug-in as the host sees it: buses, the eleven parameters, twelve
// programs of two channels, the state and preset XML, and the hand-over of
// every block to the preamp. Members are public: the editor reads and writes
// several of them directly.
class KlavorDroviaAudioProcessor
    : public juce::AudioProcessor
    , public juce::AudioProcessorParameter::Listener
{
public:
    static constexpr int numPrograms = 12;
    static constexpr int numChannels = ProgramSlot::numChannels;

    // The largest state chunk read. The product's own state is at most about
    // 0.6 MB (every preset path at its longest, every character escaped) and
    // usually 20 KB; a larger chunk is damaged or hostile, and refusing it
    // bounds what reading one costs (time and memory) on the host's thread.
    static constexpr int maxStateChunkBytes = 8 * 1024 * 1024;
    // The longest preset path a state may store, in the bytes it names on
    // disk (plugin/FileNames.h): the platform's path limit. A longer one is no
    // path this machine can open, and JUCE's path clean-up takes time
    // quadratic in its length.
    static constexpr int maxPresetPathBytes = 4096;

    // Results of loadStateXml.
    enum LoadResult : int
    {
        notThisFormat = 0,
        presetLoaded = 1,
        otherProductPreset = 2,
        newerVersionPreset = 4,
        fullStateRead = 5
    };

    KlavorDroviaAudioProcessor();
    ~KlavorDroviaAudioProcessor() override;

    //==========================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;
    // The two overrides above: false when the chunk is refused (too large or
    // unreadable), and nothing has changed then.
    bool readStateChunk (const void* data, int sizeInBytes, bool currentProgramOnly);

    // JUCE's clients report every state and program they hand the processor
    // as taken (its setters return nothing), so the format entry points watch
    // what the processor refuses instead: a watch sees the refusals made on
    // its thread while it lives (a state chunk too large or unreadable, a
    // program number out of range).
    class RefusalWatch
    {
    public:
        RefusalWatch() noexcept;
        ~RefusalWatch();
        bool sawRefusal() const noexcept { return refused_; }

    private:
        friend class KlavorDroviaAudioProcessor;
        RefusalWatch* const outer_;
        bool refused_ = false;

        JUCE_DECLARE_NON_COPYABLE (RefusalWatch)
    };

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==========================================================================
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    //==========================================================================
    void applyParameterChange (int index, float value);
    void setParameterNotifyingHost (int index, float value);
    float getStoredParameterValue (int index) const;
    void copyChannelValues (int fromChannel, int toChannel);
    void initialisePrograms();
    void pushAllParametersToPreamp();
    void pushParametersIfPrepared();
    void notifyPreampParameterChanged (int index);

    // Tells the host every parameter's value, in the LV2 build only: JUCE's
    // LV2 wrapper sends a value only when it changes, so a host would not know
    // the values the plug-in starts with. Other formats' hosts would take the
    // announcement for the user's edits.
    void announceParameterValues();

    // The LV2 host activates the instance: everything that depends on the
    // audio processed so far is set back as preparation leaves it, and the
    // host is told the values. Never concurrent with processing.
    void activateLv2Instance();

    // The processor that the factory made last on the calling thread.
    static KlavorDroviaAudioProcessor* getLastCreatedOnThisThread();

    // The normalised default of a parameter; 0 for an index out of range.
    float getDefaultParameterValue (int index) const;
    // The ID of a parameter; empty for an index out of range.
    juce::String getParameterIdAt (int index) const;

    //==========================================================================
    // State and preset XML (PluginStateXml.cpp).
    juce::XmlElement createStateXml (bool presetOnly);
    juce::XmlElement createCurrentProgramXml();
    void writeParameterValues (juce::XmlElement& parent, int program, int channel);
    void writeParameterValue (juce::XmlElement& parent, int program, int channel, int parameterIndex, int maxValue,
                              bool isDiscrete);
    int loadStateXml (const juce::XmlElement* xml, bool asPreset);
    void applyPresetValues (const juce::XmlElement* firstValue);
    void readParameterValues (const juce::XmlElement* firstValue, int program, int channel);
    bool differsFromPreset (const juce::XmlElement* xml);
    bool loadCurrentProgramXml (const juce::XmlElement& xml);
    void lookUpValueElement (const juce::XmlElement& valueElement, int& maxValue, float& value) const;

    //==========================================================================
    int currentBlockSize_ = 512;
    int maxBlockSize_ = 0;
    std::atomic<int> currentProgram_{ 0 };
    ProgramSlot programs_[numPrograms];

    ProgramSlot& getCurrentSlot() { return programs_[juce::jlimit (0, numPrograms - 1, currentProgram_.load())]; }
    const ProgramSlot& getCurrentSlot() const
    {
        return programs_[juce::jlimit (0, numPrograms - 1, currentProgram_.load())];
    }

    juce::OwnedArray<ParameterInfo> parameterInfos_;

    juce::AudioParameterBool* onBypassParam_ = nullptr;
    juce::AudioParameterFloat* inputVolParam_ = nullptr;
    juce::AudioParameterChoice* boostOffOnParam_ = nullptr;
    juce::AudioParameterFloat* boostLevelParam_ = nullptr;
    juce::AudioParameterFloat* edgeParam_ = nullptr;
    juce::AudioParameterFloat* gainParam_ = nullptr;
    juce::AudioParameterFloat* lowParam_ = nullptr;
    juce::AudioParameterFloat* highParam_ = nullptr;
    juce::AudioParameterFloat* levelParam_ = nullptr;
    juce::AudioParameterFloat* dryWetParam_ = nullptr;
    juce::AudioParameterChoice* oversamplingParam_ = nullptr;

    std::atomic<bool> isPrepared_{ false };
    std::atomic<bool> preampInSync_{ false };
    OrvoPreamp preamp_;
    // The last editor's width / 650; 0 until an editor was shown, so that a
    // new instance's editor opens at the user's default size.
    std::atomic<float> uiScale_{ 0.0f };
    std::atomic<bool> settingsVisible_{ false };
    std::atomic<bool> presetCheckPending_{ false };
    std::atomic<bool> parametersChanged_{ false };
    std::atomic<bool> programChanged_{ false };
    juce::String presetFileExtension_;

private:
    // Tells the thread's watch, if any, that a state or program was refused.
    static void noteRefusal();

    int getParameterCount() const { return parameterInfos_.size(); }
    bool isParameterIndex (int index) const { return index >= 0 && index < getParameterCount(); }
    juce::AudioProcessorParameter* getParameterAt (int index) const;
    int findParameterIndex (const juce::String& id) const;

    template <typename ParameterType>
    ParameterType* addPluginParameter (std::unique_ptr<ParameterType> parameter);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KlavorDroviaAudioProcessor)
};
