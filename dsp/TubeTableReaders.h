#pragma once

#include "dsp/DspBase.h"
#include "dsp/StereoLanes.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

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

// cellAt on both channels at once.
struct Cells
{
    IntLanes i;
    IntLanes i1;
    Lanes f;
};

inline Cells cellsAt (Lanes u, Lanes top)
{
    using Int4 = int __attribute__ ((vector_size (16)));
    // All ones where 0 <= u < last, in the low half of each lane; the masks
    // are combined as integers, which the compiler keeps as one vector.
    const auto inside = (Int4) (u >= Lanes{}) & (Int4) (u < top);
    // NaN and everything below 0 to 0, then everything from last up to last.
    const Lanes positive = u > Lanes{} ? u : Lanes{};
    const Lanes clamped = positive < top ? positive : top;
    const auto i = __builtin_convertvector(clamped, IntLanes);
    return { i, i - __builtin_shufflevector (inside, inside, 0, 2), clamped - __builtin_convertvector(i, Lanes) };
}

// A table axis for the stereo lookups: offset, scale and last point,
// converted once and held in both lanes.
struct Axis
{
    Lanes offset{}, scale{}, top{};

    Axis() = default;
    Axis (float offsetValue, float scaleValue, int last)
        : offset{ (double) offsetValue, (double) offsetValue }
        , scale{ (double) scaleValue, (double) scaleValue }
        , top{ (double) last, (double) last }
    {
    }

    // cellAt ((offset + x) * scale, last) on each lane.
    Cells cellsAt (Lanes x) const { return tubedetail::cellsAt ((offset + x) * scale, top); }
};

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
        storeLanes (processStereoLanes (Lanes{ *left, *right }), left, right);
    }

    // Both channels at once, each as lookup() reads it.
    forcedinline Lanes processStereoLanes (Lanes x) const
    {
        const auto c = axis_.cellsAt (x);
        const auto lower = __builtin_convertvector((FloatLanes{ table_[c.i[0]], table_[c.i[1]] }), Lanes);
        const auto upper = __builtin_convertvector((FloatLanes{ table_[c.i1[0]], table_[c.i1[1]] }), Lanes);
        return lower * (1.0 - c.f) + upper * c.f;
    }

    forcedinline void processMonoSample (double* sample) override { lookup (sample); }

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
    tubedetail::Axis axis_;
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
        storeLanes (processStereoLanes (Lanes{ *left, *right }), left, right);
    }

    // Both channels at once, each as lookup() runs it.
    forcedinline Lanes processStereoLanes (Lanes sample)
    {
        const auto x = inputAxis_.cellsAt (sample);
        const auto s = stateAxis_.cellsAt (Lanes{ stateLeft_, stateRight_ });
        const auto left = corners (x.i[0], x.i1[0], s.i[0], s.i1[0]);
        const auto right = corners (x.i[1], x.i1[1], s.i[1], s.i1[1]);
        // Unless a state is clamped to an end of its axis, the two state
        // points of a row are neighbours in memory.
        Lanes output, next;
        if (__builtin_expect (left.k[1] == left.k[0] + 1 && right.k[1] == right.k[0] + 1, 1))
        {
            output = blendLanes<true> (outputPoints_, left, right, x.f, s.f);
            next = blendLanes<true> (statePoints_, left, right, x.f, s.f);
        }
        else
        {
            output = blendLanes<false> (outputPoints_, left, right, x.f, s.f);
            next = blendLanes<false> (statePoints_, left, right, x.f, s.f);
        }
        storeLanes (next, &stateLeft_, &stateRight_);
        return output;
    }

    forcedinline void processMonoSample (double* sample) override { lookup (sample, &stateLeft_); }

    void setRanges (float inputMin, float inputMax, int inputCount, float stateMin, float stateMax, int stateCount);
    void setTables (const float* outputGrid, const float* outputWeights, const float* outputMeans,
                    const float* stateGrid, const float* stateWeights, const float* stateMeans);
    void setOversamplingIndex (int k) { oversamplingIndex_ = k; }
    int getRateClass() const { return rateClass_; }
    double getLeftState() const { return stateLeft_; }

    // Replaces the sample by the stage's output and the state by the next state.
    forcedinline void lookup (double* sample, double* state) const
    {
        const auto x = tubedetail::cellAt (((double) inputOffset_ + *sample) * (double) inputScale_, lastInput_);
        const auto s = tubedetail::cellAt (((double) stateOffset_ + *state) * (double) stateScale_, lastState_);
        const auto k = corners (x.i, x.i1, s.i, s.i1);
        double output;
        if (__builtin_expect (s.i1 == s.i + 1, 1))
        {
            output = blend<true> (outputPoints_, k, x.f, s.f);
            *state = blend<true> (statePoints_, k, x.f, s.f);
        }
        else
        {
            output = blend<false> (outputPoints_, k, x.f, s.f);
            *state = blend<false> (statePoints_, k, x.f, s.f);
        }
        *sample = output;
    }

private:
    using Float4 = float __attribute__ ((vector_size (16)));

    // Grid indices of the four points around a lookup: k00, k01, k10, k11
    // (input index first).
    struct Corners
    {
        int k[4];
    };

    forcedinline Corners corners (int x0, int x1, int s0, int s1) const
    {
        const int row0 = x0 * stateCount_, row1 = x1 * stateCount_;
        return { { row0 + s0, row0 + s1, row1 + s0, row1 + s1 } };
    }

    // Combines each quantity's component grids for the current rate class
    // into one grid of points a g0 + b g1 + m, in single precision as the
    // tables were made, so that a lookup reads one value a corner. Runs off
    // the audio thread: after new tables, new ranges or a new rate class.
    // Readers of the same tables share the combined grids.
    void combineGrids();
    void hashGrids();

    // The grid values at the corners; with neighbours, k01 = k00 + 1 and k11 = k10 + 1.
    template <bool Neighbours>
    static forcedinline Float4 gather (const float* grid, const Corners& c)
    {
        if constexpr (!Neighbours)
            return Float4{ grid[c.k[0]], grid[c.k[1]], grid[c.k[2]], grid[c.k[3]] };

        FloatLanes row0, row1;
        std::memcpy (&row0, grid + c.k[0], sizeof (row0));
        std::memcpy (&row1, grid + c.k[2], sizeof (row1));
        return __builtin_shufflevector (row0, row1, 0, 1, 2, 3);
    }

    // Bilinear blend of the corners, fu and fv the fractions along input and state.
    template <bool Neighbours>
    static forcedinline double blend (const float* points, const Corners& k, double fu, double fv)
    {
        const Float4 q = gather<Neighbours> (points, k);
        // Along the input first, then along the state: the state, which the
        // stage feeds back, waits for one multiply and one add after the
        // input's blend.
        const double atState0 = (double) q[0] * (1.0 - fu) + (double) q[2] * fu;
        const double atState1 = (double) q[1] * (1.0 - fu) + (double) q[3] * fu;
        return atState0 * (1.0 - fv) + atState1 * fv;
    }

    // The same on both channels, each lane as blend() computes it.
    template <bool Neighbours>
    static forcedinline Lanes blendLanes (const float* points, const Corners& left, const Corners& right, Lanes fu,
                                          Lanes fv)
    {
        const Float4 l = gather<Neighbours> (points, left);
        const Float4 r = gather<Neighbours> (points, right);
        // Corner j of both channels, { l[j], r[j] }, in double precision.
        using Double4 = double __attribute__ ((vector_size (32)));
        const auto low = __builtin_convertvector(__builtin_shufflevector (l, r, 0, 4, 1, 5), Double4);
        const auto high = __builtin_convertvector(__builtin_shufflevector (l, r, 2, 6, 3, 7), Double4);
        const Lanes q00 = __builtin_shufflevector (low, low, 0, 1), q01 = __builtin_shufflevector (low, low, 2, 3);
        const Lanes q10 = __builtin_shufflevector (high, high, 0, 1), q11 = __builtin_shufflevector (high, high, 2, 3);
        const Lanes atState0 = q00 * (1.0 - fu) + q10 * fu;
        const Lanes atState1 = q01 * (1.0 - fu) + q11 * fu;
        return atState0 * (1.0 - fv) + atState1 * fv;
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
    tubedetail::Axis inputAxis_, stateAxis_;
    // The combined grids are the same for every reader of the same tables
    // at the same rate class: one copy each for the whole process.
    std::shared_ptr<const std::vector<float>> outputCombined_, stateCombined_;
    const float* outputPoints_ = nullptr;
    const float* statePoints_ = nullptr;
    // Fingerprints of the component grids, taken when tables or ranges change.
    std::uint64_t outputGridHash_ = 0, stateGridHash_ = 0;
    int32_t combinedClass_ = -1;
};
