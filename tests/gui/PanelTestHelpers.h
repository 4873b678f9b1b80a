#pragma once

#include "tests/gui/GuiChecks.h"

namespace klavortest
{
// Calls the component's press and release handlers, as a click of the left button does.
inline void click (juce::Component& component, juce::Point<float> position)
{
    component.mouseDown (mouseEvent (component, position, position));
    component.mouseUp (mouseEvent (component, position, position));
}
} // namespace klavortest
