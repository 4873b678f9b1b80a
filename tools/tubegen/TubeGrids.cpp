/*
 * Samples simulated tube circuits into arrays: a curve of plate voltage over input, and grids of a
 * stage's plate and cathode results after one time step. The curve is filled in a plain loop. The
 * grids are filled by threads that draw row numbers from a shared atomic counter and write into
 * vectors sized beforehand, so they need no lock.
 */
#include "TubeGrids.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace tubegen
{
namespace
{
// Needs at least 2 points: with 1 the division is zero by zero and gives NaN.
double gridPoint (double minimum, double maximum, int points, int i)
{
    return minimum + (maximum - minimum) * i / (points - 1);
}
} // namespace

std::vector<double> curveTable (const FixedBiasStage& stage, const TubeCurveLayout& layout)
{
    std::vector<double> table ((size_t) layout.points);
    for (int i = 0; i < layout.points; ++i)
        table[(size_t) i] = plateVoltage (stage, gridPoint (layout.inputMin, layout.inputMax, layout.points, i));
    return table;
}

StageGrids stageGrids (const CathodeBiasedStage& stage, const TubeStageLayout& layout, const std::vector<int>& classes,
                       int threads)
{
    const auto nx = layout.inputPoints, ns = layout.statePoints;
    const auto size = (size_t) nx * (size_t) ns;
    StageGrids grids;
    for (const int c : classes)
    {
        grids.output[(size_t) c].assign (size, 0.0);
        grids.state[(size_t) c].assign (size, 0.0);
    }

    std::atomic<int> nextRow{ 0 };
    const auto worker = [&]
    {
        for (int i = nextRow++; i < nx; i = nextRow++)
        {
            // A fresh stepper per row: its starting guesses then depend on
            // the row alone.
            StageStepper stepper (stage);
            const double x = gridPoint (layout.inputMin, layout.inputMax, nx, i);
            for (const int c : classes)
            {
                const double dt = 1.0 / TubeTableLayout::classRates[c];
                for (int j = 0; j < ns; ++j)
                {
                    const double s = gridPoint (layout.stateMin, layout.stateMax, ns, j);
                    const auto result = stepper.step (x, s, dt);
                    // Row i owns the ns elements from i * ns on, so no two threads write the same
                    // one: with ns = 10, row 2 fills 20 to 29.
                    const auto k = (size_t) i * (size_t) ns + (size_t) j;
                    grids.output[(size_t) c][k] = result.plate;
                    grids.state[(size_t) c][k] = result.cathode;
                }
            }
        }
    };

    std::vector<std::thread> pool;
    // Counts from 1 because the calling thread works too: 4 threads means 3 in the pool.
    for (int t = 1; t < std::max (1, threads); ++t)
        pool.emplace_back (worker);
    worker();
    for (auto& thread : pool)
        thread.join();
    return grids;
}

// hardware_concurrency() may return 0 when the count is unknown; the clamp raises that to 1.
int defaultThreadCount() { return (int) std::clamp (std::thread::hardware_concurrency(), 1u, 16u); }
} // namespace tubegen
