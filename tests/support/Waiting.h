#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

// Tests wait for what they expect, never for a fixed time: a machine loaded
// by parallel builds may take many times longer than usual, and a test that
// sleeps is either slow or flaky.
namespace klavortest
{
// How long a test waits for something asynchronous before it fails: far
// longer than it ever takes, even on a loaded machine.
constexpr int waitDeadlineMilliseconds = 60000;

// Runs the message loop (on the message thread) one message at a time until
// the condition holds or the deadline has passed; true when it holds. JUCE's
// loop sleeps a millisecond when it has nothing to deliver.
inline bool pumpUntil (const std::function<bool()>& condition, int maxMilliseconds = waitDeadlineMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + maxMilliseconds;

    while (!condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    }

    return true;
}

// Runs the message loop until every message posted before the call has been
// delivered (async updates, modal callbacks, deferred deletions, action
// messages), by posting one more and waiting for it; true when it came
// within the deadline. A timer's callback is posted only when it is due:
// wait for what it does with pumpUntil.
inline bool deliverPendingMessages()
{
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    return pumpUntil ([delivered] { return *delivered; });
}
} // namespace klavortest
