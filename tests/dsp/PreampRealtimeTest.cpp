// The audio thread's side of the preamp: no allocation while processing, and
// no data race with automation and the message thread's timer.
#include "dsp/OrvoPreamp.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <thread>
#include <vector>

namespace
{
void prepare (OrvoPreamp& preamp, float fs, int block)
{
    const float values[] = { 1.0f, 0.5f, 0.99999905f, 0.784f, 0.768f, 0.568f, 1.0f, 0.236f, 0.42f, 1.0f, 0.0f };
    preamp.setSampleRate (fs);
    preamp.setBlockSize (block, true);
    preamp.initialise();
    for (int i = 0; i < OrvoPreamp::numParameters; ++i)
        preamp.setParameter (i, values[i]);
    preamp.applyAllParameters();
}
} // namespace

// Automation delivered on the audio thread itself, as plug-in formats do,
// including boost and oversampling switches, and blocks longer than announced.
TEST (PreampRealtime, AudioThreadAllocatesNothing)
{
    OrvoPreamp preamp;
    prepare (preamp, 48000.0f, 512);

    std::vector<float> left (2048), right (2048);
    int seen = 0;
    std::thread audio (
        [&]
        {
            klavortest::startCountingAllocations();
            for (int block = 0; block < 400; ++block)
            {
                for (size_t i = 0; i < left.size(); ++i)
                    left[i] = right[i] = 0.3f * (float) std::sin (0.01 * (double) (block * 512 + (int) i));

                const int index = block % OrvoPreamp::numParameters;
                preamp.setParameter (index, (float) ((block / 11) % 2));
                preamp.parameterChanged (index);
                preamp.processStereo (left.data(), right.data(), block % 7 == 0 ? 2048 : 512);
                preamp.processMono (left.data(), 300);
            }
            klavortest::stopCountingAllocations();
            seen = klavortest::countedAllocations();
        });
    audio.join();
    EXPECT_EQ (seen, 0);
}

// The audio thread plays while another thread automates every parameter at
// random and the message thread runs the timer: run under ThreadSanitizer.
TEST (PreampRealtime, ConcurrentAutomationStress)
{
    OrvoPreamp preamp;
    prepare (preamp, 48000.0f, 256);

    std::atomic<bool> stop{ false };
    std::atomic<bool> bad{ false };
    std::atomic<float> largest{ 0.0f };
    std::atomic<int> blocks{ 0 };
    std::atomic<int> changes{ 0 };

    std::thread audio (
        [&]
        {
            std::vector<float> left (256), right (256);
            double phase = 0.0;
            while (!stop.load())
            {
                for (size_t i = 0; i < left.size(); ++i, phase += 0.03)
                {
                    left[i] = 0.5f * (float) std::sin (phase);
                    right[i] = 0.5f * (float) std::cos (phase * 0.7);
                }
                preamp.processStereo (left.data(), right.data(), 256);
                for (size_t i = 0; i < left.size(); ++i)
                {
                    if (!std::isfinite (left[i]) || !std::isfinite (right[i]))
                        bad = true;
                    largest = std::max (largest.load(), std::max (std::abs (left[i]), std::abs (right[i])));
                }
                ++blocks;
                // A host's callbacks come apart; the threads overlap in between.
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
        });

    // Two automation sources at once, as when a host automates while the
    // editor moves a knob.
    const auto automate = [&] (unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_int_distribution<int> which (0, OrvoPreamp::numParameters - 1);
        std::uniform_real_distribution<float> value (0.0f, 1.0f);
        while (!stop.load())
        {
            const int index = which (rng);
            preamp.setParameter (index, value (rng));
            preamp.parameterChanged (index);
            if (preamp.getParameter (index) > 1.0f)
                bad = true;
            ++changes;
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
    };
    std::thread automation (automate, 5u);
    std::thread secondAutomation (automate, 6u);

    // A fixed amount of overlap, however loaded the machine: about four seconds
    // of it on an idle one, with the preamp's timer running meanwhile.
    EXPECT_TRUE (klavortest::pumpUntil ([&] { return blocks.load() >= 2000 && changes.load() >= 2000; },
                                        5 * klavortest::waitDeadlineMilliseconds));
    stop = true;
    audio.join();
    automation.join();
    secondAutomation.join();

    EXPECT_FALSE (bad.load());
    EXPECT_LT (largest.load(), 10.0f);
}

// A host prepares on a worker thread (an LV2 activation may) while the
// message thread's timer warms a chain up: preparation, initialisation and
// warm-ups serialise. Run under ThreadSanitizer.
TEST (PreampRealtime, PreparationOnAWorkerThreadWhileTheTimerWarmsUp)
{
    OrvoPreamp preamp;
    prepare (preamp, 48000.0f, 256);
    std::vector<float> block (256, 0.1f);
    preamp.processMono (block.data(), 256); // audio seen: reset() now asks the timer for a warm-up

    std::atomic<bool> stop{ false };
    std::atomic<int> rounds{ 0 };
    std::thread host (
        [&]
        {
            for (int round = 0; !stop.load(); ++round, ++rounds)
            {
                preamp.reset();
                // Leaves the timer time to start the warm-up it was asked for,
                // so that the two overlap.
                std::this_thread::sleep_for (std::chrono::milliseconds (15));
                prepare (preamp, round % 2 == 0 ? 44100.0f : 48000.0f, 256 + 64 * (round % 3));
            }
        });
    // A fixed number of rounds (about two seconds on an idle machine).
    EXPECT_TRUE (
        klavortest::pumpUntil ([&] { return rounds.load() >= 100; }, 5 * klavortest::waitDeadlineMilliseconds));
    stop = true;
    host.join();

    // Still playing afterwards.
    prepare (preamp, 48000.0f, 256);
    for (int i = 0; i < 20; ++i)
    {
        for (size_t n = 0; n < block.size(); ++n)
            block[n] = 0.3f * (float) std::sin (0.05 * (double) (i * 256 + (int) n));
        preamp.processMono (block.data(), 256);
    }
    float largest = 0.0f;
    for (const float v : block)
    {
        ASSERT_TRUE (std::isfinite (v));
        largest = std::max (largest, std::abs (v));
    }
    EXPECT_GT (largest, 0.01f);
}
