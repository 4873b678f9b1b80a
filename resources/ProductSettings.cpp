/*
 * Defines the preset file extension and the places of the knobs and switches, each rectangle given
 * as x, y, width and height.
 */
#include "resources/ProductSettings.h"

namespace
{
const juce::String presetExtensionText{ "vdrnp" };
}

const juce::String& presetExtension = presetExtensionText;

const juce::Rectangle<int> knobBounds[numKnobs] = {
    { 142, 234, 170, 166 }, { 311, 234, 170, 166 }, { 481, 234, 170, 166 },
    { 652, 234, 170, 166 }, { 822, 234, 170, 166 }, { 992, 234, 170, 166 },
};

const juce::Rectangle<int> switchBounds[numSwitches] = { { 920, 660, 144, 208 }, { 232, 660, 144, 208 } };
