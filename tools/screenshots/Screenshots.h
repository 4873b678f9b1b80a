#pragma once

#include "gui/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <memory>

// States of the editor rendered into PNG files with JUCE's software renderer
// (`cmake --build build --target screenshots`, into build/screenshots/).
// A state is one function that gets a fresh processor and returns the image
// to save; one line registers it under the name of its file:
//
//     juce::Image settingsOpen (KlavorDroviaAudioProcessor& processor)
//     {
//         processor.settingsVisible_ = true;
//         return screenshots::snapshot (*screenshots::openEditor (processor));
//     }
//     const bool settingsOpenAdded = screenshots::add ("settings-open", settingsOpen);
namespace screenshots
{
using State = juce::Image (*) (KlavorDroviaAudioProcessor&);

bool add (const char* name, State state);

// An editor for the processor, resized as the corner resizer would (the size
// is corrected to the window's limits and aspect ratio) when a width is given.
std::unique_ptr<KlavorDroviaAudioProcessorEditor> openEditor (KlavorDroviaAudioProcessor& processor, int width = 0,
                                                              int height = 0);

// What the component shows, at its own size.
juce::Image snapshot (juce::Component& component);
} // namespace screenshots
