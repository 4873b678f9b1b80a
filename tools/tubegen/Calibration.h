#pragma once

#include "TubeDesign.h"
#include "dsp/TubeTableLayout.h"

#include <ostream>

namespace tubegen
{
// Grid means of a stage at the slowest and the fastest rate class.
struct StageMeans
{
    double output0 = 0.0, output7 = 0.0;
    double state0 = 0.0, state7 = 0.0;
};

StageMeans stageMeans (const CathodeBiasedStage& stage, const TubeStageLayout& layout, int threads);

// Starting from the given design, solves the calibrated component values for
// the calibration targets of the tables, logging each step.
TubeDesign calibrate (const TubeDesign& start, int threads, std::ostream& log);
} // namespace tubegen
