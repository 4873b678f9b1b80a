// Draws the editor's bitmaps into PNG files:
//   klavor_artwork <folder with the Open Sans TTF files> <output folder>

#include "Artwork.h"

#include "resources/ProductSettings.h"

#include <iostream>

namespace
{
// Returns null when the file cannot be read; main checks every typeface before anything is
// painted.
juce::Typeface::Ptr loadTypeface (const juce::File& file)
{
    juce::MemoryBlock data;
    if (!file.loadFileAsData (data))
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // A JUCE file stream opens an existing file at its end, so without this delete a second run
    // would append the new PNG to the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

// The frame the editor shows for a knob value: the ceiling, as the knob picks it.
int knobFrameFor (double value) { return (int) std::ceil ((artwork::knobStrip.frames - 1) * value); }

void drawFrame (juce::Graphics& g, const juce::Image& strip, int frameHeight, int frame, juce::Rectangle<int> bounds)
{
    // Frames are stacked downwards, so frame 2 of a 208-pixel strip starts at row 416. The frame
    // index is not checked here and must lie inside the strip; the frame is scaled to fill the
    // bounds.
    g.drawImage (strip, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), 0, frame * frameHeight,
                 strip.getWidth(), frameHeight, false);
}

// Four faces at the editor's base size (half the design size), one per switch
// frame, with the knobs at 0, 0.5 and 1 in turn.
juce::Image paintContactSheet (const juce::Image& face, const juce::Image& knob, const juce::Image& onSwitch,
                               const juce::Image& boostSwitch, const artwork::Fonts& fonts)
{
    const int w = designSize.width / 2, h = designSize.height / 2;
    juce::Image sheet (juce::Image::RGB, 2 * w, 2 * h, true);
    juce::Graphics g (sheet);
    const char* stateNames[] = { "off", "off, pressed", "on", "on, pressed" };
    const double values[] = { 0.0, 0.5, 1.0 };
    for (int state = 0; state < 4; ++state)
    {
        // Restores the transform after each face; otherwise the scales and offsets would
        // accumulate from one state to the next.
        juce::Graphics::ScopedSaveState saved (g);
        // Scaling comes first, so the offsets are in sheet pixels: state 3 lands in the right
        // column of the lower row, at (w, h).
        g.addTransform (
            juce::AffineTransform::scale (0.5f).translated ((float) (w * (state % 2)), (float) (h * (state / 2))));
        g.drawImageAt (face, 0, 0);
        // Bounds 0 belong to the on switch and 1 to the boost switch, the same order as the
        // faceplate's captions. The divisor 4 must match the frame count of both switch strips.
        drawFrame (g, onSwitch, onSwitch.getHeight() / 4, state, switchBounds[0]);
        drawFrame (g, boostSwitch, boostSwitch.getHeight() / 4, state, switchBounds[1]);
        // Adding the state shifts the values by one knob per face, so across the four faces every
        // knob is seen at 0, 0.5 and 1. The label below uses the same index and must change with
        // it.
        for (int i = 0; i < numKnobs; ++i)
            drawFrame (g, knob, artwork::knobStrip.frameHeight, knobFrameFor (values[(i + state) % 3]), knobBounds[i]);
        g.setColour (artwork::accentOrange);
        g.setFont (artwork::makeFont (fonts.semiBold, 36.0f, 0.0f));
        juce::StringArray knobValues;
        for (int i = 0; i < numKnobs; ++i)
            knobValues.add (juce::String (values[(i + state) % 3]));
        g.drawText (juce::String ("switch frame ") + juce::String (state) + " (" + stateNames[state] + "), knobs at "
                        + knobValues.joinIntoString (", "),
                    juce::Rectangle<int> (40, 30, designSize.width - 80, 60), juce::Justification::centredLeft);
    }
    return sheet;
}
} // namespace

// Returns 2 for wrong usage, 1 when a font, folder or output fails, and 0 on success.
int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: klavor_artwork <font folder> <output folder>\n";
        return 2;
    }
    // Relative arguments are resolved against the working directory; getChildFile takes an
    // absolute path as it is.
    const juce::File fontDir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File outDir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    artwork::Fonts fonts{ loadTypeface (fontDir.getChildFile ("OpenSans_400Regular.ttf")),
                          loadTypeface (fontDir.getChildFile ("OpenSans_500Medium.ttf")),
                          loadTypeface (fontDir.getChildFile ("OpenSans_600SemiBold.ttf")),
                          loadTypeface (fontDir.getChildFile ("OpenSans_700Bold.ttf")) };
    for (auto* typeface : { &fonts.regular, &fonts.medium, &fonts.semiBold, &fonts.bold })
    {
        if (*typeface == nullptr)
        {
            std::cerr << "klavor_artwork: cannot read the fonts in " << fontDir.getFullPathName() << "\n";
            return 1;
        }
    }
    // An output folder that already exists counts as success.
    if (!outDir.createDirectory())
    {
        std::cerr << "klavor_artwork: cannot create " << outDir.getFullPathName() << "\n";
        return 1;
    }

    using artwork::paintStrip;
    const auto face = artwork::paintFaceplate (fonts);
    // Frames 0 to 100 map to proportions 0 to 1, so the divisor must stay one less than the
    // strip's frame count.
    const auto knob = paintStrip (artwork::knobStrip, [] (juce::Graphics& g, juce::Rectangle<float> frame, int k)
                                  { artwork::paintKnob (g, frame, (float) k / 100.0f); });
    // Frame order is off, off pressed, on, on pressed: the upper half of the index range sets the
    // LED and odd frames are pressed. The contact sheet's state names rely on this order.
    const auto paintSwitch = [] (juce::Graphics& g, juce::Rectangle<float> frame, int k)
    { artwork::paintFootSwitch (g, frame, k >= 2, k % 2 == 1); };
    const auto onSwitch = paintStrip (artwork::onSwitchStrip, paintSwitch);
    const auto boostSwitch = paintStrip (artwork::boostSwitchStrip, paintSwitch);
    const auto logo =
        paintStrip (artwork::aboutStrip, [&fonts] (juce::Graphics& g, juce::Rectangle<float> frame, int k)
                    { artwork::paintLogo (g, frame, (float) k / (float) (artwork::aboutStrip.frames - 1), fonts); });

    // Holds pointers to the images above, which must outlive this table.
    const std::pair<const juce::Image*, const char*> outputs[] = {
        { &face, "background.png" },          { &knob, "knob-strip.png" },
        { &onSwitch, "on-switch-strip.png" }, { &boostSwitch, "boost-switch-strip.png" },
        { &logo, "about-animation.png" },
    };
    // The first failure ends the run, leaving the files already written in place.
    for (auto& [image, name] : outputs)
    {
        if (!writePng (*image, outDir.getChildFile (name)))
        {
            std::cerr << "klavor_artwork: cannot write " << name << "\n";
            return 1;
        }
    }

    // Composed from the images in memory, so it shows the strips as painted without reading the
    // PNG files back.
    const auto sheet = paintContactSheet (face, knob, onSwitch, boostSwitch, fonts);
    if (!writePng (sheet, outDir.getChildFile ("contact-sheet.png")))
    {
        std::cerr << "klavor_artwork: cannot write the contact sheet\n";
        return 1;
    }
    // No JUCE application object runs here to do this at exit, so JUCE's remaining
    // shutdown-managed objects are deleted by hand, after the last drawing.
    juce::DeletedAtShutdown::deleteAll();
    return 0;
}
