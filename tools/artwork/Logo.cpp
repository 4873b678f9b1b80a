/*
 * Draws the logo at one moment of its animation, computed from the progress value alone, so frames
 * can be painted in any order. Progress is split into overlapping eased phases: the sweep drives
 * both ticks and needle, and the needle fades while the glow, the "V" and the name come in. At
 * progress 1 the needle is gone and the rest is at full strength, which is the still image the
 * faceplate uses.
 */
#include "Artwork.h"

namespace artwork
{
namespace
{
constexpr int numTicks = 31;

float smoothStep (float from, float to, float x)
{
    // Clamping holds the result at 0 before the phase and 1 after it; from and to must differ, or
    // this divides by zero. For a phase from 0 to 0.7, x = 0.35 gives t = 0.5 and a result of 0.5,
    // which points the needle at twelve o'clock.
    const float t = juce::jlimit (0.0f, 1.0f, (x - from) / (to - from));
    return t * t * (3.0f - 2.0f * t);
}
} // namespace

// The mark is a knob's scale being swept up: the ticks light one by one behind
// a turning needle, then the maker's "V" and name fade in.
void paintLogo (juce::Graphics& g, juce::Rectangle<float> frame, float progress, const Fonts& fonts)
{
    // The ring spans 12 to 188 below the frame's top, leaving the space underneath for the name.
    const juce::Point<float> centre (frame.getCentreX(), frame.getY() + 100.0f);
    const float sweep = smoothStep (0.0f, 0.7f, progress);
    const float needleAngle = rotaryArcStart + sweep * (rotaryArcEnd - rotaryArcStart);
    const float reveal = smoothStep (0.6f, 0.95f, progress);

    // Warm glow behind the mark as it completes.
    if (reveal > 0.0f)
    {
        juce::ColourGradient glow (accentOrange.withAlpha (0.22f * reveal), centre, accentOrange.withAlpha (0.0f),
                                   centre.translated (100.0f, 0.0f), true);
        g.setGradientFill (glow);
        g.fillEllipse (juce::Rectangle<float> (200.0f, 200.0f).withCentre (centre));
    }

    // Outer ring.
    g.setColour (captionGrey.withAlpha (0.35f));
    g.drawEllipse (juce::Rectangle<float> (176.0f, 176.0f).withCentre (centre), 1.5f);

    for (int i = 0; i < numTicks; ++i)
    {
        const float position = (float) i / (float) (numTicks - 1);
        const float angle = rotaryArcStart + position * (rotaryArcEnd - rotaryArcStart);
        const bool major = i % 5 == 0;
        // A tick is fully lit once the sweep reaches it and starts to warm 1/12 of the arc
        // earlier. At sweep 0.5, tick 15 is at 1, tick 16 at 0.6, tick 17 at 0.2 and tick 18 still
        // at 0.
        const float lit = juce::jlimit (0.0f, 1.0f, (sweep - position) * 12.0f + 1.0f);
        const auto colour = captionGrey.withAlpha (0.3f).interpolatedWith (accentOrange, lit);
        g.setColour (colour);
        g.drawLine (juce::Line<float> (pointOnCircle (centre, major ? 66.0f : 71.0f, angle),
                                       pointOnCircle (centre, 80.0f, angle)),
                    major ? 4.0f : 2.5f);
    }

    // Needle: sweeps with the lit ticks, then fades as the "V" appears.
    const float needleAlpha = 1.0f - smoothStep (0.62f, 0.8f, progress);
    // The fade begins at 0.62, before the sweep ends at 0.7, so the needle is still moving as it
    // starts to vanish; from 0.8 on it is skipped.
    if (needleAlpha > 0.0f)
    {
        juce::Path needle;
        needle.startNewSubPath (pointOnCircle (centre, 12.0f, needleAngle));
        needle.lineTo (pointOnCircle (centre, 60.0f, needleAngle));
        g.setColour (accentOrange.withAlpha (needleAlpha));
        g.strokePath (needle, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.fillEllipse (juce::Rectangle<float> (14.0f, 14.0f).withCentre (centre));
    }

    // The maker's "V": two strokes meeting low in the ring.
    if (reveal > 0.0f)
    {
        juce::Path v;
        v.startNewSubPath (centre.translated (-34.0f, -30.0f));
        v.lineTo (centre.translated (0.0f, 34.0f));
        v.lineTo (centre.translated (34.0f, -30.0f));
        const juce::PathStrokeType stroke (13.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::square);
        g.setColour (juce::Colours::black.withAlpha (0.6f * reveal));
        g.strokePath (v, stroke, juce::AffineTransform::translation (2.0f, 3.0f));
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff4f4f4).withAlpha (reveal),
                                                 centre.translated (0.0f, -30.0f), captionGrey.withAlpha (reveal),
                                                 centre.translated (0.0f, 34.0f), false));
        g.strokePath (v, stroke);
    }

    // The maker's name under the mark.
    const float nameAlpha = smoothStep (0.6f, 1.0f, progress);
    // The name starts with the "V" but finishes later, at 1.0 instead of 0.95.
    if (nameAlpha > 0.0f)
    {
        g.setColour (captionGrey.withAlpha (nameAlpha));
        g.setFont (makeFont (fonts.bold, 30.0f, 0.32f));
        g.drawText ("VARNEK", juce::Rectangle<float> (frame.getX(), frame.getY() + 192.0f, frame.getWidth(), 36.0f),
                    juce::Justification::centred, false);
    }
}
} // namespace artwork
