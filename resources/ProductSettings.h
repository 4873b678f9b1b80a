#pragma once

#include "resources/SharedResources.h"

// Settings of the product's face and files, read by the processor and the editor.

// Preset file extension, without the dot.
extern const juce::String& presetExtension;

// The editor's face in design coordinates; the editor draws it at half scale.
inline constexpr PixelSize designSize{ 1300, 1060 };

// In design coordinates: boost level, edge, gain, low, high, level.
constexpr int numKnobs = 6;
extern const juce::Rectangle<int> knobBounds[numKnobs];

// In design coordinates: the on switch, then the boost switch.
constexpr int numSwitches = 2;
extern const juce::Rectangle<int> switchBounds[numSwitches];
