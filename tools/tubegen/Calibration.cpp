#include "Calibration.h"

#include "TubeGrids.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iomanip>
#include <vector>

namespace tubegen
{
namespace
{
// A component value the calibration may move; `floor` sets the size of the
// finite-difference step for values that may cross zero.
struct Unknown
{
    double* value;
    double floor;
};

using Residuals = std::function<Eigen::VectorXd()>;

// Newton's method with a finite-difference Jacobian, each step limited to a
// fraction of the value it moves.
void solve (std::vector<Unknown> unknowns, const Residuals& residuals, const char* name, std::ostream& log)
{
    const auto n = (Eigen::Index) unknowns.size();
    for (int iteration = 0; iteration < 30; ++iteration)
    {
        const Eigen::VectorXd r = residuals();
        log << name << " step " << iteration << ": residuals " << r.transpose() << '\n';
        if (r.cwiseAbs().maxCoeff() < 1.0e-7)
            return;

        Eigen::MatrixXd jacobian (r.size(), n);
        for (Eigen::Index k = 0; k < n; ++k)
        {
            auto& u = unknowns[(size_t) k];
            const double saved = *u.value;
            const double h = 1.0e-5 * std::max (std::abs (saved), u.floor);
            *u.value = saved + h;
            jacobian.col (k) = (residuals() - r) / h;
            *u.value = saved;
        }
        const Eigen::VectorXd step = jacobian.colPivHouseholderQr().solve (-r);
        double limit = 1.0;
        for (Eigen::Index k = 0; k < n; ++k)
        {
            const auto& u = unknowns[(size_t) k];
            const double allowed = 0.3 * std::max (std::abs (*u.value), u.floor);
            if (std::abs (step (k)) > allowed)
                limit = std::min (limit, allowed / std::abs (step (k)));
        }
        for (Eigen::Index k = 0; k < n; ++k)
            *unknowns[(size_t) k].value += limit * step (k);
    }
    log << name << ": no convergence\n";
}

// What the tables are calibrated to: curve points at -40, 0 and +40 V, and
// grid means of the stages at the slowest rate class.
constexpr double curveAPoints[3] = { 215.0, 56.38, 8.82 };
constexpr double curveBPoints[3] = { 193.0, 120.82, 11.14 };
constexpr double stage1OutputMean = 112.79, stage1StateMean = 0.650;
constexpr double stage2OutputMean = 102.91;

Eigen::VectorXd curveResiduals (const FixedBiasStage& stage, const double (&points)[3])
{
    Eigen::VectorXd r (3);
    r << plateVoltage (stage, -40.0) - points[0], plateVoltage (stage, 0.0) - points[1],
        plateVoltage (stage, 40.0) - points[2];
    return r;
}
} // namespace

StageMeans stageMeans (const CathodeBiasedStage& stage, const TubeStageLayout& layout, int threads)
{
    const auto grids = stageGrids (stage, layout, { 0, TubeTableLayout::rateClasses - 1 }, threads);
    const auto mean = [] (const std::vector<double>& v)
    {
        double sum = 0.0;
        for (const double x : v)
            sum += x;
        return sum / (double) v.size();
    };
    return { mean (grids.output.front()), mean (grids.output.back()), mean (grids.state.front()),
             mean (grids.state.back()) };
}

TubeDesign calibrate (const TubeDesign& start, int threads, std::ostream& log)
{
    TubeDesign d = start;
    log << std::setprecision (10);
    // Curve A is a zero-bias stage: its grid stopper is calibrated instead.
    solve (
        { { &d.curveA.supply, 1.0 }, { &d.curveA.plateLoad, 1.0 }, { &d.curveA.gridStopper, 1.0 } },
        [&] { return curveResiduals (d.curveA, curveAPoints); }, "curve A", log);
    solve (
        { { &d.curveB.supply, 1.0 }, { &d.curveB.plateLoad, 1.0 }, { &d.curveB.bias, 0.1 } },
        [&] { return curveResiduals (d.curveB, curveBPoints); }, "curve B", log);

    solve (
        { { &d.stage1.supply, 1.0 }, { &d.stage1.cathodeResistor, 1.0 } },
        [&]
        {
            const auto m = stageMeans (d.stage1, TubeTableLayout::stage1, threads);
            Eigen::VectorXd r (2);
            r << m.output0 - stage1OutputMean, m.state0 - stage1StateMean;
            return r;
        },
        "stage 1", log);

    // The cathode resistor and capacitor of stage 2 are chosen: a bypass
    // slow enough that low notes at full drive keep the cathode inside the
    // table's state range. The supply sets the output mean; the state mean
    // follows (a slower cathode moves less in one step from any grid state).
    solve (
        { { &d.stage2.supply, 1.0 } },
        [&]
        {
            const auto m = stageMeans (d.stage2, TubeTableLayout::stage2, threads);
            Eigen::VectorXd r (1);
            r << m.output0 - stage2OutputMean;
            return r;
        },
        "stage 2", log);
    return d;
}
} // namespace tubegen
