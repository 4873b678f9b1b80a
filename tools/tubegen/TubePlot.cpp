// Plots of the embedded tube tables as the readers see them.
//
//   klavor_tubeplot DIRECTORY
//
// Writes PNG files into DIRECTORY and a legend of their axes to stdout.

#include "PngCanvas.h"
#include "dsp/TubeTableReaders.h"
#include "resources/tubes/TubeTableBlock.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using tubegen::Colour;
using tubegen::paletteColour;
using tubegen::PngCanvas;

namespace
{
constexpr double pi = 3.14159265358979323846;

// Set once by main before the first plot; save() puts it in front of each file name.
std::string directory;

void save (const PngCanvas& canvas, const char* name, const char* legend)
{
    const auto path = directory + "/" + name;
    if (!canvas.save (path))
        std::fprintf (stderr, "cannot write %s\n", path.c_str());
    std::printf ("%s: %s\n", name, legend);
}

Tube1TableReader curveReader (const TubeCurveLayout& layout)
{
    Tube1TableReader reader;
    setTubeCurve (reader, tubeTableBlock(), layout);
    return reader;
}

// Fills a reader owned by the caller. The table, rate and oversampling index are set first and
// update() is called last, so a new setting belongs before that call.
void stageReader (Tube2TableReaderPCA& reader, const TubeStageLayout& layout, float rate, int oversampling)
{
    setTubeStage (reader, tubeTableBlock(), layout);
    reader.setSampleRate (rate);
    reader.setOversamplingIndex (oversampling);
    reader.update();
}

void plotCurves()
{
    PngCanvas canvas (900, 600, -40.0, 40.0, 0.0, 220.0);
    canvas.grid (5.0, 20.0);
    const TubeCurveLayout layouts[] = { TubeTableLayout::curveA, TubeTableLayout::curveB };
    for (int n = 0; n < 2; ++n)
    {
        const auto reader = curveReader (layouts[n]);
        std::vector<double> xs, ys;
        for (double x = -40.0; x <= 40.0; x += 0.02)
        {
            // lookup() works in place: y goes in as the input voltage and comes out as the plate
            // voltage, so x stays intact for the loop and the axis.
            double y = x;
            reader.lookup (&y);
            xs.push_back (x);
            ys.push_back (y);
        }
        canvas.polyline (xs, ys, paletteColour (n));
    }
    save (canvas, "curves.png", "plate voltage 0..220 V over input -40..40 V; red A, blue B; grid 5 V x 20 V");
}

// Output (or state step) over input at five states across the state range.
void plotStage (const TubeStageLayout& layout, bool state, double xMin, double xMax, double yMin, double yMax,
                double xStep, double yStep, const char* name, const char* legend)
{
    Tube2TableReaderPCA reader;
    stageReader (reader, layout, 44100.0f, 0);
    PngCanvas canvas (900, 600, xMin, xMax, yMin, yMax);
    canvas.grid (xStep, yStep);
    for (int n = 0; n < 5; ++n)
    {
        // Five evenly spaced states including both ends: a range of 0.3 to 1.0 gives 0.3, 0.475,
        // 0.65, 0.825 and 1.0.
        const double s0 = layout.stateMin + ((double) layout.stateMax - layout.stateMin) * n / 4.0;
        std::vector<double> xs, ys;
        for (int k = 0; k <= 3000; ++k)
        {
            // Both variables are set anew for each point because lookup() overwrites them.
            // Starting from s0 each time makes every point a single step from the same state, not
            // a running simulation.
            double x = xMin + (xMax - xMin) * k / 3000.0, s = s0;
            // Must come before lookup(), which replaces x with the output.
            xs.push_back (x);
            reader.lookup (&x, &s);
            // After the lookup s holds the next state, so s - s0 is the change over one sample; it
            // is plotted as a difference because it is tiny beside the state itself.
            ys.push_back (state ? s - s0 : x);
        }
        canvas.polyline (xs, ys, paletteColour (n));
    }
    save (canvas, name, legend);
}

// Plate voltage, less its mean, over three periods of a 1 kHz sine at three
// levels, after the cathode has settled.
void plotSines (const TubeStageLayout& layout, const double (&amplitudes)[3], double yRange, const char* name,
                const char* legend)
{
    constexpr double fs = 44100.0;
    PngCanvas canvas (900, 600, 0.0, 3.0, -yRange, yRange);
    canvas.grid (0.25, yRange / 5.0);
    for (int n = 0; n < 3; ++n)
    {
        // A new reader for each level, so the state reached at one amplitude does not carry over
        // into the next curve.
        Tube2TableReaderPCA reader;
        stageReader (reader, layout, (float) fs, 0);
        // One second, 44100 samples, is run before anything is drawn; the 3 ms shown are 132
        // samples, as 132.3 is cut to a whole number.
        const int settle = (int) fs, shown = (int) (3.0e-3 * fs);
        std::vector<double> ts, ys;
        double mean = 0.0;
        for (int k = 0; k < settle + shown; ++k)
        {
            double x = amplitudes[n] * std::sin (2.0 * pi * 1000.0 * k / fs);
            reader.processMonoSample (&x);
            // The mean is taken over the last tenth of a second before the plotted part. That is
            // 4410 samples, or exactly 100 periods of the 1 kHz sine, so no partial period biases
            // it.
            if (k >= settle - (int) fs / 10 && k < settle)
                mean += x / (fs / 10);
            if (k >= settle)
            {
                // Time in milliseconds from the end of settling, to match the canvas range of 0 to
                // 3; the last sample, 131, lands at about 2.97.
                ts.push_back ((k - settle) * 1000.0 / fs);
                ys.push_back (x);
            }
        }
        for (auto& y : ys)
            y -= mean;
        canvas.polyline (ts, ys, paletteColour (n));
    }
    save (canvas, name, legend);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    directory = argv[1];
    const auto& s1 = TubeTableLayout::stage1;
    const auto& s2 = TubeTableLayout::stage2;

    plotCurves();
    plotStage (s1, false, -60.0, 60.0, 0.0, 200.0, 10.0, 20.0, "stage1_output.png",
               "output 0..200 V over input -60..60 V at 44.1 kHz; states 0.3 (red) to 1.0 in five steps");
    // The zoomed plots call the lookup again over a narrower range instead of enlarging the wide
    // plot: 3000 steps over 6 V are 2 mV apart, against 40 mV over 120 V.
    plotStage (s1, false, -3.0, 3.0, 0.0, 200.0, 0.5, 20.0, "stage1_output_zoom.png",
               "as stage1_output.png, input -3..3 V");
    plotStage (s1, true, -60.0, 60.0, -0.002, 0.002, 10.0, 0.0005, "stage1_state.png",
               "next state minus state, -2..2 mV, over input -60..60 V at 44.1 kHz; states as above");
    plotStage (s2, false, -160.0, 160.0, 0.0, 200.0, 20.0, 20.0, "stage2_output.png",
               "output 0..200 V over input -160..160 V at 44.1 kHz; states 0.6 (red) to 3.6 in five steps");
    plotStage (s2, false, -8.0, 8.0, 0.0, 200.0, 1.0, 20.0, "stage2_output_zoom.png",
               "as stage2_output.png, input -8..8 V");
    plotStage (s2, true, -160.0, 160.0, -0.1, 0.1, 20.0, 0.02, "stage2_state.png",
               "next state minus state, -0.1..0.1 V, over input -160..160 V at 44.1 kHz; states as above");
    plotSines (s1, { 0.05, 0.5, 5.0 }, 100.0, "stage1_sines.png",
               "output less its mean, -100..100 V, over 3 ms of 1 kHz sines of 0.05 (red), 0.5, 5 V peak");
    plotSines (s2, { 0.1, 1.0, 20.0 }, 100.0, "stage2_sines.png",
               "output less its mean, -100..100 V, over 3 ms of 1 kHz sines of 0.1 (red), 1, 20 V peak");
    return 0;
}
