#pragma once

#include "Compression.h"
#include "TubeDesign.h"

#include <vector>

namespace tubegen
{
// What the generator reports about a block it made.
struct BlockReport
{
    std::array<double, 3> curveA{}; // at -40, 0, +40
    std::array<double, 3> curveB{};
    CompressedTable stage1Output, stage1State, stage2Output, stage2State; // without their grids
};

// The whole block, laid out as TubeTableLayout says.
std::vector<unsigned char> buildBlock (const TubeDesign& design, int threads, BlockReport& report);
} // namespace tubegen
