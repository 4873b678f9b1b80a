#pragma once

#include "plugin/Parameters.h"

#include <atomic>
#include <utility>

// A preset path that a host's threads may read and write at once: a host may
// save its project on a thread of its own while another restores a state or
// the editor loads a preset. A read takes a copy, and no side sees the
// other's text half made or freed.
class SharedPresetPath
{
public:
    juce::String get() const
    {
        const juce::SpinLock::ScopedLockType lock (lock_);
        return path_;
    }

    void set (juce::String path)
    {
        {
            const juce::SpinLock::ScopedLockType lock (lock_);
            std::swap (path_, path);
        }
        // The old text is let go here, outside the lock.
    }

    SharedPresetPath& operator= (const juce::String& path)
    {
        set (path);
        return *this;
    }

    operator juce::String() const { return get(); }

private:
    mutable juce::SpinLock lock_;
    juce::String path_;
};

// One program: two channels (A and B), each with the preset file it came from
// and the normalised value of every parameter. The active channel and the
// values are atomics: host automation writes them while the message thread
// reads them for the state.
struct ProgramSlot
{
    static constexpr int numChannels = 2;

    std::atomic<int> activeChannel{ 0 };
    SharedPresetPath presetPath[numChannels];
    std::atomic<float> values[numChannels][numParameters]{};

    // The preset file of the channel that is heard.
    SharedPresetPath& activePresetPath() { return presetPath[juce::jlimit (0, numChannels - 1, activeChannel.load())]; }
    const SharedPresetPath& activePresetPath() const
    {
        return presetPath[juce::jlimit (0, numChannels - 1, activeChannel.load())];
    }
};
