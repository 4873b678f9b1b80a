#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <thread>

// Rounds of what hosts do with an instance: make it, prepare it, change the
// oversampling or the boost (which sets the preamp's 10 Hz timer to work on
// the message thread), and free it, release it or prepare it again at a
// random moment of the change, on the calling thread (the host's), which is
// not the plug-in's message thread. Used on the processor in this process and
// on the built binaries through a host.
namespace klavortest
{
enum class HostOrder
{
    destroyUnprepared,
    destroyDuringChange,
    releaseThenDestroy,
    prepareAgainThenDestroy
};

struct LifetimeRound
{
    HostOrder order;
    bool boost;             // else oversampling
    float value;            // the switch's new normalised value
    bool fromMessageThread; // an editor gesture, else host automation
    bool withEditor;        // the editor open during the change
    int delayMs;            // from the change to the host's next step
    double sampleRate;
};

// What a round needs from its host.
struct LifetimeHost
{
    std::function<std::unique_ptr<juce::AudioProcessor>()> create;
    // Runs a function on the plug-in's message thread and waits for it; empty
    // when the test cannot reach that thread (then no gestures, no editor).
    std::function<void (const std::function<void()>&)> onMessageThread;
    // True while the plug-in's message thread prepares or warms up a chain;
    // empty when it cannot be seen.
    std::function<bool (juce::AudioProcessor&)> isPreparing;
};

struct LifetimeStats
{
    int rounds = 0;
    int freedWhilePreparing = 0;
};

inline unsigned lifetimeSeed()
{
    const auto* text = std::getenv ("KLAVOR_LIFETIME_SEED");
    return text != nullptr ? (unsigned) std::strtoul (text, nullptr, 10) : 20261217u;
}

inline int lifetimeRounds (int fallback)
{
    const auto* text = std::getenv ("KLAVOR_LIFETIME_ROUNDS");
    return text != nullptr ? std::atoi (text) : fallback;
}

inline LifetimeRound drawLifetimeRound (std::mt19937& rng, bool messageThreadReachable)
{
    const auto below = [&rng] (int n) { return std::uniform_int_distribution<int> (0, n - 1) (rng); };

    // Most rounds free the instance during the change; the others take the
    // host's other orders.
    static constexpr HostOrder orders[] = { HostOrder::destroyDuringChange,     HostOrder::destroyDuringChange,
                                            HostOrder::destroyDuringChange,     HostOrder::releaseThenDestroy,
                                            HostOrder::prepareAgainThenDestroy, HostOrder::destroyUnprepared };
    LifetimeRound round{};
    round.order = orders[below (6)];
    round.boost = below (2) == 0;
    // Oversampling to 2x, 4x or 8x (a change from 1x); boost on or off.
    round.value = round.boost ? (float) below (2) : (float) (1 + below (3)) / 3.0f;
    round.fromMessageThread = messageThreadReachable && below (3) == 0;
    round.withEditor = messageThreadReachable && below (3) == 0;
    round.delayMs = below (301);
    round.sampleRate = below (2) == 0 ? 48000.0 : 44100.0;
    return round;
}

inline std::ostream& operator<< (std::ostream& out, const LifetimeRound& round)
{
    static const char* const orderNames[] = { "destroy unprepared", "destroy", "release then destroy",
                                              "prepare again then destroy" };
    return out << orderNames[(int) round.order] << " " << round.delayMs << " ms after "
               << (round.boost ? "boost " : "oversampling ") << round.value
               << (round.fromMessageThread ? " from the message thread" : " from the host")
               << (round.withEditor ? ", editor open" : "") << " at " << round.sampleRate << " Hz";
}

namespace lifetimedetail
{
constexpr int blockSize = 512;

// The plug-in's own parameters, without a bypass the format may add.
inline juce::AudioProcessorParameter* ownParameter (juce::AudioProcessor& processor, int index)
{
    int own = 0;
    for (auto* parameter : processor.getParameters())
        if (parameter != processor.getBypassParameter() && own++ == index)
            return parameter;
    return nullptr;
}

// A guitar-like tone, so the chains have something to run.
inline void playBlock (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, int& position)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, 0.3f * (float) std::sin (0.05 * (position + i) + channel));
    position += buffer.getNumSamples();
    juce::MidiBuffer midi;
    // Under the callback lock, as JUCE's wrappers call it.
    const juce::ScopedLock lock (processor.getCallbackLock());
    processor.processBlock (buffer, midi);
}
} // namespace lifetimedetail

// One round on the calling thread. boostIndex and oversamplingIndex are the
// plug-in's parameter indices.
inline void runLifetimeRound (const LifetimeRound& round, const LifetimeHost& host, int boostIndex,
                              int oversamplingIndex, LifetimeStats& stats)
{
    using namespace lifetimedetail;
    using Clock = std::chrono::steady_clock;

    auto processor = host.create();
    ASSERT_NE (processor, nullptr);
    auto* parameter = ownParameter (*processor, round.boost ? boostIndex : oversamplingIndex);
    ASSERT_NE (parameter, nullptr);

    juce::AudioBuffer<float> buffer (2, blockSize);
    int position = 0;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    const auto change = [&]
    {
        if (round.fromMessageThread)
            host.onMessageThread (
                [&]
                {
                    parameter->beginChangeGesture();
                    parameter->setValueNotifyingHost (round.value);
                    parameter->endChangeGesture();
                });
        else
            parameter->setValueNotifyingHost (round.value);
    };

    const bool prepared = round.order != HostOrder::destroyUnprepared;
    if (prepared)
    {
        processor->prepareToPlay (round.sampleRate, blockSize);
        if (round.withEditor)
            host.onMessageThread ([&] { editor.reset (processor->createEditorIfNeeded()); });
        for (int i = 0; i < 2; ++i)
            playBlock (*processor, buffer, position);
    }

    change();

    // The host plays on until the moment comes, a little faster than real
    // time, so an oversampling change gets through its fade to silence.
    const auto moment = Clock::now() + std::chrono::milliseconds (round.delayMs);
    while (Clock::now() < moment)
    {
        if (prepared)
            playBlock (*processor, buffer, position);
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    // Hosts close the editor first, on the message thread, as JUCE's wrappers do.
    if (editor != nullptr)
        host.onMessageThread (
            [&]
            {
                processor->editorBeingDeleted (editor.get());
                editor.reset();
            });

    if (round.order == HostOrder::releaseThenDestroy)
    {
        processor->releaseResources();
        // Released, the plug-in leaves the chains alone: no timer work runs
        // on past the release or starts after it.
        if (host.isPreparing)
        {
            EXPECT_FALSE (host.isPreparing (*processor)) << round;
        }
    }
    else if (round.order == HostOrder::prepareAgainThenDestroy)
    {
        processor->prepareToPlay (round.sampleRate == 48000.0 ? 96000.0 : 48000.0, blockSize);
        playBlock (*processor, buffer, position);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i))) << round;
    }

    if (host.isPreparing && host.isPreparing (*processor))
        ++stats.freedWhilePreparing;
    processor.reset();
    ++stats.rounds;
}

// Rounds drawn from the seed, one after another on the calling thread.
inline void runLifetimeRounds (unsigned seed, int rounds, const LifetimeHost& host, int boostIndex,
                               int oversamplingIndex, LifetimeStats& stats)
{
    std::mt19937 rng (seed);
    for (int i = 0; i < rounds && !::testing::Test::HasFatalFailure(); ++i)
    {
        const auto round = drawLifetimeRound (rng, host.onMessageThread != nullptr);
        SCOPED_TRACE (::testing::Message() << "seed " << seed << ", round " << i << ": " << round);
        runLifetimeRound (round, host, boostIndex, oversamplingIndex, stats);
    }
}
} // namespace klavortest
