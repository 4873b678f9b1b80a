/*
 * Draws plots into an RGB byte buffer in memory and writes it out through libpng. Grid lines and
 * curves are mapped from data to pixel coordinates, sampled into points, and clipped one pixel at
 * a time. Later drawing overwrites earlier drawing, so the grid belongs before the curves.
 */
#include "PngCanvas.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tubegen
{
namespace
{
constexpr int margin = 20;
} // namespace

PngCanvas::PngCanvas (int width, int height, double xMin, double xMax, double yMin, double yMax)
    : width_ (width)
    , height_ (height)
    , xMin_ (xMin)
    , xMax_ (xMax)
    , yMin_ (yMin)
    , yMax_ (yMax)
    , rgb_ ((size_t) width * (size_t) height * 3, 255)
{
}

// With a width of 200 and x from 0 to 10, x = 5 maps to 20 + 0.5 * 160 = 100. The range must not
// be empty, as it is the divisor.
double PngCanvas::px (double x) const { return margin + (x - xMin_) / (xMax_ - xMin_) * (width_ - 2 * margin); }
double PngCanvas::py (double y) const
{
    // Image rows count downwards, so y is flipped: yMin lands on the bottom margin and yMax on the
    // top one.
    return height_ - margin - (y - yMin_) / (yMax_ - yMin_) * (height_ - 2 * margin);
}

void PngCanvas::pixel (int x, int y, Colour colour)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    auto* p = &rgb_[((size_t) y * (size_t) width_ + (size_t) x) * 3];
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
}

void PngCanvas::line (double x0, double y0, double x1, double y1, Colour colour)
{
    const double length = std::max (std::abs (x1 - x0), std::abs (y1 - y0));
    // Two samples per pixel along the longer axis leave no gaps. At least one step keeps a
    // zero-length line from dividing by zero below.
    const int steps = std::max (1, (int) std::ceil (length * 2.0));
    for (int n = 0; n <= steps; ++n)
    {
        const double t = (double) n / steps;
        const int x = (int) std::lround (x0 + t * (x1 - x0)), y = (int) std::lround (y0 + t * (y1 - y0));
        pixel (x, y, colour);
        // The extra pixels to the right and below thicken the line.
        pixel (x + 1, y, colour);
        pixel (x, y + 1, colour);
    }
}

void PngCanvas::grid (double xStep, double yStep)
{
    const Colour light{ 225, 225, 225 }, axis{ 90, 90, 90 };
    // Starts at the first multiple of the step inside the range: from -45 with a step of 20, ceil
    // (-2.25) * 20 = -40. The step must be positive. Repeated addition may miss zero by a rounding
    // error, hence the tolerance when picking the axis colour.
    for (double x = std::ceil (xMin_ / xStep) * xStep; x <= xMax_; x += xStep)
        line (px (x), py (yMin_), px (x), py (yMax_), std::abs (x) < 1e-9 * xStep ? axis : light);
    for (double y = std::ceil (yMin_ / yStep) * yStep; y <= yMax_; y += yStep)
        line (px (xMin_), py (y), px (xMax_), py (y), std::abs (y) < 1e-9 * yStep ? axis : light);
    const Colour frame{ 0, 0, 0 };
    line (px (xMin_), py (yMin_), px (xMax_), py (yMin_), frame);
    line (px (xMin_), py (yMax_), px (xMax_), py (yMax_), frame);
    line (px (xMin_), py (yMin_), px (xMin_), py (yMax_), frame);
    line (px (xMax_), py (yMin_), px (xMax_), py (yMax_), frame);
}

void PngCanvas::polyline (const std::vector<double>& xs, const std::vector<double>& ys, Colour colour)
{
    // Values outside the y range run along the edge of the plot instead of leaving it. Fewer than
    // two points draw nothing.
    for (size_t n = 1; n < std::min (xs.size(), ys.size()); ++n)
        line (px (xs[n - 1]), py (std::clamp (ys[n - 1], yMin_, yMax_)), px (xs[n]),
              py (std::clamp (ys[n], yMin_, yMax_)), colour);
}

bool PngCanvas::save (const std::string& path) const
{
    FILE* file = std::fopen (path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct (png) : nullptr;
    bool ok = info != nullptr;
    // libpng reports errors by jumping back here with a nonzero value, which leads to the else
    // branch.
    if (ok && setjmp (png_jmpbuf (png)) == 0)
    {
        png_init_io (png, file);
        png_set_IHDR (png, info, (png_uint_32) width_, (png_uint_32) height_, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                      PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info (png, info);
        for (int y = 0; y < height_; ++y)
            png_write_row (png, &rgb_[(size_t) y * (size_t) width_ * 3]);
        png_write_end (png, nullptr);
    }
    else
        ok = false;
    png_destroy_write_struct (&png, &info);
    // The file is closed even after a failure, and an error while flushing it also counts as one.
    return std::fclose (file) == 0 && ok;
}

Colour paletteColour (int index)
{
    static const Colour colours[] = { { 200, 30, 30 }, { 30, 90, 200 },  { 20, 150, 60 },
                                      { 200, 120, 0 }, { 130, 40, 170 }, { 0, 150, 160 } };
    return colours[index % 6];
}
} // namespace tubegen
