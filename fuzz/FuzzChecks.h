#pragma once

#include "plugin/PluginProcessor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

// Checks shared by the fuzz targets. A failed check aborts, which libFuzzer
// reports as a crash with the input that caused it.
namespace FuzzChecks
{
inline void require (bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf (stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

// Back to a fresh processor's state, cheaply.
inline void reset (KlavorDroviaAudioProcessor& processor)
{
    processor.initialisePrograms();
    processor.settingsVisible_ = false;
    processor.uiScale_ = 1.0f;
    processor.lastLoadedState_.reset();
}

inline juce::String stateText (KlavorDroviaAudioProcessor& processor)
{
    return processor.createStateXml (false).toString();
}

// Whatever was read, the processor holds only values its model allows, and
// the state it writes reads back to itself.
inline void requireSaneState (KlavorDroviaAudioProcessor& processor)
{
    const int current = processor.getCurrentProgram();
    require (current >= 0 && current < KlavorDroviaAudioProcessor::numPrograms, "current program in range");

    for (const auto& slot : processor.programs_)
    {
        const int channel = slot.activeChannel;
        require (channel == 0 || channel == 1, "active channel is A or B");

        for (const auto& values : slot.values)
            for (const auto& value : values)
                require (value >= 0.0f && value <= 1.0f, "stored value within 0 to 1");
    }

    require (std::isfinite (processor.uiScale_.load()), "finite UI scale");

    juce::MemoryBlock written;
    processor.getStateInformation (written);
    processor.setStateInformation (written.getData(), (int) written.getSize());
    require (processor.lastLoadedState_ != nullptr, "own state parses");

    juce::MemoryBlock again;
    processor.getStateInformation (again);
    require (again == written, "own state reads back to itself");
}
} // namespace FuzzChecks
