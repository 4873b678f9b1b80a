#pragma once

#include <cstddef>

// Layout of the block of tube tables: single-precision floats, each array
// starting on a 16-byte boundary, the gaps filled with zeros. The generator
// in tools/tubegen writes it, the preamp copies from it, the readers use the
// ranges and counts. Offsets are in bytes from the start of the block.

// A memoryless transfer curve.
struct TubeCurveLayout
{
    std::size_t offset;
    int points;
    float inputMin;
    float inputMax;
};

// A tube stage: per quantity (output, next state) two component grids of
// inputPoints x statePoints each (input-major, state-minor), then the weights
// of component 0 for the eight rate classes, those of component 1, and the
// mean of each rate class.
struct TubeStageLayout
{
    std::size_t outputGrid;
    std::size_t outputWeights;
    std::size_t outputMeans;
    std::size_t stateGrid;
    std::size_t stateWeights;
    std::size_t stateMeans;
    int inputPoints;
    int statePoints;
    float inputMin;
    float inputMax;
    float stateMin;
    float stateMax;
};

namespace tubelayout
{
constexpr int rateClasses = 8;
constexpr int components = 2;
constexpr int inputPoints = 2049;
constexpr int statePoints = 129;
constexpr std::size_t floatBytes = sizeof (float);

constexpr std::size_t alignUp (std::size_t offset) { return (offset + 15) / 16 * 16; }

constexpr std::size_t gridBytes = (std::size_t) components * inputPoints * statePoints * floatBytes;

// One stage's arrays placed from offset on.
constexpr TubeStageLayout stageAt (std::size_t offset, float inputMin, float inputMax, float stateMin, float stateMax)
{
    const std::size_t outputGrid = alignUp (offset);
    const std::size_t outputWeights = alignUp (outputGrid + gridBytes);
    const std::size_t outputMeans = alignUp (outputWeights + 2 * rateClasses * floatBytes);
    const std::size_t stateGrid = alignUp (outputMeans + rateClasses * floatBytes);
    const std::size_t stateWeights = alignUp (stateGrid + gridBytes);
    const std::size_t stateMeans = alignUp (stateWeights + 2 * rateClasses * floatBytes);
    return { outputGrid,  outputWeights, outputMeans, stateGrid, stateWeights, stateMeans,
             inputPoints, statePoints,   inputMin,    inputMax,  stateMin,     stateMax };
}

constexpr std::size_t stageEnd (const TubeStageLayout& s) { return s.stateMeans + rateClasses * floatBytes; }
} // namespace tubelayout

struct TubeTableLayout
{
    static constexpr int rateClasses = tubelayout::rateClasses;
    static constexpr int components = tubelayout::components;
    static constexpr std::size_t floatBytes = tubelayout::floatBytes;

    // The oversampled rates the stage tables were made for, in class order.
    static constexpr double classRates[rateClasses] = { 44100.0,  48000.0,  88200.0,  96000.0,
                                                        176400.0, 192000.0, 352800.0, 384000.0 };

    static constexpr TubeCurveLayout curveA{ 0, tubelayout::inputPoints, -40.0f, 40.0f };
    static constexpr TubeStageLayout stage1 =
        tubelayout::stageAt (curveA.offset + curveA.points * tubelayout::floatBytes, -60.0f, 60.0f, 0.3f, 1.0f);
    static constexpr TubeStageLayout stage2 =
        tubelayout::stageAt (tubelayout::stageEnd (stage1), -160.0f, 160.0f, 0.6f, 3.6f);
    static constexpr TubeCurveLayout curveB{ tubelayout::alignUp (tubelayout::stageEnd (stage2)),
                                             tubelayout::inputPoints, -40.0f, 40.0f };
    static constexpr std::size_t blockBytes = curveB.offset + (std::size_t) curveB.points * tubelayout::floatBytes;
};

static_assert (TubeTableLayout::stage1.outputGrid == 8208);
static_assert (TubeTableLayout::stage1.outputWeights == 2122784);
static_assert (TubeTableLayout::stage1.outputMeans == 2122848);
static_assert (TubeTableLayout::stage1.stateGrid == 2122880);
static_assert (TubeTableLayout::stage1.stateWeights == 4237456);
static_assert (TubeTableLayout::stage1.stateMeans == 4237520);
static_assert (TubeTableLayout::stage2.outputGrid == 4237552);
static_assert (TubeTableLayout::stage2.outputWeights == 6352128);
static_assert (TubeTableLayout::stage2.stateMeans == 8466864);
static_assert (TubeTableLayout::curveB.offset == 8466896);
static_assert (TubeTableLayout::blockBytes == 8475092);

// The floats at a byte offset of the layout, in the block or in a copy of it.
inline const float* tubeTableAt (const float* block, std::size_t byteOffset)
{
    return block + byteOffset / TubeTableLayout::floatBytes;
}

// A stage's six arrays, in the order the stage readers take them.
struct TubeStageTables
{
    const float* outputGrid;
    const float* outputWeights;
    const float* outputMeans;
    const float* stateGrid;
    const float* stateWeights;
    const float* stateMeans;
};

inline TubeStageTables tubeStageTables (const float* block, const TubeStageLayout& s)
{
    return { tubeTableAt (block, s.outputGrid),   tubeTableAt (block, s.outputWeights),
             tubeTableAt (block, s.outputMeans),  tubeTableAt (block, s.stateGrid),
             tubeTableAt (block, s.stateWeights), tubeTableAt (block, s.stateMeans) };
}

// Hands a curve's range, count and table to a curve reader.
template <typename CurveReader>
void setTubeCurve (CurveReader& reader, const float* block, const TubeCurveLayout& c)
{
    reader.setTable (c.inputMin, c.inputMax, c.points);
    reader.setTableData (tubeTableAt (block, c.offset));
}

// Hands a stage's ranges, counts and tables to a stage reader (or to anything
// with the reader's setRanges and setTables).
template <typename StageReader>
void setTubeStage (StageReader& reader, const float* block, const TubeStageLayout& s)
{
    reader.setRanges (s.inputMin, s.inputMax, s.inputPoints, s.stateMin, s.stateMax, s.statePoints);
    const auto t = tubeStageTables (block, s);
    reader.setTables (t.outputGrid, t.outputWeights, t.outputMeans, t.stateGrid, t.stateWeights, t.stateMeans);
}
