// The preamp's transitions: the on/off fade, the cross-fade between the normal
// and boost chains, oversampling changes and the warm-up of a prepared chain.

#include "dsp/FlushToZero.h"
#include "dsp/OrvoPreamp.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

namespace
{
bool isMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}
} // namespace

//==============================================================================
// Fade and warm-up lengths.
int OrvoPreamp::onOffFadeLength (float fs) { return (int) (fs * 0.0045f); }
int OrvoPreamp::oversamplingFadeLength (float fs) { return (int) ((double) fs * 0.25); }
int OrvoPreamp::crossfadeLength (float fs) { return SZBase::rampLengthForRate (fs); }
int OrvoPreamp::warmUpLength (float fs) { return (int) (fs * 0.35f); }

//==============================================================================
// Requests from the thread that changed a parameter.

void OrvoPreamp::startOnOffFade() { onOffFadeRequested_.store (true, std::memory_order_release); }

void OrvoPreamp::switchBoostChain()
{
    boostSwitchPending_.store (true, std::memory_order_release);

    // From the message thread the new chain is prepared at once; from any
    // other thread (automation on the audio thread) the timer does it.
    if (isMessageThread())
    {
        const std::lock_guard<std::mutex> lock (prepareMutex_);
        prepareAndPostBoostSwitch();
    }
}

void OrvoPreamp::requestOversamplingChange()
{
    const int requested = requestedOversampling_.load (std::memory_order_relaxed);
    if (startedOversampling_.exchange (requested, std::memory_order_acq_rel) == requested)
        return;

    requestGeneration_.fetch_add (1, std::memory_order_acq_rel);
}

//==============================================================================
// Non-audio threads, serialised by prepareMutex_.

void OrvoPreamp::applyOversamplingChange (int chain)
{
    const std::lock_guard<std::mutex> lock (prepareMutex_);
    applyOversamplingChangeLocked (chain);
}

void OrvoPreamp::warmUpChain (int chain)
{
    const std::lock_guard<std::mutex> lock (prepareMutex_);
    warmUpChainLocked (chain);
}

void OrvoPreamp::prepareAndPostBoostSwitch()
{
    if (!boostSwitchPending_.exchange (false, std::memory_order_acq_rel))
        return;

    const int chain = boostIndex_.load (std::memory_order_relaxed);
    if (chain == activeChain_ || chainBit (chain) == 0)
        return;

    activeChain_ = chain;

    // A chain the audio thread still runs (the one heard, or either side of a
    // running cross-fade) is warm: it is not prepared again, the audio thread
    // turns the cross-fade towards it instead.
    const int pending = crossfadeRequest_.load (std::memory_order_seq_cst);
    const int heard = publishedChains_.load (std::memory_order_seq_cst) | chainBit (pending);
    if ((heard & chainBit (chain)) == 0)
    {
        beginPreparing (chainBit (chain));
        // Cleared before the pots are read, so a pot moved meanwhile is
        // applied by the audio thread afterwards.
        dirtyPots_[chain].store (0, std::memory_order_relaxed);
        pushPotsInto (chain);
        withChain (chain,
                   [this] (auto& c)
                   {
                       c.setOversamplingIndex (requestedOversampling_.load (std::memory_order_relaxed));
                       c.prepareChain();
                   });
        runWarmUp (chain);
        endPreparing (chainBit (chain));
    }

    crossfadeRequest_.store (chain, std::memory_order_seq_cst);
}

void OrvoPreamp::applyOversamplingChangeLocked (int chain)
{
    // Every request up to this generation has stored its index by now.
    const unsigned generation = requestGeneration_.load (std::memory_order_acquire);
    const int requested = requestedOversampling_.load (std::memory_order_relaxed);
    const int mask = chainBit (chain) | alignmentBit;
    beginPreparing (mask);

    if (chainBit (chain) != 0)
    {
        dirtyPots_[chain].store (0, std::memory_order_relaxed);
        pushPotsInto (chain);
        withChain (chain,
                   [requested] (auto& c)
                   {
                       c.setOversamplingIndex (requested);
                       c.loadFilterCoefficients();
                   });
    }

    alignment_.setOversamplingIndex (requested);
    alignment_.clearState();
    alignment_.update();

    runWarmUp (chain);
    endPreparing (mask);

    appliedGeneration_.store (generation, std::memory_order_release);
}

void OrvoPreamp::warmUpChainLocked (int chain)
{
    beginPreparing (chainBit (chain));
    runWarmUp (chain);
    endPreparing (chainBit (chain));
}

void OrvoPreamp::runWarmUp (int chain)
{
    const ScopedFlushToZero flushToZero;
    const int frames = warmUpLength (sampleRate_);
    withChain (chain, [frames] (auto& c) { c.processSilentFrames (frames); });
}

//==============================================================================
// Audio thread.

int OrvoPreamp::changeFadeLength() const
{
    return offline_ ? onOffFadeLength (sampleRate_) : oversamplingFadeLength (sampleRate_);
}

// Offline, with prepareMutex_ held and no chain entered: what the timer would
// do. A change that came before anything was heard applies at once, as a
// preparation does.
void OrvoPreamp::runPendingWorkNow()
{
    if (boostSwitchPending_.load (std::memory_order_acquire))
        prepareAndPostBoostSwitch();

    if (warmUpRequested_.exchange (false, std::memory_order_acq_rel))
        warmUpChainLocked (activeChain_);

    if (isChangePending() && (freshlyPrepared_ || ((state_ == 0 || state_ == 6) && !isOnOffWaiting())))
        applyHeldChangeNow();
}

void OrvoPreamp::applyHeldChangeNow()
{
    warmUpRequested_.store (false, std::memory_order_relaxed);
    applyOversamplingChangeLocked (activeChain_);
    handOver_.store (handOverIdle, std::memory_order_release);
}

// Offline, where a fade to silence ends inside a block: the change is applied
// there and the fade back in starts at the next sample.
bool OrvoPreamp::applyChangeAtSilence (int& usable)
{
    if (!isChangePending() || isOnOffWaiting())
        return false;

    leaveChains();
    applyHeldChangeNow();
    usable = enterChains (everything);
    startFadeInFromSilence();
    return true;
}

// At least the samples a running fade to silence still takes; rounding may
// leave it one step short, and the next piece takes the rest.
int OrvoPreamp::samplesToSilence() const
{
    return std::max (1, (int) std::ceil ((1.0f - fadeSourceGain_) / fadeStep_) + 1);
}

bool OrvoPreamp::isChangePending() const
{
    // The applied generation is a value the request count once had, so the
    // two differ exactly while a request waits.
    const unsigned applied = appliedGeneration_.load (std::memory_order_acquire);
    return requestGeneration_.load (std::memory_order_acquire) != applied;
}

bool OrvoPreamp::isOnOffWaiting() const
{
    return onOffFadeRequested_.load (std::memory_order_acquire)
           && onRequested_.load (std::memory_order_acquire) != onApplied_;
}

void OrvoPreamp::offerChangeIfHeld()
{
    if ((state_ == 0 || state_ == 6) && isChangePending() && !isOnOffWaiting()
        && handOver_.load (std::memory_order_relaxed) == handOverIdle)
        handOver_.store (handOverOffered, std::memory_order_release);
}

// Oversampling changes are applied only while the output is silent (state 6)
// or off (state 0), and the audio thread holds it there until the timer has
// applied them. On/off switching may not start from silence or a fade from
// it: it waits for the processed signal, so no fade ever starts from a step.
void OrvoPreamp::takeRequests()
{
    takeCrossfadeRequests();

    if (handOver_.load (std::memory_order_acquire) == handOverTaken)
        return;

    if (handOver_.load (std::memory_order_relaxed) == handOverOffered)
    {
        // Still held unless the change was applied by a preparation, or the
        // effect is switched; the timer may take the offer first.
        if (isChangePending() && !isOnOffWaiting())
            return;
        int offered = handOverOffered;
        if (!handOver_.compare_exchange_strong (offered, handOverIdle, std::memory_order_acq_rel))
            return;
    }

    if (state_ <= 3)
    {
        if (onOffFadeRequested_.exchange (false, std::memory_order_acq_rel))
        {
            const bool on = onRequested_.load (std::memory_order_acquire);
            if (on != onApplied_)
            {
                // The gains carry on from where they stand, so a reversal has no step.
                fadeStep_ = 1.0f / (float) onOffFadeLength (sampleRate_);
                state_ = on ? 1 : 3;
                onApplied_ = on;
            }
        }
    }
    else if ((state_ == 5 || state_ == 6) && isOnOffWaiting())
    {
        // Switched off on the way to silence: back to the processed signal
        // from where the fade stands, then off; the change follows while off.
        state_ = 4;
        fadeStep_ = 1.0f / (float) changeFadeLength();
        return;
    }

    if (!isChangePending())
    {
        if (state_ == 6)
            startFadeInFromSilence();
        return;
    }
    if (isOnOffWaiting())
        return;

    switch (state_)
    {
        case 2:
            wetGain_ = 1.0f;
            fadeSourceGain_ = 0.0f;
            state_ = 5;
            fadeStep_ = 1.0f / (float) changeFadeLength();
            break;
        case 4:
            // A fade-in from silence turns round where it stands.
            state_ = 5;
            fadeStep_ = 1.0f / (float) changeFadeLength();
            break;
        case 0:
        case 6:
            offerChangeIfHeld();
            break;
        default:
            break; // an on/off fade ends first; or on the way to silence
    }
}

void OrvoPreamp::startFadeInFromSilence()
{
    inputVolume_.jumpToTarget();
    // The output is silent: a cross-fade still running ends here.
    if (crossfadeActive_)
        finishCrossfade();
    fadeStep_ = 1.0f / (float) changeFadeLength();
    wetGain_ = 0.0f;
    fadeSourceGain_ = 1.0f;
    state_ = onApplied_ ? 4 : 0;
}

void OrvoPreamp::takeCrossfadeRequests()
{
    int chain = crossfadeRequest_.load (std::memory_order_seq_cst);
    if (chain >= 0)
    {
        // Publish the chain as heard before taking the request, so a switch
        // back on another thread never prepares a chain this thread runs.
        publishedChains_.fetch_or (chainBit (chain), std::memory_order_seq_cst);
        const int latest = crossfadeRequest_.exchange (-1, std::memory_order_seq_cst);
        publishedChains_.fetch_or (chainBit (latest), std::memory_order_seq_cst);
        startCrossfadeTo (chain);
        if (latest >= 0 && latest != chain)
            startCrossfadeTo (latest);
    }
}

void OrvoPreamp::startCrossfadeTo (int chain)
{
    if (crossfadeActive_)
    {
        // Back to the chain that is still heard: the running cross-fade
        // reverses from where it stands.
        if (chain == audibleChain_)
        {
            std::swap (audibleChain_, crossfadeChain_);
            std::swap (oldChainGain_, newChainGain_);
        }
        return;
    }

    if (chain == audibleChain_)
        return;

    crossfadeChain_ = chain;
    oldChainGain_ = 1.0f;
    newChainGain_ = 0.0f;
    crossfadeActive_ = true;
    fadeStep_ = 1.0f / (float) crossfadeLength (sampleRate_);
}

void OrvoPreamp::finishCrossfade()
{
    audibleChain_ = crossfadeChain_;
    newChainGain_ = 1.0f;
    oldChainGain_ = 0.0f;
    crossfadeActive_ = false;
}

void OrvoPreamp::mixFade (float* left, float* right, int n)
{
    const float* fadeL = fadeBufferL_.data();
    const float* fadeR = fadeBufferR_.data();
    const bool fadingIn = state_ == 1 || state_ == 4;

    for (int i = 0; i < n; ++i)
    {
        left[i] = fadeSourceGain_ * fadeL[i] + wetGain_ * left[i];
        if (right != nullptr)
            right[i] = fadeSourceGain_ * fadeR[i] + wetGain_ * right[i];

        if (state_ == 2 || state_ == 0 || state_ == 6)
            continue; // the fade ended earlier in this block: final gains

        if (fadingIn)
        {
            if (wetGain_ < 1.0f)
            {
                wetGain_ += fadeStep_;
                fadeSourceGain_ -= fadeStep_;
            }
            else
            {
                wetGain_ = 1.0f;
                fadeSourceGain_ = 0.0f;
                state_ = 2;
            }
        }
        else if (fadeSourceGain_ < 1.0f)
        {
            fadeSourceGain_ += fadeStep_;
            wetGain_ -= fadeStep_;
        }
        else
        {
            fadeSourceGain_ = 1.0f;
            wetGain_ = 0.0f;
            state_ = state_ == 3 ? 0 : 6;
        }
    }
}

void OrvoPreamp::mixCrossfade (float* left, float* right, const float* newLeft, const float* newRight, int n)
{
    for (int i = 0; i < n; ++i)
    {
        left[i] = newChainGain_ * newLeft[i] + oldChainGain_ * left[i];
        if (right != nullptr)
            right[i] = newChainGain_ * newRight[i] + oldChainGain_ * right[i];

        if (!crossfadeActive_)
            continue;

        if (oldChainGain_ > 0.0f)
        {
            oldChainGain_ -= fadeStep_;
            newChainGain_ += fadeStep_;
        }
        else
        {
            finishCrossfade();
        }
    }
}
