// The processor made, prepared, changed and freed in every order hosts use,
// with JUCE's message thread on a thread of its own, as JUCE's LV2 and VST3
// clients run it on Linux: the host's thread frees an instance while the
// preamp's timer may be in the middle of its work. Meant for ASan and TSan.
// KLAVOR_LIFETIME_SEED and KLAVOR_LIFETIME_ROUNDS choose other rounds.

#include "plugin/PluginProcessor.h"
#include "tests/support/LifetimeRounds.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iostream>
#include <thread>
#include <vector>

namespace
{
// Rounds on each of the host's threads, two threads at once.
constexpr int defaultRounds = 12;
constexpr int hostThreads = 2;

// JUCE's message loop on a thread of its own.
class MessageThread : public juce::Thread
{
public:
    MessageThread()
        : juce::Thread ("Plug-in message thread")
    {
        startThread();
        started_.wait (-1);
    }

    ~MessageThread() override { stopThread (-1); }

    void run() override
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        started_.signal();
        while (!threadShouldExit())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    // Runs f on this thread and waits for it.
    void call (const std::function<void()>& f)
    {
        juce::WaitableEvent done;
        const bool posted = juce::MessageManager::callAsync (
            [&]
            {
                f();
                done.signal();
            });
        ASSERT_TRUE (posted);
        done.wait (-1);
    }

private:
    juce::WaitableEvent started_;
};

// JUCE's GUI started on the test's thread, then the message loop moved to a
// thread of its own; a temporary HOME for the editor's folders.
class Lifetime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home_ = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("klavor-lifetime-home", {}, false);
        ASSERT_TRUE (home_.createDirectory());
        if (const auto* home = std::getenv ("HOME"))
            previousHome_ = home;
        ::setenv ("HOME", home_.getFullPathName().toRawUTF8(), 1);
        for (const auto* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR" })
            ::unsetenv (name);

        juce::initialiseJuce_GUI();
        messageThread_ = std::make_unique<MessageThread>();
    }

    void TearDown() override
    {
        messageThread_.reset();
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        juce::shutdownJuce_GUI();
        ::setenv ("HOME", previousHome_.toRawUTF8(), 1);
        home_.deleteRecursively();
    }

    std::unique_ptr<MessageThread> messageThread_;
    juce::File home_;
    juce::String previousHome_;
};
} // namespace

TEST_F (Lifetime, NoCrashInAnyOrderHostsUse)
{
    const unsigned seed = klavortest::lifetimeSeed();
    const int rounds = klavortest::lifetimeRounds (defaultRounds);
    std::cout << "lifetime: seed " << seed << " (KLAVOR_LIFETIME_SEED; host thread t draws from seed + t), " << rounds
              << " rounds on each of " << hostThreads << " host threads" << std::endl;

    klavortest::LifetimeHost host;
    host.create = [] { return std::make_unique<KlavorDroviaAudioProcessor>(); };
    host.onMessageThread = [this] (const std::function<void()>& f) { messageThread_->call (f); };
    host.isPreparing = [] (juce::AudioProcessor& processor)
    { return static_cast<KlavorDroviaAudioProcessor&> (processor).preamp_.isPreparing(); };

    std::vector<klavortest::LifetimeStats> stats (hostThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < hostThreads; ++t)
        threads.emplace_back (
            [&, t]
            {
                klavortest::runLifetimeRounds (seed + (unsigned) t, rounds, host, boostOffOnIndex, oversamplingIndex,
                                               stats[(size_t) t]);
            });
    for (auto& thread : threads)
        thread.join();

    int done = 0, freedWhilePreparing = 0;
    for (const auto& s : stats)
    {
        done += s.rounds;
        freedWhilePreparing += s.freedWhilePreparing;
    }
    EXPECT_EQ (done, hostThreads * rounds);
    std::cout << "lifetime: " << done << " rounds, " << freedWhilePreparing
              << " freed while the message thread prepared a chain" << std::endl;
}
