#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// The build-time painter of the editor's bitmaps: faceplate, knob and foot
// switch film strips, the About page's logo animation and a contact sheet.
// Everything is drawn with JUCE's software renderer; nothing needs a display.
namespace artwork
{
// The system's palette (the plug-in's shared colours).
const juce::Colour captionGrey{ 0xffa5a4a4 };
const juce::Colour accentOrange{ 0xffed562b };

// JUCE's default rotary arc (juce::Slider's rotary parameters), clockwise from twelve o'clock.
constexpr float rotaryArcStart = juce::MathConstants<float>::pi * 1.2f;
constexpr float rotaryArcEnd = juce::MathConstants<float>::pi * 2.8f;

// Light falls from the upper left onto every part.
const juce::Point<float> lightDirection{ -0.6f, -0.8f };

struct Fonts
{
    juce::Typeface::Ptr regular, medium, semiBold, bold;
};

juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height, float kerning);

// Strip geometry: frames stacked from top to bottom.
struct StripSize
{
    int frameWidth;
    int frameHeight;
    int frames;
};

constexpr StripSize knobStrip{ 170, 166, 101 };
constexpr StripSize onSwitchStrip{ 144, 208, 4 };
constexpr StripSize boostSwitchStrip{ 146, 208, 4 };
constexpr StripSize aboutStrip{ 240, 240, 37 };

// Draws every frame of a strip into one ARGB image.
juce::Image paintStrip (StripSize size,
                        const std::function<void (juce::Graphics&, juce::Rectangle<float>, int)>& paint);

// The editor's face, 1300 x 1060, opaque.
juce::Image paintFaceplate (const Fonts& fonts);

// The knob at the given proportion of its travel over JUCE's default rotary
// arc, centred in the frame.
void paintKnob (juce::Graphics& g, juce::Rectangle<float> frame, float proportion);

// A 3PDT foot switch with its indicator LED above it.
void paintFootSwitch (juce::Graphics& g, juce::Rectangle<float> frame, bool on, bool pressed);

// The maker's logo, progress 0 (bare) to 1 (complete).
void paintLogo (juce::Graphics& g, juce::Rectangle<float> frame, float progress, const Fonts& fonts);

// Helpers shared by the painters.
juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, float angle);
void addNoise (juce::Image& image, juce::Rectangle<int> area, int amplitude, juce::int64 seed);
void fillMetalDisc (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour light, juce::Colour dark);
void paintSoftShadow (juce::Graphics& g, juce::Point<float> centre, float radius, float opacity);
} // namespace artwork
