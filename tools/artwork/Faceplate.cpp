#include "Artwork.h"

#include "resources/ProductSettings.h"

namespace artwork
{
namespace
{
// The top bar and the settings strip cover the design rows above this.
constexpr int quietRows = 120;

// Centre of the scale numbers from the knob's centre: just outside its skirt,
// inside its frame, and clear of the neighbouring knob's numbers.
constexpr float scaleRadius = 71.0f;

void drawCaption (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
                  juce::Rectangle<float> area)
{
    // Silk-screen print with a hint of depth.
    g.setFont (font);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.drawText (text, area.translated (0.0f, 1.5f), juce::Justification::centred, false);
    g.setColour (colour);
    g.drawText (text, area, juce::Justification::centred, false);
}

void paintScrew (juce::Graphics& g, juce::Point<float> centre, float slotAngle)
{
    paintSoftShadow (g, centre.translated (1.5f, 3.0f), 15.0f, 0.8f);
    fillMetalDisc (g, centre, 11.0f, juce::Colour (0xffc8c8cc), juce::Colour (0xff3a3a3e));
    fillMetalDisc (g, centre, 9.0f, juce::Colour (0xff5a5a5e), juce::Colour (0xffa8a8ac));
    for (float a : { slotAngle, slotAngle + juce::MathConstants<float>::halfPi })
    {
        const juce::Line<float> slot (pointOnCircle (centre, 7.0f, a),
                                      pointOnCircle (centre, 7.0f, a + juce::MathConstants<float>::pi));
        g.setColour (juce::Colours::black.withAlpha (0.85f));
        g.drawLine (slot, 2.6f);
        g.setColour (juce::Colours::white.withAlpha (0.2f));
        g.drawLine (slot.withShortenedStart (1.0f).withShortenedEnd (1.0f), 0.6f);
    }
}

// The scale 0 to 10 printed round the knob's skirt, one number at each of its
// long ticks, large enough to read at the editor's base (half) size.
void paintScaleNumbers (juce::Graphics& g, juce::Rectangle<int> knob, const juce::Font& font)
{
    const auto centre = knob.toFloat().getCentre();
    g.setFont (font);

    for (int number = 0; number <= 10; ++number)
    {
        const float angle = rotaryArcStart + (float) number / 10.0f * (rotaryArcEnd - rotaryArcStart);
        const auto at = pointOnCircle (centre, scaleRadius, angle);
        const auto box = juce::Rectangle<float> (34.0f, font.getHeight()).withCentre (at);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawText (juce::String (number), box.translated (0.0f, 1.2f), juce::Justification::centred, false);
        g.setColour (captionGrey.withAlpha (number % 5 == 0 ? 0.95f : 0.8f));
        g.drawText (juce::String (number), box, juce::Justification::centred, false);
    }
}
} // namespace

juce::Image paintFaceplate (const Fonts& fonts)
{
    juce::Image face (juce::Image::RGB, designSize.width, designSize.height, false);
    const auto bounds = face.getBounds().toFloat();
    juce::Graphics g (face);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1d1d1f), 0.0f, 0.0f, juce::Colour (0xff141415), 0.0f,
                                             bounds.getBottom(), false));
    g.fillAll();

    // Crinkle finish: soft blotches under a fine powder-coat grain.
    {
        juce::Image mottle (juce::Image::ARGB, designSize.width / 6, designSize.height / 6, true);
        juce::Random random (0x6d6f74);
        {
            juce::Image::BitmapData pixels (mottle, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < mottle.getHeight(); ++y)
                for (int x = 0; x < mottle.getWidth(); ++x)
                    pixels.setPixelColour (x, y, juce::Colours::black.withAlpha ((juce::uint8) random.nextInt (46)));
        }
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (mottle, bounds);
    }
    addNoise (face, face.getBounds(), 5, 0x4b4c4156);

    // Light pooling in the middle of the plate, falling off to the edges.
    {
        juce::ColourGradient vignette (juce::Colours::white.withAlpha (0.03f), bounds.getCentre(),
                                       juce::Colours::black.withAlpha (0.45f), { 0.0f, 0.0f }, true);
        vignette.addColour (0.6, juce::Colours::transparentBlack);
        g.setGradientFill (vignette);
        g.fillRect (bounds);
    }

    // Printed border of the control panel, below the quiet top rows.
    const auto panel =
        bounds.withTrimmedTop ((float) quietRows + 22.0f).reduced (38.0f, 0.0f).withTrimmedBottom (38.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.025f), panel.getTopLeft(),
                                             juce::Colours::transparentWhite, panel.getBottomLeft(), false));
    g.fillRoundedRectangle (panel, 16.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (panel.translated (0.0f, 1.5f), 16.0f, 2.0f);
    g.setColour (captionGrey.withAlpha (0.28f));
    g.drawRoundedRectangle (panel, 16.0f, 1.6f);

    const juce::Point<float> screws[] = { { 60.0f, 160.0f },
                                          { 1240.0f, 160.0f },
                                          { 60.0f, 1000.0f },
                                          { 1240.0f, 1000.0f } };
    float slot = 0.3f;
    for (auto at : screws)
    {
        paintScrew (g, at, slot);
        slot += 0.55f;
    }

    // Knob captions above the knobs; the boost section is marked in orange.
    // The boost knob sets the boost's level; the foot switch below turns it on.
    const char* knobNames[numKnobs] = { "BOOST LEVEL", "EDGE", "GAIN", "LOW", "HIGH", "LEVEL" };
    const auto captionFont = makeFont (fonts.bold, 25.0f, 0.12f);
    const auto numberFont = makeFont (fonts.semiBold, 22.0f, 0.0f);
    for (int i = 0; i < numKnobs; ++i)
    {
        const auto knob = knobBounds[i];
        const auto area = juce::Rectangle<float> ((float) knob.getX() - 40.0f, (float) knob.getY() - 50.0f,
                                                  (float) knob.getWidth() + 80.0f, 34.0f);
        drawCaption (g, knobNames[i], captionFont, i == 0 ? accentOrange : captionGrey, area);
        paintScaleNumbers (g, knob, numberFont);
    }

    // Product name between two rules across the middle of the plate.
    const auto nameFont = makeFont (fonts.bold, 66.0f, 0.14f);
    const juce::String name ("KLAVOR DROVIA");
    const auto nameArea = juce::Rectangle<float> (0.0f, 478.0f, bounds.getWidth(), 76.0f);
    g.setFont (nameFont);
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.drawText (name, nameArea.translated (0.0f, 2.5f), juce::Justification::centred, false);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff0efef), 0.0f, nameArea.getY() + 16.0f,
                                             juce::Colour (0xff9c9b9b), 0.0f, nameArea.getBottom() - 14.0f, false));
    g.drawText (name, nameArea, juce::Justification::centred, false);
    const float halfName = 0.5f * nameFont.getStringWidthFloat (name);
    const float ruleY = nameArea.getCentreY() + 2.0f;
    for (auto [from, to] : { std::pair{ 110.0f, bounds.getCentreX() - halfName - 34.0f },
                             std::pair{ bounds.getCentreX() + halfName + 34.0f, bounds.getWidth() - 110.0f } })
    {
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.fillRect (juce::Rectangle<float> (from, ruleY + 1.0f, to - from, 2.0f));
        g.setColour (accentOrange.withAlpha (0.85f));
        g.fillRect (juce::Rectangle<float> (from, ruleY - 1.0f, to - from, 2.0f));
    }
    drawCaption (g, "GUITAR PREAMP", makeFont (fonts.bold, 23.0f, 0.55f), captionGrey,
                 nameArea.withY (nameArea.getBottom() + 4.0f).withHeight (30.0f));

    // Foot switch captions: the boost switch on the left, the on switch on the right.
    const auto switchFont = makeFont (fonts.bold, 27.0f, 0.16f);
    const char* switchNames[numSwitches] = { "ON", "BOOST" };
    for (int i = 0; i < numSwitches; ++i)
    {
        const auto sw = switchBounds[i].toFloat();
        drawCaption (g, switchNames[i], switchFont, i == 1 ? accentOrange : captionGrey,
                     juce::Rectangle<float> (sw.getX() - 30.0f, sw.getY() - 48.0f, sw.getWidth() + 60.0f, 34.0f));
    }

    // The maker's mark between the foot switches.
    {
        juce::Graphics::ScopedSaveState state (g);
        const float scale = 0.72f;
        const float side = (float) aboutStrip.frameWidth * scale;
        g.addTransform (juce::AffineTransform::scale (scale).translated (bounds.getCentreX() - 0.5f * side, 690.0f));
        paintLogo (g, juce::Rectangle<float> ((float) aboutStrip.frameWidth, (float) aboutStrip.frameHeight), 1.0f,
                   fonts);
    }

    return face;
}
} // namespace artwork
