#pragma once

#include "dsp/DspBase.h"
#include "dsp/OrvoAllStages.h"
#include "dsp/OversamplingAlignment.h"
#include "dsp/SmoothVolume.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// The preamp engine: input volume, meter, the normal and boost chains at 1x to
// 8x oversampling, the aligned dry path and dry/wet mix, wrapped in click-free
// on/off, chain-change and oversampling fades.
//
// Threads. setParameter and parameterChanged may run on any thread, the audio
// thread included (plug-in formats deliver automation there): they only store
// values and raise requests, never block and never allocate. The audio thread
// owns the fades and every chain it runs, takes the requests at the start of
// each block and applies pot changes to its chains itself. Work that takes
// time (preparing and warming up a chain) runs on the message thread, in the
// 10 Hz timer or at once when the change comes from the message thread, and
// on the preparing thread in applyAllParameters; those non-audio threads
// serialise on one mutex. A chain being prepared is fenced off from the audio
// thread by a busy mask, so the audio thread never runs a chain another thread
// is writing and never waits for one.
//
// Lifetime. The host may free, release or prepare the module again on a
// thread of its own while the timer works on the message thread (JUCE's LV2
// and VST3 clients run their message loop on a thread of their own on Linux):
// each of these waits for a callback that is running, and later callbacks do
// nothing.
class OrvoPreamp
    : public ModuleModel
    , public juce::Timer
{
public:
    enum Parameter
    {
        onBypass,
        inputVolume,
        boostOffOn,
        boostLevel,
        edge,
        gain,
        low,
        high,
        level,
        dryWet,
        oversampling,
        numParameters
    };

    OrvoPreamp();
    ~OrvoPreamp() override;

    void setSampleRate (float fs) override;
    void initialise() override;
    void clearState() override;
    void reset() override;
    void setDefaults() override;
    void update() override;
    void processStereo (float* left, float* right, int n) override;
    void processMono (float* samples, int n) override;
    void setParameter (int index, float value) override;
    float getParameter (int index) const override;
    void parameterChanged (int index) override;
    float getParameterDefault (int index) override;
    const char* getParameterName (int index) override;
    void setBlockSize (int n, bool reallocate) override;
    void allocateBuffers (int n, bool reallocate) override;
    void applyAllParameters() override;

    void timerCallback() override;

    // Whether the host renders offline (faster or slower than real time), set
    // by the audio thread before each block. Offline, the audio thread does
    // the work the timer would do, in the block that needs it (it may wait
    // and allocate then), so the output does not depend on the render's
    // speed, and an oversampling change fades through silence as briefly as
    // switching on and off.
    void setRenderingOffline (bool offline) { offline_ = offline; }

    // Stops the timer's work until applyAllParameters prepares the module
    // again: waits for a callback that is running, and later ones do nothing.
    // Any thread but the audio thread, the message thread included.
    void release();

    void startOnOffFade();
    void switchBoostChain();
    void requestOversamplingChange();
    void applyOversamplingChange (int chain);
    void warmUpChain (int chain);

    // Single cases of setParameter and parameterChanged: they store a value
    // or raise a request (any thread).
    void setOnRequested (bool on);
    void setInputGain (float gainFactor);
    void setDryWet (float wetShare);
    void setBoostIndex (int chain);
    void setOversamplingRequest (int index);
    void updateEdgeStage (int chain);
    void updateLevelStage (int chain);
    void updateToneStackStage (int chain);

    // Input meter, 0 to 1: peak with a 0.2 s release. Any thread.
    float getInputLevel() const { return inputLevel_.load (std::memory_order_relaxed); }

    // Fade state, as last published by the audio thread (for tests and views).
    int getState() const { return publishedState_.load (std::memory_order_relaxed); }
    // The chain heard outside a cross-fade (0 normal, 1 boost), as last published.
    int getAudibleChain() const { return publishedAudibleChain_.load (std::memory_order_relaxed); }
    bool isCrossfading() const { return publishedChains_.load (std::memory_order_relaxed) == bothChains; }
    bool isReady() const { return ready_.load (std::memory_order_acquire); }
    // The switches as last set: what the chain plays once a change has run.
    bool isOnRequested() const { return onRequested_.load (std::memory_order_acquire); }
    int getBoostIndex() const { return boostIndex_.load (std::memory_order_relaxed); }
    // True while another thread prepares or warms up a chain.
    bool isPreparing() const { return chainsBusy_.load (std::memory_order_acquire) != 0; }

    // Fade and warm-up lengths in samples at a rate.
    static int onOffFadeLength (float fs);
    static int oversamplingFadeLength (float fs);
    static int crossfadeLength (float fs);
    static int warmUpLength (float fs);

private:
    // Hand-over of an oversampling change from the audio thread (its output
    // is held silent or off) to the timer that applies it.
    enum HandOver
    {
        handOverIdle,
        handOverOffered,
        handOverTaken
    };

    static constexpr int normalChainBit = 1;
    static constexpr int boostChainBit = 2;
    static constexpr int bothChains = normalChainBit | boostChainBit;
    static constexpr int alignmentBit = 4;
    static constexpr int blockPathBit = 8; // scratch buffers, fades, input volume
    static constexpr int everything = bothChains | alignmentBit | blockPathBit;
    static int chainBit (int chain) { return chain == 0 ? normalChainBit : chain == 1 ? boostChainBit : 0; }

    // Holds the preparation mutex and fences the parts in mask off from the
    // audio thread.
    class PreparingScope
    {
    public:
        PreparingScope (OrvoPreamp& preamp, int mask)
            : preamp_ (preamp)
            , lock_ (preamp.prepareMutex_)
            , mask_ (mask)
        {
            preamp_.beginPreparing (mask_);
        }
        ~PreparingScope() { preamp_.endPreparing (mask_); }

    private:
        OrvoPreamp& preamp_;
        std::lock_guard<std::mutex> lock_;
        int mask_;
    };

    void storeParameter (int index, float value);
    void markPotChanged (int chain, unsigned bits);
    void copyTables();
    void handTablesToChains();

    // Audio thread.
    void processBlock (float* left, float* right, int n);
    void takeRequests();
    void takeCrossfadeRequests();
    bool isChangePending() const;
    bool isOnOffWaiting() const;
    void offerChangeIfHeld();
    int changeFadeLength() const;
    void runPendingWorkNow();
    void applyHeldChangeNow();
    bool applyChangeAtSilence (int& usable);
    int samplesToSilence() const;
    void startFadeInFromSilence();
    void followDryWet (int usable);
    static void screen (float* left, float* right, int n, float limit);
    void applyPotChanges (int usable);
    void processPiece (float* left, float* right, int n, int usable);
    void processActiveChain (float* left, float* right, int n, int usable);
    void startCrossfadeTo (int chain);
    void finishCrossfade();
    void runChain (int chain, float* left, float* right, int n);
    void mixFade (float* left, float* right, int n);
    void mixCrossfade (float* left, float* right, const float* newLeft, const float* newRight, int n);
    void updateMeter (const float* left, const float* right, int n);
    void resetFromAudioThread (int usable);
    void publish();
    int enterChains (int wanted);
    void leaveChains();

    // Non-audio threads, with prepareMutex_ held.
    void beginPreparing (int mask);
    void endPreparing (int mask);
    void prepareAndPostBoostSwitch();
    void applyOversamplingChangeLocked (int chain);
    void warmUpChainLocked (int chain);
    void runWarmUp (int chain);
    void runTimerWork();
    void pushPotsInto (int chain);

    template <typename F>
    void withChain (int chain, F&& f)
    {
        if (chain == 0)
            f (normalChain_);
        else if (chain == 1)
            f (boostChain_);
    }

    bool tablesLoaded_ = false;
    OrvoAllStages normalChain_;
    OrvoBoostAllStages boostChain_;

    // Requests from any thread to the audio thread.
    std::atomic<bool> onRequested_{ true };
    std::atomic<bool> onOffFadeRequested_{ false };
    std::atomic<int> crossfadeRequest_{ -1 };
    std::atomic<unsigned> dirtyPots_[2]{};

    // Values set from any thread, read by the audio and preparing threads.
    std::atomic<float> potValues_[numParameters]{};
    std::atomic<float> dryWet_{ 1.0f };
    std::atomic<int> boostIndex_{ 0 };
    std::atomic<int> requestedOversampling_{ 0 };
    std::atomic<int> startedOversampling_{ -1 };
    std::atomic<bool> boostSwitchPending_{ false };

    // Oversampling changes: counted as requested, and the count the last
    // application covered.
    std::atomic<unsigned> requestGeneration_{ 0 };
    std::atomic<unsigned> appliedGeneration_{ 0 };
    std::atomic<int> handOver_{ handOverIdle };

    std::atomic<bool> audioSeen_{ false };
    std::atomic<bool> warmUpRequested_{ false };
    std::atomic<bool> ready_{ false };
    std::atomic<bool> timerStarted_{ false };

    // Chain fence: bits of the chains (and dry path) the audio thread is in,
    // and of those a non-audio thread is preparing.
    std::atomic<int> chainsInUse_{ 0 };
    std::atomic<int> chainsBusy_{ 0 };

    // Published by the audio thread.
    std::atomic<int> publishedState_{ 0 };
    std::atomic<int> publishedAudibleChain_{ 0 };
    std::atomic<int> publishedChains_{ 0 };
    std::atomic<float> inputLevel_{ 0.0f };

    // Audio-thread state (written elsewhere only while no block runs).
    bool onApplied_ = false;
    bool offline_ = false;
    // No block has run since the last preparation: nothing was heard yet.
    bool freshlyPrepared_ = false;
    int state_ = 0;
    float fadeStep_ = 0.0f;
    float wetGain_ = 0.0f, fadeSourceGain_ = 1.0f;
    float meterRelease_ = 1.0f;
    int audibleChain_ = 0;
    int crossfadeChain_ = 0;
    bool crossfadeActive_ = false;
    float oldChainGain_ = 1.0f, newChainGain_ = 0.0f;

    // Chain that stage updates and oversampling changes address (preparing threads).
    int activeChain_ = -1;

    SmoothVolumeFx inputVolume_;
    GainRamp<float> dryWetRamp_;
    float dryWetTarget_ = 1.0f;
    // Samples until a held dry/wet glide starts; how long the dry share has been 0.
    int dryWetHold_ = 0;
    int dryUnheardFor_ = 0;
    OversamplingAlignment alignment_;

    std::vector<float> fadeBufferL_, fadeBufferR_, chainBufferL_, chainBufferR_, dryBufferL_, dryBufferR_;
    std::unique_ptr<float[]> parameterStorage_;
    std::shared_ptr<const std::vector<float>> tubeTables_;

    std::mutex prepareMutex_;

    // Timer callbacks between their first and last touch of this object; the
    // destructor waits for them.
    std::atomic<int> callbacksInside_{ 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvoPreamp)
};
