#include "Artwork.h"

namespace artwork
{
namespace
{

constexpr float skirtRadius = 58.0f;
constexpr float capRadius = 44.0f;
constexpr float capTopRadius = 38.5f;

// Brightness of a surface facing outwards at the given angle, 0 (away from the
// light) to 1 (towards it).
float facing (float angle)
{
    const juce::Point<float> normal (std::sin (angle), -std::cos (angle));
    const float dot = normal.x * lightDirection.x + normal.y * lightDirection.y;
    return 0.5f + 0.5f * dot;
}

// Radial ridges between two radii, turning with the knob; each ridge is lit by
// how it faces the light.
void paintRidges (juce::Graphics& g, juce::Point<float> centre, float inner, float outer, int count, float rotation,
                  float width, float strength)
{
    for (int i = 0; i < count; ++i)
    {
        const float angle = rotation + juce::MathConstants<float>::twoPi * (float) i / (float) count;
        const float light = facing (angle);
        const juce::Line<float> ridge (pointOnCircle (centre, inner, angle), pointOnCircle (centre, outer, angle));
        g.setColour (juce::Colours::white.withAlpha (strength * (0.25f + 0.75f * light)));
        g.drawLine (ridge, width);
        const float shadowAngle = angle + 0.6f * juce::MathConstants<float>::twoPi / (float) count;
        g.setColour (juce::Colours::black.withAlpha (strength * 2.2f * (1.0f - 0.5f * light)));
        g.drawLine (
            juce::Line<float> (pointOnCircle (centre, inner, shadowAngle), pointOnCircle (centre, outer, shadowAngle)),
            width);
    }
}
} // namespace

void paintKnob (juce::Graphics& g, juce::Rectangle<float> frame, float proportion)
{
    const auto centre = frame.getCentre();
    const float angle = rotaryArcStart + proportion * (rotaryArcEnd - rotaryArcStart);
    const auto disc = [centre] (float r) { return juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre); };

    // Cast shadow on the faceplate.
    paintSoftShadow (g, centre.translated (3.0f, 7.0f), skirtRadius + 9.0f, 0.75f);

    // Skirt: a dark, slightly glossy flange carrying the scale: eleven ticks
    // over the arc with short ones between, read against the pointer.
    fillMetalDisc (g, centre, skirtRadius, juce::Colour (0xff343437), juce::Colour (0xff060606));
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.drawEllipse (disc (skirtRadius - 0.5f), 1.2f);
    {
        // Rim catching the light on the upper left.
        juce::Path rim;
        rim.addCentredArc (centre.x, centre.y, skirtRadius - 1.6f, skirtRadius - 1.6f, 0.0f, -2.4f, 0.2f, true);
        g.setColour (juce::Colours::white.withAlpha (0.2f));
        g.strokePath (rim, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    for (int i = 0; i <= 20; ++i)
    {
        const bool major = i % 2 == 0;
        const float tickAngle = rotaryArcStart + (float) i / 20.0f * (rotaryArcEnd - rotaryArcStart);
        const float from = capRadius + (major ? 3.5f : 6.5f);
        const juce::Line<float> tick (pointOnCircle (centre, from, tickAngle),
                                      pointOnCircle (centre, skirtRadius - 3.5f, tickAngle));
        g.setColour (captionGrey.withAlpha (major ? 0.9f : 0.55f));
        g.drawLine (tick, major ? 1.8f : 1.1f);
    }

    // Cap: shadow onto the skirt, knurled side, then the spun top face.
    paintSoftShadow (g, centre.translated (1.5f, 3.5f), capRadius + 4.0f, 0.85f);
    fillMetalDisc (g, centre, capRadius, juce::Colour (0xff4a4a4d), juce::Colour (0xff070707));
    paintRidges (g, centre, capTopRadius + 0.5f, capRadius - 0.6f, 48, angle, 1.6f, 0.10f);
    g.setColour (juce::Colours::black.withAlpha (0.9f));
    g.drawEllipse (disc (capRadius - 0.4f), 0.9f);

    {
        juce::ColourGradient top (juce::Colour (0xff3b3b3e), centre + lightDirection * 16.0f, juce::Colour (0xff0c0c0d),
                                  centre + lightDirection * 16.0f + juce::Point<float> (capTopRadius * 1.9f, 0.0f),
                                  true);
        top.addColour (0.45, juce::Colour (0xff1e1e20));
        g.setGradientFill (top);
        g.fillEllipse (disc (capTopRadius));
    }

    // Spun finish: faint concentric rings.
    for (float r = 4.0f; r < capTopRadius - 1.0f; r += 2.2f)
    {
        g.setColour (juce::Colours::white.withAlpha (((int) (r * 10.0f) % 3) == 0 ? 0.035f : 0.015f));
        g.drawEllipse (disc (r), 0.6f);
    }

    // Bevel between side and top.
    g.setGradientFill (
        juce::ColourGradient (juce::Colours::white.withAlpha (0.35f), centre + lightDirection * capTopRadius,
                              juce::Colours::black.withAlpha (0.6f), centre - lightDirection * capTopRadius, false));
    g.drawEllipse (disc (capTopRadius), 1.4f);

    // Soft specular highlight on the upper left of the top face.
    {
        const auto spot = centre + lightDirection * 17.0f;
        juce::ColourGradient highlight (juce::Colours::white.withAlpha (0.16f), spot, juce::Colours::transparentWhite,
                                        spot.translated (20.0f, 0.0f), true);
        g.setGradientFill (highlight);
        g.fillEllipse (juce::Rectangle<float> (40.0f, 30.0f).withCentre (spot));
    }

    // Pointer: an engraved orange line from near the centre to the scale.
    const auto inner = pointOnCircle (centre, 9.0f, angle);
    const auto outer = pointOnCircle (centre, capRadius + 2.0f, angle);
    const juce::Line<float> pointer (inner, outer);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    juce::Path groove;
    groove.addLineSegment (pointer, 6.0f);
    g.strokePath (groove, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    juce::Path line;
    line.startNewSubPath (inner);
    line.lineTo (outer);
    g.strokePath (line, juce::PathStrokeType (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (accentOrange);
    g.strokePath (line, juce::PathStrokeType (3.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (accentOrange.brighter (0.6f).withAlpha (0.8f));
    g.strokePath (line, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  juce::AffineTransform::translation (-0.6f, -0.6f));
}
} // namespace artwork
