/*
 * Builds multi-frame image strips and draws the shaded shapes that can go on them. paintStrip
 * stacks the frames in one image and calls the caller's paint function for each, passing a clipped
 * Graphics and the frame's rectangle in strip coordinates, not from zero. The disc and shadow
 * painters work through such a Graphics, while addNoise changes an image's pixels directly and so
 * takes the image and an area.
 */
#include "Artwork.h"

namespace artwork
{
juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height, float kerning)
{
    juce::Font font (typeface);
    font.setHeight (height);
    font.setExtraKerningFactor (kerning);
    return font;
}

juce::Image paintStrip (StripSize size, const std::function<void (juce::Graphics&, juce::Rectangle<float>, int)>& paint)
{
    juce::Image strip (juce::Image::ARGB, size.frameWidth, size.frameHeight * size.frames, true);
    juce::Graphics g (strip);
    for (int k = 0; k < size.frames; ++k)
    {
        // Undoes the frame's clip before the next one: reduceClipRegion only narrows, and frames
        // do not overlap, so otherwise each frame after the first would come out empty.
        juce::Graphics::ScopedSaveState state (g);
        const juce::Rectangle<int> frame (0, k * size.frameHeight, size.frameWidth, size.frameHeight);
        g.reduceClipRegion (frame);
        paint (g, frame.toFloat(), k);
    }
    return strip;
}

juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, float angle)
{
    // Angles run clockwise from twelve o'clock, as JUCE's rotary sliders use them.
    return centre.getPointOnCircumference (radius, angle);
}

void addNoise (juce::Image& image, juce::Rectangle<int> area, int amplitude, juce::int64 seed)
{
    juce::Random random (seed);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            // Two draws make a triangular distribution: a fine grain without hard speckles.
            const int delta = random.nextInt (amplitude + 1) + random.nextInt (amplitude + 1) - amplitude;
            auto colour = pixels.getPixelColour (x, y);
            // Clamps before the cast: 250 + 8 gives 255, where a bare cast would wrap to 2. One
            // delta serves red, green and blue, so the grain shifts brightness rather than hue.
            const auto shift = [delta] (juce::uint8 c) { return (juce::uint8) juce::jlimit (0, 255, c + delta); };
            pixels.setPixelColour (x, y,
                                   juce::Colour (shift (colour.getRed()), shift (colour.getGreen()),
                                                 shift (colour.getBlue()), colour.getAlpha()));
        }
    }
}

void fillMetalDisc (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour light, juce::Colour dark)
{
    const auto from = centre + lightDirection * radius;
    const auto to = centre - lightDirection * radius;
    g.setGradientFill (juce::ColourGradient (light, from, dark, to, false));
    g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
}

void paintSoftShadow (juce::Graphics& g, juce::Point<float> centre, float radius, float opacity)
{
    juce::ColourGradient shade (juce::Colours::black.withAlpha (opacity), centre, juce::Colours::transparentBlack,
                                centre.translated (radius, 0.0f), true);
    // An opacity of 0.5 falls only to 0.4 by 55% of the radius, then to nothing at the rim, so the
    // ellipse shows no edge.
    shade.addColour (0.55, juce::Colours::black.withAlpha (opacity * 0.8f));
    g.setGradientFill (shade);
    g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
}
} // namespace artwork
