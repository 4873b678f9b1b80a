#pragma once

#include "dsp/TubeTableLayout.h"

#include <array>
#include <vector>

namespace tubegen
{
using RateGrids = std::array<std::vector<double>, TubeTableLayout::rateClasses>;

// Two principal components of the eight rate classes' grids (each grid one
// variable, centred on its own mean), in the block's form.
struct CompressedTable
{
    std::vector<float> components; // component 0's grid, then component 1's
    std::array<float, 2 * TubeTableLayout::rateClasses> weights{};
    std::array<float, TubeTableLayout::rateClasses> means{};
    double maxError = 0.0; // the block's form, evaluated as the reader does, against the full grids
};

// component0Sign: the sign of component 0's weights (they all share one sign).
// Component 1 is turned so that its weight for class 0 is positive.
CompressedTable compress (const RateGrids& grids, double component0Sign);
} // namespace tubegen
