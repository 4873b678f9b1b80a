#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace klavortest
{
// A mouse event on a component at a position in its own coordinates.
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component,
                             &component, now, position, now, clicks, false);
}

// Calls the component's press and release handlers, as a click of the left button does.
inline void click (juce::Component& component, juce::Point<float> position)
{
    const auto event = mouseEventAt (component, position);
    component.mouseDown (event);
    component.mouseUp (event.withNewPosition (position));
}

// Pixels are stored premultiplied: compare them so, allowing the rounding of
// one step per channel.
inline ::testing::AssertionResult samePixel (juce::Colour actual, juce::Colour expected)
{
    const auto a = actual.getPixelARGB();
    const auto e = expected.getPixelARGB();

    if (std::abs (a.getAlpha() - e.getAlpha()) <= 1 && std::abs (a.getRed() - e.getRed()) <= 1
        && std::abs (a.getGreen() - e.getGreen()) <= 1 && std::abs (a.getBlue() - e.getBlue()) <= 1)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "pixel " << actual.toDisplayString (true) << ", expected "
                                         << expected.toDisplayString (true);
}

inline bool containsPixel (const juce::Image& image, juce::Colour colour)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) == colour)
                return true;
    return false;
}
} // namespace klavortest
