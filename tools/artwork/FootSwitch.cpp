/*
 * Draws one frame of a foot switch from two flags: one lights the LED, the other sinks the
 * actuator. The parts are laid down from back to front around a single centre: cast shadow, nut,
 * bushing, then actuator, each covering the middle of the one before, so changing the order would
 * bury the smaller parts. Positions are fixed pixel offsets from the frame's top edge and
 * horizontal centre, so a larger frame adds margin and does not enlarge the switch. The shading of
 * the metal parts follows the shared light direction.
 */
#include "Artwork.h"

namespace artwork
{
namespace
{
// The LED's glow has a radius of 34, so at this height it just touches the top of the frame; a
// smaller value would clip it.
constexpr float ledY = 34.0f;
constexpr float switchY = 130.0f;
constexpr float nutRadius = 54.0f; // corner radius of the hex nut
// The nut's top face has corners at 43.2 and flats about 37.4 from the centre, so a bushing of 36
// stays inside it.
constexpr float bushingRadius = 36.0f;
constexpr float capRadius = 24.0f;

// Corners lie 60 degrees apart from angle 0, the same angles at which paintNut splits its faces,
// so the outline falls on the edges of the faces.
juce::Path hexagon (juce::Point<float> centre, float radius)
{
    juce::Path p;
    for (int i = 0; i < 6; ++i)
    {
        const auto corner = pointOnCircle (centre, radius, juce::MathConstants<float>::pi / 6.0f * (float) (2 * i));
        if (i == 0)
            p.startNewSubPath (corner);
        else
            p.lineTo (corner);
    }
    p.closeSubPath();
    return p;
}

// Chrome hex nut: each flat face lit by how it faces the light.
void paintNut (juce::Graphics& g, juce::Point<float> centre)
{
    const float inner = nutRadius * 0.80f;
    for (int i = 0; i < 6; ++i)
    {
        const float a0 = juce::MathConstants<float>::pi / 3.0f * (float) i;
        const float a1 = a0 + juce::MathConstants<float>::pi / 3.0f;
        const float mid = 0.5f * (a0 + a1);
        const juce::Point<float> normal (std::sin (mid), -std::cos (mid));
        // The light direction has length 1 (0.6 and 0.8), so the dot product stays within -1 to 1
        // and this within 0 to 1. The face centred at 330 degrees gets about 0.996 and the
        // opposite one at 150 degrees about 0.004, which puts their bright ends at grey levels of
        // about 0.87 and 0.25.
        const float light = 0.5f + 0.5f * (normal.x * lightDirection.x + normal.y * lightDirection.y);

        juce::Path face;
        face.startNewSubPath (pointOnCircle (centre, nutRadius, a0));
        face.lineTo (pointOnCircle (centre, nutRadius, a1));
        face.lineTo (pointOnCircle (centre, inner, a1));
        face.lineTo (pointOnCircle (centre, inner, a0));
        face.closeSubPath();

        const auto bright = juce::Colour::greyLevel (0.25f + 0.62f * light);
        const auto dim = juce::Colour::greyLevel (0.12f + 0.42f * light);
        g.setGradientFill (juce::ColourGradient (bright, pointOnCircle (centre, nutRadius, a0), dim,
                                                 pointOnCircle (centre, nutRadius, a1), false));
        g.fillPath (face);
    }

    // Top face of the nut: brushed, lit from the upper left.
    const auto top = hexagon (centre, inner);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd8d8da), centre + lightDirection * inner,
                                             juce::Colour (0xff56565a), centre - lightDirection * inner, false));
    g.fillPath (top);
    // Rings start just outside the bushing, which is painted later and would hide them. They fall
    // at 38, 39.7, 41.4 and 43.1.
    for (float r = bushingRadius + 2.0f; r < inner; r += 1.7f)
    {
        g.setColour (juce::Colours::white.withAlpha (((int) r % 2) == 0 ? 0.06f : 0.03f));
        g.drawEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre), 0.5f);
    }
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.strokePath (hexagon (centre, nutRadius), juce::PathStrokeType (1.2f));
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    g.strokePath (top, juce::PathStrokeType (0.8f));
}

// The threaded bushing the nut sits on.
void paintBushing (juce::Graphics& g, juce::Point<float> centre)
{
    fillMetalDisc (g, centre, bushingRadius, juce::Colour (0xff9d9da1), juce::Colour (0xff2a2a2c));
    for (int i = 0; i < 7; ++i)
    {
        // Thread rings run inwards from 34 to 24.4. Their gradient is dark on the lit side and
        // light on the far side, the reverse of a raised edge, so they read as grooves.
        const float r = bushingRadius - 2.0f - (float) i * 1.6f;
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.45f), centre + lightDirection * r,
                                                 juce::Colours::white.withAlpha (0.25f), centre - lightDirection * r,
                                                 false));
        g.drawEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre), 0.8f);
    }
}

// The domed actuator the foot presses; pressed, it sinks into the bushing.
void paintActuator (juce::Graphics& g, juce::Point<float> centre, bool pressed)
{
    // A single factor drives the whole press: at 1 the cap shrinks from 24 to 22.5 and moves down
    // 2.5, while its shadow moves closer and grows fainter.
    const float depth = pressed ? 1.0f : 0.0f;
    const float radius = capRadius - 1.5f * depth;
    const auto cap = centre.translated (0.0f, 2.5f * depth);

    // Dark well around the plunger, deeper when pressed.
    g.setColour (juce::Colours::black.withAlpha (0.75f));
    // The well stays on the switch's centre while the cap moves. Released, the gap is an even 3.5;
    // pressed, it is 7.5 above the cap and 2.5 below, which shows the travel.
    g.fillEllipse (juce::Rectangle<float> (2.0f * (capRadius + 3.5f), 2.0f * (capRadius + 3.5f)).withCentre (centre));
    paintSoftShadow (g, cap.translated (1.5f, 4.0f - 2.5f * depth), radius + 4.0f, 0.7f - 0.3f * depth);

    const auto spot = cap + lightDirection * (radius * 0.42f);
    // The highlight sits 0.42 of the radius towards the light, so the far rim is 1.42 radii away.
    // With a gradient 1.7 radii long that is about 0.84 of its length, just past the 0.8 stop, and
    // the rim never reaches the final, darkest colour.
    juce::ColourGradient dome (juce::Colours::white, spot, juce::Colour (0xff202022),
                               spot.translated (radius * 1.7f, 0.0f), true);
    dome.addColour (0.12, juce::Colour (0xfff2f2f4));
    dome.addColour (0.45, pressed ? juce::Colour (0xff7c7c80) : juce::Colour (0xff9a9a9e));
    dome.addColour (0.8, juce::Colour (0xff3c3c40));
    g.setGradientFill (dome);
    g.fillEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (cap));

    // Reflection of the room along the lower edge, and a crisp rim.
    juce::Path reflection;
    // Angles run clockwise from twelve o'clock in radians, so 2.2 to 4.0 spans the bottom, which
    // is at pi.
    reflection.addCentredArc (cap.x, cap.y, radius - 3.0f, radius - 3.0f, 0.0f, 2.2f, 4.0f, true);
    g.setColour (juce::Colours::white.withAlpha (pressed ? 0.18f : 0.32f));
    g.strokePath (reflection, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (cap), 1.0f);

    if (pressed)
    {
        // The rim of the well shades the sunken dome.
        juce::ColourGradient rimShade (juce::Colours::black.withAlpha (0.45f), cap + lightDirection * radius,
                                       juce::Colours::transparentBlack, cap, false);
        // The gradient ends at the cap's centre and stays transparent beyond it, so the half away
        // from the light keeps its shading.
        g.setGradientFill (rimShade);
        g.fillEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (cap));
    }
}

void paintLed (juce::Graphics& g, juce::Point<float> centre, bool lit)
{
    // The glow goes under the bezel and fades to zero alpha at its own edge, so no outline shows
    // on the faceplate.
    if (lit)
    {
        juce::ColourGradient glow (accentOrange.withAlpha (0.55f), centre, accentOrange.withAlpha (0.0f),
                                   centre.translated (34.0f, 0.0f), true);
        glow.addColour (0.35, accentOrange.withAlpha (0.22f));
        g.setGradientFill (glow);
        g.fillEllipse (juce::Rectangle<float> (68.0f, 68.0f).withCentre (centre));
    }

    // Chrome bezel.
    paintSoftShadow (g, centre.translated (1.0f, 2.5f), 17.0f, 0.7f);
    fillMetalDisc (g, centre, 14.0f, juce::Colour (0xffe4e4e6), juce::Colour (0xff3a3a3e));
    // Light and dark are swapped against the outer disc, so the inner ring looks recessed.
    fillMetalDisc (g, centre, 10.8f, juce::Colour (0xff2a2a2c), juce::Colour (0xffb0b0b4));

    // Lens.
    const auto lens = juce::Rectangle<float> (17.0f, 17.0f).withCentre (centre);
    if (lit)
    {
        juce::ColourGradient hot (juce::Colour (0xfffff1d6), centre, juce::Colour (0xffd8381a),
                                  centre.translated (8.5f, 0.0f), true);
        hot.addColour (0.35, juce::Colour (0xffff8a4c));
        g.setGradientFill (hot);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff5a1a10), centre.translated (-2.0f, -2.0f),
                                                 juce::Colour (0xff1a0504), centre.translated (8.5f, 0.0f), true));
    }
    g.fillEllipse (lens);
    g.setColour (juce::Colours::white.withAlpha (lit ? 0.75f : 0.35f));
    g.fillEllipse (juce::Rectangle<float> (4.5f, 3.0f).withCentre (centre.translated (-2.8f, -3.2f)));
}
} // namespace

void paintFootSwitch (juce::Graphics& g, juce::Rectangle<float> frame, bool on, bool pressed)
{
    const float cx = frame.getCentreX();
    paintLed (g, { cx, frame.getY() + ledY }, on);

    const juce::Point<float> centre (cx, frame.getY() + switchY);
    // The shadow's circle has a radius of 66 and reaches x 142 and y 205 in a 144 x 208 frame, so
    // there is little room to enlarge the nut or the offset.
    paintSoftShadow (g, centre.translated (4.0f, 9.0f), nutRadius + 12.0f, 0.8f);
    paintNut (g, centre);
    paintBushing (g, centre);
    paintActuator (g, centre, pressed);
}
} // namespace artwork
