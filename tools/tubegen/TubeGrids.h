#pragma once

#include "TubeCircuits.h"
#include "dsp/TubeTableLayout.h"

#include <array>
#include <vector>

namespace tubegen
{
// A transfer curve sampled at the layout's points.
std::vector<double> curveTable (const FixedBiasStage& stage, const TubeCurveLayout& layout);

// Output and next state of a tube stage over the layout's grid of input and
// state points (input-major, state-minor), one grid per rate class.
struct StageGrids
{
    std::array<std::vector<double>, TubeTableLayout::rateClasses> output;
    std::array<std::vector<double>, TubeTableLayout::rateClasses> state;
};

// classes: the rate classes to compute (the others stay empty). Rows of the
// grid are shared out among threads; each row is computed on its own, so the
// result does not depend on the number of threads.
StageGrids stageGrids (const CathodeBiasedStage& stage, const TubeStageLayout& layout, const std::vector<int>& classes,
                       int threads);

int defaultThreadCount();
} // namespace tubegen
