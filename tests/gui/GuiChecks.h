#pragma once

#include "tests/gui/Driving.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

// Pixel checks on snapshots of the editor's components, mouse events for
// calling their handlers directly, and the real pointer over a component.
namespace klavortest
{
// Pixels are stored premultiplied: compare them so, allowing the rounding of
// one step per channel (or the given tolerance).
inline ::testing::AssertionResult samePixel (juce::Colour actual, juce::Colour expected, int tolerance = 1)
{
    const auto a = actual.getPixelARGB();
    const auto e = expected.getPixelARGB();

    if (std::abs (a.getAlpha() - e.getAlpha()) <= tolerance && std::abs (a.getRed() - e.getRed()) <= tolerance
        && std::abs (a.getGreen() - e.getGreen()) <= tolerance && std::abs (a.getBlue() - e.getBlue()) <= tolerance)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "pixel " << actual.toDisplayString (true) << ", expected "
                                         << expected.toDisplayString (true);
}

// The component drawn at its own size on a transparent image.
inline juce::Image snapshot (juce::Component& component, float scale = 1.0f)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

// The pixels of an area, clipped to the image.
template <typename Visit>
void forEachPixel (const juce::Image& image, juce::Rectangle<int> area, Visit&& visit)
{
    const auto clipped = area.getIntersection (image.getBounds());
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            visit (image.getPixelAt (x, y));
}

// The first and last rows of an area (clipped to the image) holding a pixel
// brighter than the threshold: the ink of light text on the dark face.
// { -1, -1 } when there is none.
inline std::pair<int, int> brightRows (const juce::Image& image, juce::Rectangle<int> area, float threshold = 0.3f)
{
    const auto clipped = area.getIntersection (image.getBounds());
    int first = -1, last = -1;
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            if (image.getPixelAt (x, y).getPerceivedBrightness() > threshold)
            {
                first = first < 0 ? y : first;
                last = y;
            }
    return { first, last };
}

// The highest alpha in an area.
inline int maxAlpha (const juce::Image& image, juce::Rectangle<int> area)
{
    int best = 0;
    forEachPixel (image, area, [&] (juce::Colour c) { best = std::max (best, (int) c.getAlpha()); });
    return best;
}

inline bool anyPixelDrawn (const juce::Image& image) { return maxAlpha (image, image.getBounds()) > 0; }

// The pixel of an area that is most covered and, among those, brightest.
inline juce::Colour strongestPixel (const juce::Image& image, juce::Rectangle<int> area)
{
    juce::Colour best = juce::Colours::transparentBlack;
    forEachPixel (
        image, area,
        [&] (juce::Colour c)
        {
            if (c.getAlpha() > best.getAlpha()
                || (c.getAlpha() == best.getAlpha() && c.getPerceivedBrightness() > best.getPerceivedBrightness()))
                best = c;
        });
    return best;
}

// The square of the given half-size around a point.
inline juce::Rectangle<int> around (juce::Point<float> p, int halfSize = 1)
{
    return { (int) std::floor (p.x) - halfSize, (int) std::floor (p.y) - halfSize, 2 * halfSize + 1, 2 * halfSize + 1 };
}

// A left-button mouse event on a component, as JUCE hands it to the handlers.
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                    juce::Point<float> downPosition,
                                    juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
{
    return mouse::event (component, position, modifiers, downPosition);
}

// Shows a component in a window of its own and puts the real pointer over a
// point of it, as the user's mouse would: JUCE asks the display where the
// pointer is, so isMouseOver holds only then. Takes the window away again.
class PointerOver
{
public:
    PointerOver (juce::Component& component, juce::Point<int> screenPosition)
        : component_ (component)
    {
        component_.setTopLeftPosition (screenPosition);
        component_.addToDesktop (0);
        component_.setVisible (true);
    }

    ~PointerOver()
    {
        moveTo ({ -1000, -1000 }, false);
        component_.removeFromDesktop();
    }

    // Moves the pointer to a point of the component, with the left button
    // held down or not.
    void moveTo (juce::Point<int> local, bool buttonDown)
    {
        auto* peer = component_.getPeer();
        if (peer == nullptr)
            return;

        juce::Desktop::setMousePosition (component_.localPointToGlobal (local));
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, local.toFloat(),
                                buttonDown ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

private:
    juce::Component& component_;

    JUCE_DECLARE_NON_COPYABLE (PointerOver)
};
} // namespace klavortest
