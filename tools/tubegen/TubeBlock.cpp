/*
 * Assembles the binary block of tube tables from a design. The two curves are sampled and stored
 * directly, while each stage's grids are computed for all rate classes, compressed, and copied to
 * the offsets given by the layout. The same pass fills the report with curve samples and with the
 * compressed tables' weights, means and errors.
 */
#include "TubeBlock.h"

#include "TubeGrids.h"

#include <cstring>
#include <numeric>

namespace tubegen
{
namespace
{
// The offset is in bytes but the count is in floats, so 3 values fill 12 bytes. The block must
// already be large enough, and the floats keep the machine's byte order.
void put (std::vector<unsigned char>& block, std::size_t offset, const float* values, std::size_t count)
{
    std::memcpy (block.data() + offset, values, count * sizeof (float));
}

void putCurve (std::vector<unsigned char>& block, const TubeCurveLayout& layout, const std::vector<double>& curve)
{
    const std::vector<float> values (curve.begin(), curve.end());
    put (block, layout.offset, values.data(), values.size());
}

void putTable (std::vector<unsigned char>& block, std::size_t grid, std::size_t weights, std::size_t means,
               CompressedTable& table)
{
    put (block, grid, table.components.data(), table.components.size());
    put (block, weights, table.weights.data(), table.weights.size());
    put (block, means, table.means.data(), table.means.size());
    // The grid is emptied once it is in the block, so the report keeps only the small parts.
    table.components = {};
}

std::vector<int> allClasses()
{
    std::vector<int> classes (TubeTableLayout::rateClasses);
    std::iota (classes.begin(), classes.end(), 0);
    return classes;
}

// Output tables carry component 0 with negative weights, state tables with
// positive ones.
void putStage (std::vector<unsigned char>& block, const CathodeBiasedStage& stage, const TubeStageLayout& layout,
               int threads, CompressedTable& output, CompressedTable& state)
{
    const auto grids = stageGrids (stage, layout, allClasses(), threads);
    // The sign only settles which way component 0 is turned; the reconstructed values are the same
    // either way.
    output = compress (grids.output, -1.0);
    putTable (block, layout.outputGrid, layout.outputWeights, layout.outputMeans, output);
    state = compress (grids.state, 1.0);
    putTable (block, layout.stateGrid, layout.stateWeights, layout.stateMeans, state);
}
} // namespace

std::vector<unsigned char> buildBlock (const TubeDesign& design, int threads, BlockReport& report)
{
    using L = TubeTableLayout;
    std::vector<unsigned char> block (L::blockBytes, 0);

    const auto curveA = curveTable (design.curveA, L::curveA);
    const auto curveB = curveTable (design.curveB, L::curveB);
    putCurve (block, L::curveA, curveA);
    putCurve (block, L::curveB, curveB);
    // One index serves both curves, so both need the same number of points for it to be the middle
    // of each; with 5 points it is 2.
    const auto middle = (size_t) (L::curveA.points / 2);
    report.curveA = { curveA.front(), curveA[middle], curveA.back() };
    report.curveB = { curveB.front(), curveB[middle], curveB.back() };

    putStage (block, design.stage1, L::stage1, threads, report.stage1Output, report.stage1State);
    putStage (block, design.stage2, L::stage2, threads, report.stage2Output, report.stage2State);
    return block;
}
} // namespace tubegen
