#include "dsp/Oversampling.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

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

namespace
{
// Complex arithmetic, enough of it to find roots; T is long double for the
// search and quadruple precision to polish.
template <typename T>
struct ComplexOf
{
    T re = 0, im = 0;

    friend ComplexOf operator+ (ComplexOf x, ComplexOf y) { return { x.re + y.re, x.im + y.im }; }
    friend ComplexOf operator- (ComplexOf x, ComplexOf y) { return { x.re - y.re, x.im - y.im }; }
    friend ComplexOf operator* (ComplexOf x, ComplexOf y)
    {
        return { x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re };
    }
    friend ComplexOf operator/ (ComplexOf x, ComplexOf y)
    {
        const auto d = y.re * y.re + y.im * y.im;
        return { (x.re * y.re + x.im * y.im) / d, (x.im * y.re - x.re * y.im) / d };
    }
    T norm() const { return re * re + im * im; }
};

using Quad = ComplexOf<__float128>;
using Polynomial = std::array<double, OversamplingFilters::numTaps>; // z^14 + c1 z^13 + ... for a, b0 z^14 + ... for b
template <typename T>
using RootsOf = std::array<ComplexOf<T>, OversamplingFilters::order>;
using Roots = RootsOf<__float128>;

// p(z) and p'(z), coefficients from the highest power down.
template <typename T>
std::pair<ComplexOf<T>, ComplexOf<T>> evaluate (const Polynomial& p, ComplexOf<T> z)
{
    ComplexOf<T> value{ p[0], 0 }, slope{};
    for (size_t i = 1; i < p.size(); ++i)
    {
        slope = slope * z + value;
        value = value * z + ComplexOf<T>{ p[i], 0 };
    }
    return { value, slope };
}

// Aberth-Ehrlich steps on all roots at once, until the largest step's
// square falls below tolerance.
template <typename T>
void refineRoots (const Polynomial& p, RootsOf<T>& z, int iterations, T tolerance)
{
    for (int iteration = 0; iteration < iterations; ++iteration)
    {
        T largestStep = 0;
        for (size_t i = 0; i < z.size(); ++i)
        {
            const auto [value, slope] = evaluate (p, z[i]);
            if (value.norm() == 0)
                continue;
            const auto ratio = value / slope;
            ComplexOf<T> repulsion{};
            for (size_t j = 0; j < z.size(); ++j)
                if (j != i)
                    repulsion = repulsion + ComplexOf<T>{ 1, 0 } / (z[i] - z[j]);
            const auto step = ratio / (ComplexOf<T>{ 1, 0 } - ratio * repulsion);
            z[i] = z[i] - step;
            largestStep = std::max (largestStep, step.norm());
        }
        if (largestStep < tolerance)
            return;
    }
}

// All roots: found in long double, then polished in quadruple precision,
// where the 8x denominator's crowded roots come out to far below a double's
// last bit. (Quadruple precision all the way would cost the library's load
// a third of a second.)
Roots findRoots (const Polynomial& p)
{
    RootsOf<long double> rough;
    for (size_t i = 0; i < rough.size(); ++i)
    {
        const long double angle = 6.283185307179586L * ((long double) i + 0.25L) / (long double) rough.size();
        rough[i] = { 0.9L * std::cos (angle), 0.9L * std::sin (angle) };
    }
    refineRoots<long double> (p, rough, 150, 1e-30L);
    Roots z;
    for (size_t i = 0; i < z.size(); ++i)
        z[i] = { rough[i].re, rough[i].im };
    refineRoots<__float128> (p, z, 30, (__float128) 1e-60);
    return z;
}

struct Quadratic
{
    __float128 c1, c2; // z^2 + c1 z + c2
    __float128 radius2;
    Quad root;
};

// Pairs each root with its conjugate (two real roots with each other).
std::array<Quadratic, OversamplingFilters::numSections> pairRoots (Roots z)
{
    const __float128 realTolerance = (__float128) 1e-20;
    std::array<Quadratic, OversamplingFilters::numSections> pairs{};
    size_t count = 0;
    std::array<bool, OversamplingFilters::order> used{};
    std::vector<Quad> reals;
    for (size_t i = 0; i < z.size(); ++i)
    {
        if (used[i])
            continue;
        used[i] = true;
        if (z[i].im * z[i].im <= realTolerance * realTolerance)
        {
            reals.push_back ({ z[i].re, 0 });
            continue;
        }
        // The conjugate: the nearest unused root to conj(z).
        size_t best = i;
        __float128 bestDistance = -1;
        for (size_t j = 0; j < z.size(); ++j)
        {
            if (used[j])
                continue;
            const auto d = (z[j] - Quad{ z[i].re, -z[i].im }).norm();
            if (bestDistance < 0 || d < bestDistance)
            {
                best = j;
                bestDistance = d;
            }
        }
        used[best] = true;
        const auto re = (z[i].re + z[best].re) / 2, im = (z[i].im - z[best].im) / 2;
        const Quad root{ re, im < 0 ? -im : im };
        pairs[count++] = { -2 * re, root.norm(), root.norm(), root };
    }
    std::sort (reals.begin(), reals.end(), [] (Quad x, Quad y) { return x.re < y.re; });
    for (size_t i = 0; i + 1 < reals.size(); i += 2)
        pairs[count++] = { -(reals[i].re + reals[i + 1].re), reals[i].re * reals[i + 1].re,
                           std::max (reals[i].norm(), reals[i + 1].norm()), reals[i] };
    jassert (count == pairs.size());
    return pairs;
}

OversamplingFilters::Cascade factor (const OversamplingFilters::CoefficientSet& set)
{
    Polynomial a, b;
    std::copy (set.a.begin(), set.a.end(), a.begin());
    std::copy (set.b.begin(), set.b.end(), b.begin());
    auto poles = pairRoots (findRoots (a));
    auto zeros = pairRoots (findRoots (b));

    // Poles from the unit circle inwards, each with the zeros nearest to it,
    // so every section's peak is tamed by its own notch; the cascade then
    // runs from the lowest resonance to the highest.
    std::sort (poles.begin(), poles.end(),
               [] (const Quadratic& x, const Quadratic& y) { return x.radius2 > y.radius2; });
    std::array<bool, OversamplingFilters::numSections> taken{};
    OversamplingFilters::Cascade cascade{};
    std::array<__float128, OversamplingFilters::numSections> gains{};
    __float128 product = 1;
    for (size_t s = 0; s < poles.size(); ++s)
    {
        size_t best = 0;
        __float128 bestDistance = -1;
        for (size_t j = 0; j < zeros.size(); ++j)
        {
            const auto d = (zeros[j].root - poles[s].root).norm();
            if (!taken[j] && (bestDistance < 0 || d < bestDistance))
            {
                best = j;
                bestDistance = d;
            }
        }
        taken[best] = true;
        // Unity gain at DC per section.
        const auto& p = poles[s];
        const auto& q = zeros[best];
        gains[s] = (1 + p.c1 + p.c2) / (1 + q.c1 + q.c2);
        product *= gains[s];
        const size_t slot = poles.size() - 1 - s;
        cascade[slot] = { 1.0, (double) q.c1, (double) q.c2, (double) p.c1, (double) p.c2 };
    }
    // The printed numerator's leading coefficient is the whole cascade's gain:
    // what the sections' DC normalisation leaves of it goes to each in equal parts.
    const auto correction =
        (double) std::pow ((long double) ((__float128) set.b[0] / product), 1.0L / OversamplingFilters::numSections);
    for (size_t s = 0; s < poles.size(); ++s)
    {
        const auto g = (double) gains[poles.size() - 1 - s] * correction;
        auto& c = cascade[s];
        c = { g, c.b1 * g, c.b2 * g, c.a1, c.a2 };
    }
    return cascade;
}
} // namespace

const std::array<OversamplingFilters::Cascade, 3>& OversamplingFilters::cascades()
{
    static const std::array<Cascade, 3> factored{ factor (sets[0]), factor (sets[1]), factor (sets[2]) };
    return factored;
}

// Factored while the library loads, never on the audio thread.
[[maybe_unused]] static const auto& factoredAtLoad = OversamplingFilters::cascades();

void OversamplingFilters::load (int index)
{
    if (index >= 1 && index <= 3)
    {
        sections_ = cascades()[(std::size_t) index - 1];
        for (std::size_t s = 0; s < sections_.size(); ++s)
        {
            const auto& c = sections_[s];
            const auto all = [] (double v) { return Lanes4{ v, v, v, v }; };
            lanes_[s] = { all (c.b0), all (c.b1), all (c.b2), all (c.a1), all (c.a2) };
        }
    }
    else
    {
        zeroCoefficients();
    }
}

void OversamplingFilters::zeroCoefficients()
{
    sections_ = {};
    lanes_ = {};
}

void OversamplingFilters::clearHistories() { history_ = {}; }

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
