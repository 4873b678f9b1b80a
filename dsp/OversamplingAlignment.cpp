#include "dsp/OversamplingAlignment.h"

#include <algorithm>
#include <cmath>

namespace
{
using Real = __float128;

struct Complex
{
    Real re = 0, im = 0;

    friend Complex operator+ (Complex x, Complex y) { return { x.re + y.re, x.im + y.im }; }
    friend Complex operator- (Complex x, Complex y) { return { x.re - y.re, x.im - y.im }; }
    friend Complex operator* (Complex x, Complex y) { return { x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re }; }
    friend Complex operator/ (Complex x, Complex y)
    {
        const Real d = y.re * y.re + y.im * y.im;
        return { (x.re * y.re + x.im * y.im) / d, (x.im * y.re - x.re * y.im) / d };
    }
    Complex conj() const { return { re, -im }; }
    Real norm() const { return re * re + im * im; }
};

Real squareRoot (Real x)
{
    if (x <= 0)
        return 0;
    Real y = (Real) std::sqrt ((long double) x);
    for (int i = 0; i < 3; ++i)
        y = (y + x / y) / 2;
    return y;
}

// The impulse response of the oversampled path (zero-stuff with gain F,
// interpolate, decimate, keep phase 0), run in quadruple precision.
template <size_t N>
std::array<Real, N> oversampledResponse (const OversamplingFilters::Cascade& cascade, int factor)
{
    using State = std::array<Real, 4>; // x1, x2, y1, y2
    std::array<State, OversamplingFilters::numSections> interp{}, decim{};
    const auto run = [&cascade] (auto& states, Real v)
    {
        for (size_t s = 0; s < cascade.size(); ++s)
        {
            const auto& c = cascade[s];
            auto& z = states[s];
            const Real y =
                (Real) c.b0 * v + (Real) c.b1 * z[0] + (Real) c.b2 * z[1] - (Real) c.a1 * z[2] - (Real) c.a2 * z[3];
            z = { v, z[0], y, z[2] };
            v = y;
        }
        return v;
    };
    std::array<Real, N> h{};
    for (size_t n = 0; n < N; ++n)
        for (int phase = 0; phase < factor; ++phase)
        {
            const Real y = run (decim, run (interp, n == 0 && phase == 0 ? (Real) factor : (Real) 0));
            if (phase == 0)
                h[n] = y;
        }
    return h;
}

// The decimated response is h[0] = c + sum a_i and h[n] = sum (a_i + b_i n) q_i^n
// for n >= 1, q_i the poles to the power F: 28 unknowns from h[1..28].
OversamplingAlignment::Terms fit (const OversamplingFilters::Cascade& cascade, int factor)
{
    constexpr int pairs = OversamplingAlignment::numPairs;
    constexpr int poles = 2 * pairs;
    constexpr int unknowns = 2 * poles;
    const auto h = oversampledResponse<unknowns + 1> (cascade, factor);

    std::array<Complex, poles> q{};
    for (int s = 0; s < pairs; ++s)
    {
        const auto& c = cascade[(size_t) s];
        // z^2 + a1 z + a2: the sets' sections all have a complex pair.
        jassert ((Real) c.a1 * (Real) c.a1 < 4 * (Real) c.a2);
        const Complex p{ -(Real) c.a1 / 2, squareRoot ((Real) c.a2 - (Real) c.a1 * (Real) c.a1 / 4) };
        Complex power{ 1, 0 };
        for (int i = 0; i < factor; ++i)
            power = power * p;
        q[(size_t) (2 * s)] = power;
        q[(size_t) (2 * s + 1)] = power.conj();
    }

    std::array<std::array<Complex, unknowns + 1>, unknowns> m{};
    for (int e = 0; e < unknowns; ++e)
    {
        const int n = e + 1;
        for (int i = 0; i < poles; ++i)
        {
            Complex qn{ 1, 0 };
            for (int j = 0; j < n; ++j)
                qn = qn * q[(size_t) i];
            m[(size_t) e][(size_t) i] = qn;
            m[(size_t) e][(size_t) (poles + i)] = Complex{ (Real) n, 0 } * qn;
        }
        m[(size_t) e][unknowns] = { h[(size_t) n], 0 };
    }
    for (size_t c = 0; c < (size_t) unknowns; ++c)
    {
        size_t pivot = c;
        for (size_t r = c + 1; r < (size_t) unknowns; ++r)
            if (m[r][c].norm() > m[pivot][c].norm())
                pivot = r;
        std::swap (m[c], m[pivot]);
        for (size_t r = 0; r < (size_t) unknowns; ++r)
        {
            if (r == c)
                continue;
            const Complex f = m[r][c] / m[c][c];
            for (size_t j = c; j <= (size_t) unknowns; ++j)
                m[r][j] = m[r][j] - f * m[c][j];
        }
    }

    OversamplingAlignment::Terms terms{};
    Real direct = h[0];
    for (int s = 0; s < pairs; ++s)
    {
        const size_t i = (size_t) (2 * s);
        const Complex a = m[i][unknowns] / m[i][i];
        const Complex b = m[(size_t) poles + i][unknowns] / m[(size_t) poles + i][(size_t) poles + i];
        const Complex qq = q[i];
        const Real r2 = qq.norm();
        // a q^n + b n q^n and their conjugates as one real pair of terms.
        terms.pairs[(size_t) s] = { (double) (-2 * qq.re),
                                    (double) r2,
                                    (double) (2 * a.re),
                                    (double) (-2 * (a * qq.conj()).re),
                                    (double) (2 * (b * qq).re),
                                    (double) (-4 * r2 * b.re),
                                    (double) (2 * r2 * (b * qq.conj()).re) };
        direct -= 2 * a.re;
    }
    terms.direct = (double) direct;
    return terms;
}
} // namespace

const std::array<OversamplingAlignment::Terms, 3>& OversamplingAlignment::terms()
{
    static const std::array<Terms, 3> fitted{ fit (OversamplingFilters::cascades()[0], 2),
                                              fit (OversamplingFilters::cascades()[1], 4),
                                              fit (OversamplingFilters::cascades()[2], 8) };
    return fitted;
}

// Fitted while the library loads, never on the audio thread.
[[maybe_unused]] static const auto& fittedAtLoad = OversamplingAlignment::terms();

OversamplingAlignment::OversamplingAlignment()
{
    OversamplingAlignment::clearState();
    OversamplingAlignment::setDefaults();
}

void OversamplingAlignment::clearState()
{
    history_ = {};
    running_ = true;
}

void OversamplingAlignment::setDefaults() { terms_ = {}; }

void OversamplingAlignment::update()
{
    activeIndex_ = limitOversamplingIndex (requestedIndex_.load (std::memory_order_relaxed), sampleRate_);
    terms_ = activeIndex_ >= 1 && activeIndex_ <= 3 ? terms()[(size_t) activeIndex_ - 1] : Terms{};
    settlingLength_ = measureSettlingLength();
}

// From the impulse response: the tail is bounded by the largest sample of its
// last stretch over (1 - decay), the decay being measured from stretch to
// stretch; the poles lie well inside the unit circle, so a few hundred
// samples suffice.
int OversamplingAlignment::measureSettlingLength() const
{
    if (activeIndex_ == 0)
        return 0;

    History<Lanes> probe{};
    constexpr int stretch = 32;
    constexpr int longest = 1 << 14;
    double previousPeak = 0.0;
    for (int start = 0; start < longest; start += stretch)
    {
        double peak = 0.0;
        for (int i = 0; i < stretch; ++i)
            peak = std::max (peak, std::abs (step (probe, Lanes{ start + i == 0 ? 1.0 : 0.0, 0.0 })[0]));
        // The tail after this stretch, as a geometric series of stretch peaks.
        if (start > 0 && peak < previousPeak)
        {
            const double ratio = peak / previousPeak;
            if (peak * stretch * (1.0 + ratio / (1.0 - ratio)) < settlingTail)
                return start + stretch;
        }
        previousPeak = std::max (peak, 1.0e-300);
    }
    return longest;
}

void OversamplingAlignment::setOversamplingIndex (int index)
{
    requestedIndex_.store (index < 0 ? 0 : (index > 3 ? 3 : index), std::memory_order_relaxed);
}

// Mono runs the left lane.
void OversamplingAlignment::processMono (float* samples, int n)
{
    if (activeIndex_ == 0)
        return;
    for (int i = 0; i < n; ++i)
        samples[i] = (float) step (history_, Lanes{ (double) samples[i], 0.0 })[0];
}

void OversamplingAlignment::processStereo (float* left, float* right, int n)
{
    if (activeIndex_ == 0)
        return;
    for (int i = 0; i < n; ++i)
    {
        const Lanes y = step (history_, Lanes{ (double) left[i], (double) right[i] });
        left[i] = (float) y[0];
        right[i] = (float) y[1];
    }
}
