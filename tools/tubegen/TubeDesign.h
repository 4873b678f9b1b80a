#pragma once

#include "TubeCircuits.h"

namespace tubegen
{
// The four tube circuits the tables are made from.
struct TubeDesign
{
    FixedBiasStage curveA;
    FixedBiasStage curveB;
    CathodeBiasedStage stage1;
    CathodeBiasedStage stage2;
};

// Component values found by the calibration (tubegen --calibrate).
TubeDesign calibratedDesign();
} // namespace tubegen
