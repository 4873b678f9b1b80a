#pragma once

#include "dsp/DspBase.h"
#include "dsp/StereoLanes.h"

#include <cmath>
#include <cstdint>

namespace tubedetail
{
// Table coordinate u split into the lower point i, the upper point i1 and the
// fraction between them, clamped to the points 0..last. Anything that is not
// a number below last (NaN included) never reaches the integer conversion:
// NaN and everything below 0 read point 0, everything from last up reads
// point last.
struct Cell
{
    int i;
    int i1;
    double f;
};

inline Cell cellAt (double u, int last)
{
    if (u >= (double) last)
        return { last, last, 0.0 };
    if (!(u >= 0.0))
        return { 0, 0, 0.0 };
    // u is in [0, last) here: truncation is the floor.
    const int i = (int) u;
    return { i, i + 1, u - (double) i };
}

// Oversampled rate for a host rate and an oversampling index: 2^k times the
// rate, with at most 4x above 68100 Hz and 2x above 136200 Hz.
float oversampledRate (float hostRate, int oversamplingIndex);

// Rate class 0..7 of an oversampled rate, or -1 for a rate without tables.
int rateClassOf (float oversampledRate);
} // namespace tubedetail

// Memoryless tube transfer curve: one table over an input range, read with
// clamped linear interpolation.
class Tube1TableReader : public ModuleBase
{
public:
    Tube1TableReader() = default;
    ~Tube1TableReader() override;

    void update() override;

    forcedinline void processStereoSample (double* left, double* right) override
    {
        lookup (left);
        lookup (right);
    }

    void processMonoSample (double* sample) override { lookup (sample); }

    void setTable (float minimum, float maximum, int count);
    void setTableData (const float* table) { table_ = table; }
    void setOversamplingIndex (int k) { oversamplingIndex_ = k; }

    forcedinline void lookup (double* sample) const
    {
        const double u = ((double) offset_ + *sample) * (double) scale_;
        const auto cell = tubedetail::cellAt (u, lastIndex_);
        *sample = (double) table_[cell.i] * (1.0 - cell.f) + (double) table_[cell.i1] * cell.f;
    }

private:
    int32_t points_ = 0;
    int32_t count_ = 0;
    int32_t lastIndex_ = 0;
    float inputMin_ = 0.0f;
    float inputMax_ = 0.0f;
    float range_ = 0.0f;
    float offset_ = 0.0f;
    float scale_ = 0.0f;
    int32_t oversamplingIndex_ = 0;
    float lastOversampledRate_ = -1.0f;
    const float* table_ = nullptr;
};

// Tube stage with one state variable per channel. Over a grid of input and
// state it gives the output sample and the next state; each quantity is
// stored as two component grids with a weight pair and a mean per rate class.
class Tube2TableReaderPCA : public ModuleBase
{
public:
    Tube2TableReaderPCA();
    ~Tube2TableReaderPCA() override;

    void clearState() override;
    void update() override;

    forcedinline void processStereoSample (double* left, double* right) override
    {
        lookup (left, &stateLeft_);
        lookup (right, &stateRight_);
    }

    void processMonoSample (double* sample) override { lookup (sample, &stateLeft_); }

    void setRanges (float inputMin, float inputMax, int inputCount, float stateMin, float stateMax, int stateCount);
    void setTables (const float* outputGrid, const float* outputWeights, const float* outputMeans,
                    const float* stateGrid, const float* stateWeights, const float* stateMeans);
    void setOversamplingIndex (int k) { oversamplingIndex_ = k; }

    // Replaces the sample by the stage's output and the state by the next state.
    forcedinline void lookup (double* sample, double* state) const
    {
        const auto x = tubedetail::cellAt (((double) inputOffset_ + *sample) * (double) inputScale_, lastInput_);
        const auto s = tubedetail::cellAt (((double) stateOffset_ + *state) * (double) stateScale_, lastState_);
        const int row0 = x.i * stateCount_, row1 = x.i1 * stateCount_;
        const Corners c{ row0 + s.i, row0 + s.i1, row1 + s.i, row1 + s.i1, 1.0 - x.f, x.f, Lanes{ 1.0 - s.f, s.f } };
        const double output = blend (outputGrid_, outputWeights_, outputMeans_, c);
        *state = blend (stateGrid_, stateWeights_, stateMeans_, c);
        *sample = output;
    }

private:
    using Float4 = float __attribute__ ((vector_size (16)));

    // The four grid points around a lookup (input index first) and the
    // weights of the two input points and of the two state points.
    struct Corners
    {
        int k00, k01, k10, k11;
        double u0, u1;
        Lanes v;
    };

    forcedinline double blend (const float* grid, const float* weights, const float* means, const Corners& c) const
    {
        // Each corner in single precision, as the tables were made; the four at once.
        const float a = weights[rateClass_], b = weights[rateClass_ + 8], m = means[rateClass_];
        const float* second = grid + gridSize_;
        const Float4 first{ grid[c.k00], grid[c.k01], grid[c.k10], grid[c.k11] };
        const Float4 other{ second[c.k00], second[c.k01], second[c.k10], second[c.k11] };
        const Float4 q = a * first + b * other + m;

        // q00 u0 v0 + q10 u1 v0 + q01 u0 v1 + q11 u1 v1, in that order.
        const Lanes p0 = __builtin_convertvector(__builtin_shufflevector (q, q, 0, 1), Lanes) * c.u0 * c.v;
        const Lanes p1 = __builtin_convertvector(__builtin_shufflevector (q, q, 2, 3), Lanes) * c.u1 * c.v;
        return p0[0] + p1[0] + p0[1] + p1[1];
    }

    int32_t inputCount_ = 0;
    int32_t stateCount_ = 0;
    int32_t gridSize_ = 0;
    int32_t lastInput_ = 0;
    int32_t lastState_ = 0;
    float inputMin_ = 0.0f;
    float inputMax_ = 0.0f;
    float stateMin_ = 0.0f;
    float stateMax_ = 0.0f;
    float inputRange_ = 0.0f;
    float inputOffset_ = 0.0f;
    float inputScale_ = 0.0f;
    float stateRange_ = 0.0f;
    float stateOffset_ = 0.0f;
    float stateScale_ = 0.0f;
    int32_t oversamplingIndex_ = 0;
    float lastOversampledRate_ = -1.0f;
    int32_t rateClass_ = 0;
    const float* outputGrid_ = nullptr;
    const float* outputWeights_ = nullptr;
    const float* outputMeans_ = nullptr;
    const float* stateGrid_ = nullptr;
    const float* stateWeights_ = nullptr;
    const float* stateMeans_ = nullptr;
    double stateLeft_ = 0.0;
    double stateRight_ = 0.0;
};
