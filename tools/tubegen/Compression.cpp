/*
 * Approximates each rate class's grid as a weighted sum of two shared grids plus the class's own
 * mean. The classes become the columns of a centred matrix, its two leading singular vectors give
 * the weights, and projecting the rows onto them gives the shared grids. The float result is then
 * expanded again and compared with the input, so the reported error covers both the dropped
 * components and the rounding.
 */
#include "Compression.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>

namespace tubegen
{
CompressedTable compress (const RateGrids& grids, double component0Sign)
{
    constexpr int classes = TubeTableLayout::rateClasses;
    // The first grid sets the size for all of them, so they must be equally long and not empty.
    const auto n = (Eigen::Index) grids[0].size();

    CompressedTable table;
    Eigen::MatrixXd centred (n, classes);
    std::array<double, classes> means{};
    for (int c = 0; c < classes; ++c)
    {
        const auto& g = grids[(size_t) c];
        double sum = 0.0;
        for (const double v : g)
            sum += v;
        means[(size_t) c] = sum / (double) n;
        for (Eigen::Index k = 0; k < n; ++k)
            centred (k, c) = g[(size_t) k] - means[(size_t) c];
    }

    // The right singular vectors of the centred data are the eigenvectors of
    // its covariance, without squaring the spread of the values first.
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd (centred, Eigen::ComputeThinV);
    Eigen::Matrix<double, classes, 2> w = svd.matrixV().leftCols (2);
    // A singular vector is fixed only up to its sign. Turning it before the scores are computed
    // keeps each product of weight and score unchanged.
    if (w.col (0).sum() * component0Sign < 0.0)
        w.col (0) = -w.col (0);
    if (w (0, 1) < 0.0)
        w.col (1) = -w.col (1);
    const Eigen::MatrixXd scores = centred * w;

    table.components.resize (2 * (size_t) n);
    for (Eigen::Index k = 0; k < n; ++k)
    {
        table.components[(size_t) k] = (float) scores (k, 0);
        table.components[(size_t) (n + k)] = (float) scores (k, 1);
    }
    for (int c = 0; c < classes; ++c)
    {
        table.weights[(size_t) c] = (float) w (c, 0);
        table.weights[(size_t) (c + classes)] = (float) w (c, 1);
        table.means[(size_t) c] = (float) means[(size_t) c];
    }

    for (int c = 0; c < classes; ++c)
    {
        const float w0 = table.weights[(size_t) c], w1 = table.weights[(size_t) (c + classes)];
        const float mean = table.means[(size_t) c];
        for (Eigen::Index k = 0; k < n; ++k)
        {
            const float q = w0 * table.components[(size_t) k] + w1 * table.components[(size_t) (n + k)] + mean;
            table.maxError = std::max (table.maxError, std::abs ((double) q - grids[(size_t) c][(size_t) k]));
        }
    }
    return table;
}
} // namespace tubegen
