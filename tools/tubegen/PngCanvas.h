#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tubegen
{
struct Colour
{
    std::uint8_t r, g, b;
};

// A plot on a white RGB canvas: data coordinates mapped into the canvas with a
// margin, light grid lines, axes through zero, and polylines.
class PngCanvas
{
public:
    PngCanvas (int width, int height, double xMin, double xMax, double yMin, double yMax);

    void grid (double xStep, double yStep);
    void polyline (const std::vector<double>& xs, const std::vector<double>& ys, Colour colour);

    // False when the file cannot be written.
    bool save (const std::string& path) const;

private:
    void pixel (int x, int y, Colour colour);
    void line (double x0, double y0, double x1, double y1, Colour colour);
    double px (double x) const;
    double py (double y) const;

    int width_, height_;
    double xMin_, xMax_, yMin_, yMax_;
    std::vector<std::uint8_t> rgb_;
};

// Colours for a family of curves.
Colour paletteColour (int index);
} // namespace tubegen
