#include "dsp/OrvoPreamp.h"

#include "dsp/FlushToZero.h"
#include "dsp/SharedTubeTables.h"
#include "dsp/TubeTableLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace
{
const char* const parameterNames[] = { "OnBypass", "InputVolume", "BoostOffOn", "BoostLevel", "Edge",        "Gain",
                                       "Low",      "High",        "Level",      "DryWet",     "Oversampling" };
constexpr float parameterDefaults[] = { 1.0f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.0f };

// Stages whose pot moved since the audio thread last updated them.
enum PotBits : unsigned
{
    boostLevelPot = 1,
    edgePot = 2,
    gainPot = 4,
    toneStackPot = 8
};

// The chain's input is limited to 60 dB above full scale, far past where the
// first tube saturates, so no filter in it overflows.
constexpr float inputLimit = 1000.0f;

// The meter snaps to 0 below this.
constexpr float meterFloor = 2.0e-8f;
// Peak meter release: a factor e every 0.2 s.
constexpr float meterReleaseMs = 200.0f;

// The stored values are written by whichever thread sets a parameter, the
// audio thread included, and read back by the preparing thread.
void storeValue (float& slot, float value) { __atomic_store (&slot, &value, __ATOMIC_RELAXED); }

float loadValue (const float& slot)
{
    float value;
    __atomic_load (&slot, &value, __ATOMIC_RELAXED);
    return value;
}

// How long a module freed off the message thread waits for its turn there.
constexpr int messageThreadTurnMs = 1000;

// JUCE's timer thread picks a timer under its lock but calls it after letting
// go, so a callback may still start after stopTimer returned on another
// thread. The message thread handles one message at a time: once a message
// posted now has had its turn, such a callback is over. A message thread that
// gives no turn within the time is held elsewhere (a host may be waiting for
// this very thread), not about to call us. One that this thread holds locked
// (JUCE's VST3 client frees its processor so) waits inside that lock.
void waitForMessageThreadTurn()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->isThisTheMessageThread() || mm->currentThreadHasLockedMessageManager())
        return;

    auto turn = std::make_shared<juce::WaitableEvent>();
    if (juce::MessageManager::callAsync ([turn] { turn->signal(); }))
        turn->wait (messageThreadTurnMs);
}
} // namespace

OrvoPreamp::OrvoPreamp()
{
    parameterStorage_ = std::make_unique<float[]> ((size_t) numParameters);
    parameterValues_ = parameterStorage_.get();
    name_ = "OrvoPreamp";
    numParameters_ = numParameters;

    for (int i = 0; i < numParameters; ++i)
        storeParameter (i, parameterDefaults[i]);
    pushPotsInto (0);
    pushPotsInto (1);

    copyTables();
    tablesLoaded_ = true;
    handTablesToChains();

    clearState();
    setDefaults();
}

OrvoPreamp::~OrvoPreamp()
{
    release();

    // A callback that came in as release let go of the mutex finds the module
    // unready and returns at once.
    while (callbacksInside_.load (std::memory_order_seq_cst) != 0)
        std::this_thread::yield();

    if (timerStarted_.load (std::memory_order_acquire))
        waitForMessageThreadTurn();
}

void OrvoPreamp::release()
{
    stopTimer();
    // A running callback holds the mutex for all its work.
    const std::lock_guard<std::mutex> lock (prepareMutex_);
    ready_.store (false, std::memory_order_release);
}

//==============================================================================
// One copy for every preamp of the process: the tables are read-only.
void OrvoPreamp::copyTables() { tubeTables_ = sharedTubeTables(); }

void OrvoPreamp::handTablesToChains()
{
    normalChain_.setTubeTables (tubeTables_->data());
    boostChain_.setTubeTables (tubeTables_->data());
}

//==============================================================================
void OrvoPreamp::setSampleRate (float fs)
{
    const PreparingScope preparing (*this, everything);
    // Preparing again: the timer leaves the module alone until applyAllParameters.
    ready_.store (false, std::memory_order_release);
    DspBase::setSampleRate (fs);
    inputVolume_.setSampleRate (fs);
    dryWetRamp_.setLength (SZBase::rampLengthForRate (fs));
    normalChain_.setSampleRate (fs);
    boostChain_.setSampleRate (fs);
    alignment_.setSampleRate (fs);
}

void OrvoPreamp::clearState()
{
    inputVolume_.clearState();
    normalChain_.clearState();
    boostChain_.clearState();
    alignment_.clearState();
}

void OrvoPreamp::initialise()
{
    const PreparingScope preparing (*this, everything);
    clearState();
    setDefaults();
}

void OrvoPreamp::reset()
{
    {
        const PreparingScope preparing (*this, everything);
        clearState();
    }
    if (audioSeen_.load (std::memory_order_relaxed))
        warmUpRequested_.store (true, std::memory_order_release);
}

void OrvoPreamp::setDefaults()
{
    activeChain_ = -1;
    startedOversampling_.store (-1, std::memory_order_relaxed);
    inputVolume_.setDefaults();
    normalChain_.setDefaults();
    boostChain_.setDefaults();
    alignment_.setDefaults();
}

void OrvoPreamp::update()
{
    startOnOffFade();
    switchBoostChain();
    {
        const PreparingScope preparing (*this, blockPathBit);
        inputVolume_.update();
    }
    applyOversamplingChange (activeChain_);
}

//==============================================================================
float OrvoPreamp::getParameterDefault (int index)
{
    return index >= 0 && index < numParameters ? parameterDefaults[index] : 0.0f;
}

const char* OrvoPreamp::getParameterName (int index)
{
    return index >= 0 && index < numParameters ? parameterNames[index] : "";
}

float OrvoPreamp::getParameter (int index) const { return loadValue (parameterValues_[index]); }

void OrvoPreamp::setParameter (int index, float value)
{
    // A value that is not a number never reaches a gain or a stage: it is
    // dropped and the last good value stays.
    if (index >= 0 && index < numParameters && std::isfinite (value))
        storeParameter (index, juce::jlimit (0.0f, 1.0f, value));
}

void OrvoPreamp::storeParameter (int index, float value)
{
    storeValue (parameterValues_[index], value);

    switch (index)
    {
        case onBypass:
            // On from 0.5, as the plug-in's bool parameter and its state read it.
            setOnRequested (value >= 0.5f);
            break;
        case inputVolume:
            setInputGain (2.0f * value);
            break;
        case boostOffOn:
            setBoostIndex (juce::roundToInt (value));
            break;
        case dryWet:
            setDryWet (value);
            break;
        case oversampling:
            setOversamplingRequest (juce::roundToInt (3.0f * value));
            break;
        default: // the pots
            potValues_[index].store (value, std::memory_order_relaxed);
            break;
    }
}

void OrvoPreamp::parameterChanged (int index)
{
    switch (index)
    {
        case onBypass:
            startOnOffFade();
            break;
        case boostOffOn:
            switchBoostChain();
            break;
        case boostLevel:
            dirtyPots_[1].fetch_or (boostLevelPot, std::memory_order_release);
            break;
        case edge:
            updateEdgeStage (0);
            updateEdgeStage (1);
            break;
        case gain:
            updateLevelStage (0);
            updateLevelStage (1);
            break;
        case low:
        case high:
        case level:
            updateToneStackStage (0);
            updateToneStackStage (1);
            break;
        case oversampling:
            requestOversamplingChange();
            break;
        default:
            break;
    }
}

void OrvoPreamp::setOnRequested (bool on) { onRequested_.store (on, std::memory_order_release); }

void OrvoPreamp::setInputGain (float gainFactor)
{
    if (std::isfinite (gainFactor))
        inputVolume_.setTargetGain (gainFactor);
}

void OrvoPreamp::setDryWet (float wetShare)
{
    if (std::isfinite (wetShare))
        dryWet_.store (juce::jlimit (0.0f, 1.0f, wetShare), std::memory_order_relaxed);
}

void OrvoPreamp::setBoostIndex (int chain)
{
    boostIndex_.store (juce::jlimit (0, 1, chain), std::memory_order_relaxed);
}

void OrvoPreamp::setOversamplingRequest (int index)
{
    requestedOversampling_.store (juce::jlimit (0, 3, index), std::memory_order_relaxed);
}

// The audio thread updates the stage of each chain it runs at its next block.
void OrvoPreamp::updateEdgeStage (int chain) { markPotChanged (chain, edgePot); }
void OrvoPreamp::updateLevelStage (int chain) { markPotChanged (chain, gainPot); }
void OrvoPreamp::updateToneStackStage (int chain) { markPotChanged (chain, toneStackPot); }

void OrvoPreamp::markPotChanged (int chain, unsigned bits)
{
    if (chain == 0 || chain == 1)
        dirtyPots_[chain].fetch_or (bits, std::memory_order_release);
}

//==============================================================================
void OrvoPreamp::setBlockSize (int n, bool reallocate)
{
    const PreparingScope preparing (*this, everything);
    blockSize_ = n;
    allocateBuffers (n, reallocate);
}

void OrvoPreamp::allocateBuffers (int n, bool reallocate)
{
    for (auto* buffer : { &fadeBufferL_, &fadeBufferR_, &chainBufferL_, &chainBufferR_, &dryBufferL_, &dryBufferR_ })
    {
        if (reallocate || (int) buffer->size() < n)
            buffer->assign ((size_t) std::max (0, n), 0.0f);
        else
            std::fill (buffer->begin(), buffer->end(), 0.0f);
    }
}

//==============================================================================
void OrvoPreamp::applyAllParameters()
{
    if (!tablesLoaded_)
        return;

    const std::lock_guard<std::mutex> lock (prepareMutex_);

    // Cleared before the pots are read: a pot moved from here on reaches the
    // chains through the audio thread.
    dirtyPots_[0].store (0, std::memory_order_relaxed);
    dirtyPots_[1].store (0, std::memory_order_relaxed);
    for (int i = 0; i < numParameters; ++i)
        storeParameter (i, loadValue (parameterValues_[i]));

    const int chain = boostIndex_.load (std::memory_order_relaxed);
    activeChain_ = chain;
    audibleChain_ = chain;
    crossfadeChain_ = chain;
    crossfadeActive_ = false;
    oldChainGain_ = 1.0f;
    newChainGain_ = 0.0f;

    applyOversamplingChangeLocked (chain);

    // No block runs now: settle every hand-over directly.
    onOffFadeRequested_.store (false, std::memory_order_relaxed);
    crossfadeRequest_.store (-1, std::memory_order_relaxed);
    boostSwitchPending_.store (false, std::memory_order_relaxed);
    warmUpRequested_.store (false, std::memory_order_relaxed);
    startedOversampling_.store (requestedOversampling_.load (std::memory_order_relaxed), std::memory_order_relaxed);
    handOver_.store (handOverIdle, std::memory_order_relaxed);

    inputVolume_.jumpToTarget();
    dryWetTarget_ = dryWet_.load (std::memory_order_relaxed);
    dryWetRamp_.jumpTo (dryWetTarget_);
    dryWetHold_ = 0;
    dryUnheardFor_ = 0;
    inputLevel_.store (0.0f, std::memory_order_relaxed);
    meterRelease_ = std::exp (-1000.0f / (sampleRate_ * meterReleaseMs));

    onApplied_ = onRequested_.load (std::memory_order_relaxed);
    wetGain_ = onApplied_ ? 1.0f : 0.0f;
    fadeSourceGain_ = onApplied_ ? 0.0f : 1.0f;
    state_ = onApplied_ ? 2 : 0;
    freshlyPrepared_ = true;

    publish();
    ready_.store (true, std::memory_order_release);

    if (!isTimerRunning())
    {
        timerStarted_.store (true, std::memory_order_release);
        startTimerHz (10);
    }
}

//==============================================================================
// Message thread.

void OrvoPreamp::timerCallback()
{
    // Counted from before the first touch of the module to after the last:
    // the destructor waits for the count.
    callbacksInside_.fetch_add (1, std::memory_order_seq_cst);
    {
        std::unique_lock<std::mutex> lock (prepareMutex_, std::try_to_lock);
        if (lock.owns_lock() && ready_.load (std::memory_order_acquire))
            runTimerWork();
    }
    callbacksInside_.fetch_sub (1, std::memory_order_seq_cst);
}

void OrvoPreamp::runTimerWork()
{
    if (boostSwitchPending_.load (std::memory_order_acquire))
        prepareAndPostBoostSwitch();

    // The audio thread offers the change only while its output is silent or
    // off, and holds it there until the change is applied.
    int offered = handOverOffered;
    if (handOver_.compare_exchange_strong (offered, handOverTaken, std::memory_order_acq_rel))
    {
        warmUpRequested_.store (false, std::memory_order_relaxed);
        applyOversamplingChangeLocked (activeChain_);
        handOver_.store (handOverIdle, std::memory_order_release);
    }

    if (warmUpRequested_.exchange (false, std::memory_order_acq_rel))
        warmUpChainLocked (activeChain_);
}

void OrvoPreamp::beginPreparing (int mask)
{
    // Pairs with enterChains: either the audio thread sees the busy bit and
    // keeps out, or this thread sees it inside and waits for its block to end.
    chainsBusy_.fetch_or (mask, std::memory_order_seq_cst);
    while ((chainsInUse_.load (std::memory_order_seq_cst) & mask) != 0)
        std::this_thread::yield();
}

void OrvoPreamp::endPreparing (int mask) { chainsBusy_.fetch_and (~mask, std::memory_order_seq_cst); }

void OrvoPreamp::pushPotsInto (int chain)
{
    const auto pot = [this] (int index) { return potValues_[index].load (std::memory_order_relaxed); };
    withChain (chain,
               [&] (auto& c)
               {
                   c.setEdge (pot (edge));
                   c.setGain (pot (gain));
                   c.setLow (pot (low));
                   c.setHigh (pot (high));
                   c.setLevel (pot (level));
               });
    if (chain == 1)
        boostChain_.setBoostLevel (pot (boostLevel));
}

//==============================================================================
// Audio thread.

void OrvoPreamp::processMono (float* samples, int n) { processBlock (samples, nullptr, n); }

void OrvoPreamp::processStereo (float* left, float* right, int n) { processBlock (left, right, n); }

int OrvoPreamp::enterChains (int wanted)
{
    chainsInUse_.store (wanted, std::memory_order_seq_cst);
    return wanted & ~chainsBusy_.load (std::memory_order_seq_cst);
}

void OrvoPreamp::leaveChains() { chainsInUse_.store (0, std::memory_order_release); }

void OrvoPreamp::processBlock (float* left, float* right, int n)
{
    // The filters carry no denormal guard: whoever calls, decays flush to zero.
    const ScopedFlushToZero flushToZero;
    audioSeen_.store (true, std::memory_order_relaxed);

    if (!ready_.load (std::memory_order_acquire))
        return;

    // Offline, the timer's work is done here and the timer kept out until the
    // block ends, so where a change is heard depends on the audio alone.
    std::unique_lock<std::mutex> offlineLock;
    if (offline_)
    {
        offlineLock = std::unique_lock<std::mutex> (prepareMutex_);
        if (!ready_.load (std::memory_order_acquire))
            return;
        runPendingWorkNow();
    }

    int usable = enterChains (everything);
    if ((usable & blockPathBit) == 0)
    {
        // Another thread prepares the whole module: the input passes.
        leaveChains();
        return;
    }

    // In the state the last block left: a value set while off is there at once.
    followDryWet (usable);
    takeRequests();
    // Nothing was heard since the preparation: a boost switch needs no fade.
    if (offline_ && freshlyPrepared_ && crossfadeActive_)
        finishCrossfade();
    freshlyPrepared_ = false;
    applyPotChanges (usable);

    for (int done = 0; done < n;)
    {
        if (state_ == 6)
        {
            if (offlineLock.owns_lock() && applyChangeAtSilence (usable))
                continue;
            std::fill (left + done, left + n, 0.0f);
            if (right != nullptr)
                std::fill (right + done, right + n, 0.0f);
            break;
        }
        if (state_ < 1 || state_ > 5 || blockSize_ <= 0)
            break;

        int piece = std::min (n - done, blockSize_);
        if (offlineLock.owns_lock() && state_ == 5)
            piece = std::min (piece, samplesToSilence());
        processPiece (left + done, right != nullptr ? right + done : nullptr, piece, usable);
        done += piece;
    }

    // A fade to silence or to the input may have ended in this block.
    offerChangeIfHeld();

    leaveChains();
    publish();
}

// The dry/wet knob glides like the input volume while the mix is heard; off
// or silent, it jumps. A glide away from full wet waits until a stopped
// alignment has run its settling length on the input, so the dry signal it
// brings in is already the aligned one.
void OrvoPreamp::followDryWet (int usable)
{
    const float wet = dryWet_.load (std::memory_order_relaxed);
    const bool alignmentStopped = (usable & alignmentBit) != 0 && !alignment_.isRunning();
    if (state_ == 0 || state_ == 6)
    {
        dryWetRamp_.jumpTo (wet);
        dryWetHold_ = 0;
        // Nothing processed is heard: a restart counts as a silent past, as
        // the chains' cleared states do.
        if (wet < 1.0f && alignmentStopped)
            alignment_.clearState();
    }
    else if (dryWetHold_ > 0 && wet >= 1.0f)
    {
        dryWetHold_ = 0; // back to full wet before the glide began
    }
    else if (wet != dryWetTarget_ && dryWetHold_ == 0)
    {
        if (wet < 1.0f && alignmentStopped && alignment_.settlingLength() > 0)
        {
            alignment_.clearState();
            dryWetHold_ = alignment_.settlingLength();
        }
        else
        {
            dryWetRamp_.start (wet);
        }
    }
    dryWetTarget_ = wet;
}

void OrvoPreamp::applyPotChanges (int usable)
{
    const auto pot = [this] (int index) { return potValues_[index].load (std::memory_order_relaxed); };

    for (int chain = 0; chain < 2; ++chain)
    {
        if ((usable & chainBit (chain)) == 0 || dirtyPots_[chain].load (std::memory_order_relaxed) == 0)
            continue;

        const unsigned bits = dirtyPots_[chain].exchange (0, std::memory_order_acquire);
        withChain (chain,
                   [&] (auto& c)
                   {
                       if ((bits & edgePot) != 0)
                       {
                           c.setEdge (pot (edge));
                           c.updateEdgeStage();
                       }
                       if ((bits & gainPot) != 0)
                       {
                           c.setGain (pot (gain));
                           c.updateLevelStage();
                       }
                       if ((bits & toneStackPot) != 0)
                       {
                           c.setLow (pot (low));
                           c.setHigh (pot (high));
                           c.setLevel (pot (level));
                           c.updateToneStackStage();
                       }
                   });
        if (chain == 1 && (bits & boostLevelPot) != 0)
        {
            boostChain_.setBoostLevel (pot (boostLevel));
            boostChain_.updateGainStage();
        }
    }
}

void OrvoPreamp::processPiece (float* left, float* right, int n, int usable)
{
    if (state_ == 2)
    {
        processActiveChain (left, right, n, usable);
        return;
    }

    // Fade source: the input for on/off fades, silence around an oversampling change.
    const bool fromInput = state_ == 1 || state_ == 3;
    for (auto [source, buffer] : { std::pair<const float*, float*>{ left, fadeBufferL_.data() },
                                   std::pair<const float*, float*>{ right, fadeBufferR_.data() } })
    {
        if (source == nullptr)
            continue;
        if (fromInput)
            std::copy (source, source + n, buffer);
        else
            std::fill (buffer, buffer + n, 0.0f);
    }

    processActiveChain (left, right, n, usable);
    const int before = state_;
    mixFade (left, right, n);

    if (before == 3 && state_ == 0)
        resetFromAudioThread (usable);
}

void OrvoPreamp::processActiveChain (float* left, float* right, int n, int usable)
{
    // The dry path takes the raw input, only kept finite.
    screen (left, right, n, std::numeric_limits<float>::max());

    // The dry share is heard, or a held glide waits for the alignment.
    const bool dryHeard = dryWetRamp_.isRamping() || dryWetRamp_.getCurrentGain() < 1.0f || dryWetHold_ > 0;
    const bool aligned = (usable & alignmentBit) != 0;
    float* dryL = dryBufferL_.data();
    float* dryR = dryBufferR_.data();
    if (dryHeard || (aligned && alignment_.isRunning()))
    {
        std::copy (left, left + n, dryL);
        if (right != nullptr)
            std::copy (right, right + n, dryR);
    }

    const int audibleBit = chainBit (audibleChain_);
    const bool crossfading = crossfadeActive_ && (usable & chainBit (crossfadeChain_)) != 0;
    if (aligned && alignment_.isRunning())
    {
        if (right != nullptr)
            alignment_.processStereo (dryL, dryR, n);
        else
            alignment_.processMono (dryL, n);
    }

    if (right != nullptr)
    {
        inputVolume_.processStereo (left, right, n);
    }
    else
    {
        inputVolume_.processMono (left, n);
    }
    // The gain can carry a huge finite sample past the float range, and the
    // chain's filters must not meet absurd values.
    screen (left, right, n, inputLimit);

    updateMeter (left, right, n);

    if (crossfading && (usable & audibleBit) != 0)
    {
        float* newL = chainBufferL_.data();
        float* newR = chainBufferR_.data();
        std::copy (left, left + n, newL);
        if (right != nullptr)
            std::copy (right, right + n, newR);
        runChain (audibleChain_, left, right, n);
        runChain (crossfadeChain_, newL, right != nullptr ? newR : nullptr, n);
        mixCrossfade (left, right, newL, newR, n);
    }
    else if ((usable & audibleBit) != 0)
    {
        runChain (audibleChain_, left, right, n);
    }
    else
    {
        // Only while another thread prepares the chain (a rare race).
        std::fill (left, left + n, 0.0f);
        if (right != nullptr)
            std::fill (right, right + n, 0.0f);
    }

    if (dryWetHold_ > 0)
    {
        for (int i = 0; i < n; ++i)
        {
            // The held glide starts at the sample where the alignment has settled.
            if (dryWetHold_ > 0 && --dryWetHold_ == 0)
                dryWetRamp_.start (dryWetTarget_);
            const float wet = dryWetRamp_.next();
            const float dry = 1.0f - wet;
            left[i] = dry * dryL[i] + wet * left[i];
            if (right != nullptr)
                right[i] = dry * dryR[i] + wet * right[i];
        }
    }
    else if (dryHeard)
    {
        for (int i = 0; i < n; ++i)
        {
            const float wet = dryWetRamp_.next();
            const float dry = 1.0f - wet;
            left[i] = dry * dryL[i] + wet * left[i];
            if (right != nullptr)
                right[i] = dry * dryR[i] + wet * right[i];
        }
    }

    // Unheard for its settling length, the alignment stops; a glide back
    // waits for its restart (followDryWet).
    if (dryHeard || !aligned)
        dryUnheardFor_ = 0;
    else if (alignment_.isRunning() && (dryUnheardFor_ += n) >= alignment_.settlingLength())
        alignment_.stop();
}

// What the host hands over may hold NaN, infinity or absurd values: none may
// reach a filter's memory (dry path or chain), which would keep it for good.
void OrvoPreamp::screen (float* left, float* right, int n, float limit)
{
    for (float* x : { left, right })
    {
        if (x == nullptr)
            continue;
        for (int i = 0; i < n; ++i)
            x[i] = std::isfinite (x[i]) ? juce::jlimit (-limit, limit, x[i]) : 0.0f;
    }
}

void OrvoPreamp::runChain (int chain, float* left, float* right, int n)
{
    withChain (chain,
               [=] (auto& c)
               {
                   if (right != nullptr)
                       c.processStereo (left, right, n);
                   else
                       c.processMono (left, n);
               });
}

void OrvoPreamp::updateMeter (const float* left, const float* right, int n)
{
    float levelNow = inputLevel_.load (std::memory_order_relaxed);
    for (int i = 0; i < n; ++i)
    {
        float v = std::abs (left[i]);
        if (right != nullptr)
            v = std::max (v, std::abs (right[i]));
        v = std::min (1.0f, v);

        if (v > levelNow)
        {
            levelNow = v;
        }
        else
        {
            levelNow *= meterRelease_;
            if (levelNow < meterFloor)
                levelNow = 0.0f;
        }
    }
    inputLevel_.store (levelNow, std::memory_order_relaxed);
}

void OrvoPreamp::resetFromAudioThread (int usable)
{
    inputVolume_.clearState();
    if ((usable & normalChainBit) != 0)
        normalChain_.clearState();
    if ((usable & boostChainBit) != 0)
        boostChain_.clearState();
    if ((usable & alignmentBit) != 0)
        alignment_.clearState();

    // The timer warms the chain up again; it runs from preparation on, since
    // starting it here would lock and allocate on the audio thread.
    warmUpRequested_.store (true, std::memory_order_release);
}

void OrvoPreamp::publish()
{
    publishedState_.store (state_, std::memory_order_relaxed);
    publishedAudibleChain_.store (audibleChain_, std::memory_order_relaxed);
    publishedChains_.store (chainBit (audibleChain_) | (crossfadeActive_ ? chainBit (crossfadeChain_) : 0),
                            std::memory_order_seq_cst);
}
