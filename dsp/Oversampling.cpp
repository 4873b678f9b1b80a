#include "dsp/Oversampling.h"

#include <cmath>

// b8..b14 mirror b6..b0.
const std::array<OversamplingFilters::CoefficientSet, 3> OversamplingFilters::sets = { {
    // 2x
    { { 0.0028462845327064832, 0.010886888726810586, 0.03284602624029028, 0.07005326193424206, 0.12429612759295457,
        0.18209711240133666, 0.22858661889107285, 0.24586174381077103, 0.22858661889107285, 0.18209711240133666,
        0.12429612759295457, 0.07005326193424206, 0.03284602624029028, 0.010886888726810586, 0.0028462845327064832 },
      { 1.0, -3.1840752213550263, 8.637634353359518, -15.368514642542806, 23.268983350791885, -27.742059171359163,
        28.32373566233029, -23.85694698324243, 17.09021028805063, -10.109781367028354, 4.942072900907159,
        -1.915983578719957, 0.5657188700588368, -0.11415132552863701, 0.01224324872765361 } },
    // 4x
    { { 0.00021791096865603215, -0.0011303776982491286, 0.003312494566371748, -0.006495390037302025,
        0.009661145993927195, -0.011523528582026734, 0.012106236912391972, -0.012072258839873609, 0.012106236912391972,
        -0.011523528582026734, 0.009661145993927195, -0.006495390037302025, 0.003312494566371748,
        -0.0011303776982491286, 0.00021791096865603215 },
      { 1.0, -9.963639453133228, 47.82777499025539, -145.98118315416983, 315.60553821166127, -510.2008881204604,
        634.9992887824305, -617.4018375018146, 470.82046995089826, -280.0511622546579, 127.84371802259118,
        -43.421073740106515, 10.371309926711554, -1.5594949753264877, 0.11140404052839488 } },
    // 8x
    { { 2.7041144637563127e-05, -0.00026356116955055626, 0.0012305886506587113, -0.003662500729112032,
        0.007826542436558536, -0.012859889323169725, 0.01699960034655677, -0.01859562647954075, 0.01699960034655677,
        -0.012859889323169725, 0.007826542436558536, -0.003662500729112032, 0.0012305886506587113,
        -0.00026356116955055626, 2.7041144637563127e-05 },
      { 1.0, -12.433714309750538, 72.27151281998046, -260.2351045712937, 648.3978577914551, -1182.3550704286988,
        1626.9986157920805, -1716.110051959284, 1394.0895280822358, -867.8970934340031, 407.5717985779166,
        -139.99272241543122, 33.24480021917602, -4.885552597652736, 0.3351964495031028 } },
} };

int limitOversamplingIndex (int index, float baseSampleRate)
{
    if (baseSampleRate >= 68100.0f && baseSampleRate < 136200.0f && index > 2)
        return 2;
    if (baseSampleRate >= 136200.0f && baseSampleRate < 272400.0f && index > 1)
        return 1;
    if (baseSampleRate >= 272400.0f && index > 0)
        return 0;
    return index;
}

void OversamplingFilters::load (int index)
{
    if (index >= 1 && index <= 3)
    {
        b_ = sets[(std::size_t) index - 1].b;
        a_ = sets[(std::size_t) index - 1].a;
        for (std::size_t i = 0; i < (std::size_t) numTaps; ++i)
        {
            bLanes_[i] = Lanes{ b_[i], b_[i] };
            aLanes_[i] = Lanes{ a_[i], a_[i] };
        }
    }
    else
    {
        zeroCoefficients();
    }
}

void OversamplingFilters::zeroCoefficients()
{
    b_ = {};
    a_ = {};
    bLanes_ = {};
    aLanes_ = {};
}

void OversamplingFilters::clearHistories()
{
    interp_ = {};
    decim_ = {};
}

void OversamplingFilters::alignRightLane (History& h)
{
    for (auto* slots : { &h.in, &h.out })
    {
        double values[order];
        for (int i = 0; i < order; ++i)
            values[i] = (*slots)[(std::size_t) (h.rightPos + i)][1];
        for (int i = 0; i < order; ++i)
        {
            const auto slot = (std::size_t) ((h.leftPos + i) % order);
            (*slots)[slot][1] = values[i];
            (*slots)[slot + order][1] = values[i];
        }
    }
    h.rightPos = h.leftPos;
}

OversamplingBase2::OversamplingBase2()
{
    filters_.zeroCoefficients();
    OversamplingBase2::initialise();
}

void OversamplingBase2::initialise()
{
    OversamplingBase2::clearState();
    resetTransition();
}

void OversamplingBase2::clearState() { filters_.clearHistories(); }

void OversamplingBase2::resetTransition() {}

// Out-of-range requests are clamped: the chain runs 2^k sub-samples and the
// filter sets exist for 0..3 only.
void OversamplingBase2::setOversamplingIndex (int index)
{
    oversamplingIndex_.store (index < 0 ? 0 : (index > 3 ? 3 : index), std::memory_order_relaxed);
}

void OversamplingBase2::updateOversampledRate()
{
    auto requested = oversamplingIndex_.load (std::memory_order_relaxed);
    const auto index = limitOversamplingIndex (requested, baseSampleRate_);
    // A request arriving meanwhile is kept; it is capped at its own update.
    if (index != requested)
        oversamplingIndex_.compare_exchange_strong (requested, index, std::memory_order_relaxed);

    rateIndex_ = index;
    oversampledRate_ = (float) (int) std::pow (2.0, (double) index) * baseSampleRate_;
}

// Loads the set of the index the oversampled rate was computed for, so that
// rate and filters always agree.
void OversamplingBase2::loadFilterCoefficients()
{
    const auto index = rateIndex_;
    filters_.load (index);
    activeIndex_ = index;
    enabled_ = index != 0;
    // Only the filter histories: a chain overriding clearState clears its members itself.
    OversamplingBase2::clearState();
}

void OversamplingBase2::setBaseSampleRate (float fs) { baseSampleRate_ = fs; }
