#pragma once

// Stand-in until the preset step's alerts land.

#include <juce_gui_basics/juce_gui_basics.h>

// Something the desktop could not open; the message says what and why.
void showCannotOpen (const juce::String& message, juce::Component* associatedComponent);
