#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Driving components by hand: mouse events handed straight to a component's
// handlers, as the window would, without a real pointer; and what a control
// sends to its listeners.
namespace klavortest
{
// The action messages a broadcaster sent, once the message loop delivered them.
class MessageLog : public juce::ActionListener
{
public:
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};

// Open menus, alerts and other modal components.
inline int modalCount() { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }
} // namespace klavortest

namespace klavortest::mouse
{
inline juce::MouseEvent event (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods,
                               juce::Point<float> downPosition, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             mods,
             1.0f,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             &target,
             &target,
             now,
             downPosition,
             now,
             clicks,
             position != downPosition };
}

inline juce::Point<float> centreOf (const juce::Component& target)
{
    return target.getLocalBounds().getCentre().toFloat();
}

// Press and release in the middle, with the given buttons and keys held.
inline void click (juce::Component& target, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto at = centreOf (target);
    target.mouseDown (event (target, at, mods, at));
    target.mouseUp (event (target, at, mods, at));
}

// Press in the middle, move up by the given pixels and release there.
inline void dragUp (juce::Component& target, float pixels)
{
    const auto from = centreOf (target);
    const auto to = from.translated (0.0f, -pixels);
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    target.mouseDown (event (target, from, left, from));
    target.mouseDrag (event (target, to, left, from));
    target.mouseUp (event (target, to, left, from));
}

inline void doubleClick (juce::Component& target)
{
    const auto at = centreOf (target);
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    target.mouseDown (event (target, at, left, at));
    target.mouseUp (event (target, at, left, at));
    target.mouseDoubleClick (event (target, at, left, at, 2));
}
} // namespace klavortest::mouse
