#pragma once

#include "plugin/Parameters.h"

#include <atomic>

// One program: two channels (A and B), each with the preset file it came from
// and the normalised value of every parameter. The active channel and the
// values are atomics: host automation writes them while the message thread
// reads them for the state.
struct ProgramSlot
{
    static constexpr int numChannels = 2;

    std::atomic<int> activeChannel{ 0 };
    juce::String presetPath[numChannels];
    std::atomic<float> values[numChannels][numParameters]{};

    // The preset file of the channel that is heard.
    juce::String& activePresetPath() { return presetPath[juce::jlimit (0, numChannels - 1, activeChannel.load())]; }
    const juce::String& activePresetPath() const
    {
        return presetPath[juce::jlimit (0, numChannels - 1, activeChannel.load())];
    }
};
