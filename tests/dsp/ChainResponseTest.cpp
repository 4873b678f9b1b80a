#include "dsp/OrvoAllStages.h"
#include "dsp/Oversampling.h"
#include "resources/tubes/TubeTableBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// The chains' small-signal response, measured on the running chain, against
// a model built from the circuit alone: each network's analog prototype (its
// polynomials written out here from the schematic's values, not taken from
// the stages), turned digital by the bilinear transform, the one-pole
// filters, the tubes' small-signal gains at their resting points read from
// the tables, the oversampling filters, and the chain's input and output gains.
namespace
{
using Complex = std::complex<double>;
constexpr double pi = 3.14159265358979323846;

struct Pots
{
    float edge, gain, low, high, level, boost;
};

// Circuit values of the chain path.
constexpr double inputGain = 1.58;
constexpr double normalOutputGain = -0.16, boostOutputGain = 0.16;
constexpr double firstTubeLowPassHz = 16000.0, secondTubeLowPassHz = 954.0, curveBLowPassHz = 16000.0;
constexpr double outputHighPassHz = 10.0, boostInputHighPassHz = 1.59, boostLowPassHz = 11980.0;

Complex ratio (std::initializer_list<double> d, std::initializer_list<double> n, Complex s)
{
    const auto poly = [s] (std::initializer_list<double> c)
    {
        Complex v, sk = 1.0;
        for (const double x : c)
        {
            v += x * sk;
            sk *= s;
        }
        return v;
    };
    return poly (n) / poly (d);
}

Complex postFirstTube (Complex s) { return ratio ({ 1.0, 0.003514, 1.7028e-6 }, { 0.0, 0.0015, 7.26e-7 }, s); }

Complex postSecondTube (Complex s) { return ratio ({ 5100000.0, 498.96 }, { 3300000.0, 498.96 }, s); }

Complex edgeNetwork (double p, Complex s)
{
    const double r = (1.0 - p) * 1.0e6;
    return ratio ({ 1.0, 0.01034 + 0.0022 + 0.0047 + 0.0001692 + (2.2e-8 + 1e-8) * r,
                    2.2748e-5 + 3.7224e-7 + (2.2e-16 * 220000 + 7.92e-18 * 470000 + 3.6e-18 * 470000) * r,
                    7.92e-26 * 470000 * 220000 * r },
                  { 0.0, 0.01034, 2.2748e-5, 0.0 }, s);
}

Complex levelNetwork (double p, Complex s)
{
    const double t = (double) ((std::pow (361.0f, (float) p) - 1.0f) / 360.0f);
    const double ra = 100000.0 * t, rb = 100000.0 * (1.0 - t), e = ra * 1e-7;
    return ratio ({ rb + 740000.0 + ra, 470000.0 * e + 270000.0 * e + rb * e }, { 0.0, 270000.0 * e }, s);
}

Complex gainNetwork (double p, Complex s)
{
    const double t = (double) ((std::pow (81.0f, (float) p) - 1.0f) * 0.0125f);
    const double ra = 250000.0 * t, rb = 250000.0 * (1.0 - t);
    return ratio ({ 1220000.0 + ra, 748.0 + 0.003148 * ra + 0.001464 * rb + 1.2e-9 * ra * rb,
                    1.4784e-6 * ra + 8.976e-7 * rb + 2.0208e-12 * ra * rb, 6.9696e-16 * ra * rb },
                  { 0.0, 0.0012 * ra, 5.808e-7 * ra, 0.0 }, s);
}

Complex toneStack (double low, double high, double level, Complex s)
{
    const double t = (double) ((std::pow (81.0f, (float) low) - 1.0f) * 0.0125f);
    const double a = 1.0e6 * t, b = 1.0e6 * (1.0 - t), c = 1.0e6 * high, d = 1.0e6 * (1.0 - high), e = 100000.0 * level;
    const double d0 = 3300000000.0 + 10000 * a + 340000 * b + 10000 * c + 10000 * e + a * b + b * c + b * e;
    const double d1 = 14520000 + 116.93 * a + 1641.53 * b + 44.33 * c + 0.33 * d + 44 * e + 0.011913 * a * b
                      + 0.00022 * a * c + 1e-6 * a * d + 0.000221 * a * e + 0.004873 * b * c + 3.4e-5 * b * d
                      + 0.004841 * b * e + 1e-6 * c * d + 1e-6 * c * e + 1e-6 * d * e + 2.2e-8 * a * b * c
                      + 1e-10 * a * b * d + 2.21e-8 * a * b * e + 1e-10 * b * c * d + 1e-10 * b * c * e
                      + 1e-10 * b * d * e;
    const double d2 = 0.161172 * a + 0.001452 * b + 0.001452 * c + 0.001452 * d + 1.820566e-5 * a * b
                      + 4.9126e-7 * a * c + 1.166e-8 * a * d + 4.884e-7 * a * e + 1.5972e-7 * b * c + 1.6412e-7 * b * d
                      + 4.4e-9 * b * e + 4.4e-9 * c * d + 4.4e-9 * c * e + 4.4e-9 * d * e + 5.3966e-11 * a * b * c
                      + 1.188e-12 * a * b * d + 5.3702e-11 * a * b * e + 2.2e-14 * a * c * d + 2.2e-14 * a * c * e
                      + 2.2e-14 * a * d * e + 4.84e-13 * b * c * d + 4.84e-13 * b * c * e + 4.84e-13 * b * d * e
                      + 2.2e-18 * a * b * c * d + 2.2e-18 * a * b * c * e + 2.2e-18 * a * b * d * e;
    const double d3 = 1.5972e-11 * a * b + 1.5972e-11 * a * c + 1.5972e-11 * a * d + 1.75692e-15 * a * b * c
                      + 1.80532e-15 * a * b * d + 4.84e-17 * a * b * e + 4.84e-17 * a * c * d + 4.84e-17 * a * c * e
                      + 4.84e-17 * a * d * e + 5.324e-21 * a * b * c * d + 5.324e-21 * a * b * c * e
                      + 5.324e-21 * a * b * d * e;
    const double n1 = 0.000221 * a * e + 0.000441 * b * e + 1e-6 * c * e + 2.21e-8 * a * b * e + 1e-10 * b * c * e;
    const double n2 = 4.4e-9 * a * e + 4.4e-9 * b * e + 4.4e-9 * c * e + 5.302e-12 * a * b * e + 2.2e-14 * a * c * e
                      + 2.2e-14 * a * d * e + 4.84e-13 * b * c * e + 4.4e-14 * b * d * e + 2.2e-18 * a * b * c * e
                      + 2.2e-18 * a * b * d * e;
    const double n3 =
        4.84e-17 * a * b * e + 4.84e-17 * a * c * e + 5.324e-21 * a * b * c * e + 4.84e-22 * a * b * d * e;
    return ratio ({ d0, d1, d2, d3 }, { 0.0, n1, n2, n3 }, s);
}

// The frequency point of the model at the oversampled rate: z^-1 and the
// bilinear transform's s.
struct Point
{
    Complex zInverse;
    Complex s;
};

Complex lowPass (double fc, double fs, const Point& p)
{
    const double pole = std::exp (-2.0 * pi * fc / fs);
    return (1.0 - pole) / (1.0 - pole * p.zInverse);
}

Complex highPass (double fc, double fs, const Point& p) { return 1.0 - lowPass (fc, fs, p); }

// Small-signal gains of the tubes around their resting points, read from the
// tables as the chain reads them.
struct TubeGains
{
    double curveA, curveB;
    // Stage: output = fx dx + fs ds, next state = gx dx + gs ds.
    struct Stage
    {
        double fx, fs, gx, gs;
        Complex at (const Point& p) const { return fx + fs * gx * p.zInverse / (1.0 - gs * p.zInverse); }
    } stage1, stage2;
};

TubeGains tubeGains (float hostRate, int k)
{
    // The input grids have a point at 0, where the interpolated curves
    // bend: a small signal there sees the mean of the two neighbouring
    // slopes, which differences across a fraction of a cell measure.
    constexpr double h = 1.0e-3;
    const auto curveSlope = [] (const TubeCurveLayout& layout)
    {
        Tube1TableReader curve;
        setTubeCurve (curve, tubeTableBlock(), layout);
        double up = h, down = -h;
        curve.lookup (&up);
        curve.lookup (&down);
        return (up - down) / (2.0 * h);
    };
    const auto stage = [hostRate, k] (const TubeStageLayout& layout)
    {
        Tube2TableReaderPCA reader;
        setTubeStage (reader, tubeTableBlock(), layout);
        reader.setSampleRate (hostRate);
        reader.setOversamplingIndex (k);
        reader.update();
        double rest = 0.0;
        for (int n = 0; n < 200000; ++n)
        {
            double x = 0.0;
            reader.lookup (&x, &rest);
        }
        const auto at = [&reader] (double x, double s)
        {
            reader.lookup (&x, &s);
            return std::pair{ x, s };
        };
        const auto [yx1, sx1] = at (h, rest);
        const auto [yx0, sx0] = at (-h, rest);
        const auto [ys1, ss1] = at (0.0, rest + h);
        const auto [ys0, ss0] = at (0.0, rest - h);
        return TubeGains::Stage{ (yx1 - yx0) / (2 * h), (ys1 - ys0) / (2 * h), (sx1 - sx0) / (2 * h),
                                 (ss1 - ss0) / (2 * h) };
    };
    return { curveSlope (TubeTableLayout::curveA), curveSlope (TubeTableLayout::curveB),
             stage (TubeTableLayout::stage1), stage (TubeTableLayout::stage2) };
}

// The oversampling filters' response, from their printed coefficients.
Complex oversamplingFilter (int k, const Point& p)
{
    if (k == 0)
        return 1.0;
    const auto& set = OversamplingFilters::sets[(size_t) k - 1];
    std::complex<long double> n, d, zk = 1.0L;
    const std::complex<long double> z ((long double) p.zInverse.real(), (long double) p.zInverse.imag());
    for (size_t i = 0; i < set.b.size(); ++i)
    {
        n += (long double) set.b[i] * zk;
        d += (long double) set.a[i] * zk;
        zk *= z;
    }
    const auto h = n / d;
    return { (double) h.real(), (double) h.imag() };
}

template <typename Chain>
Complex modelResponse (const Pots& pots, const TubeGains& tubes, float hostRate, int k, double f)
{
    const double fs = (double) hostRate * (1 << k);
    const double w = 2.0 * pi * f / fs;
    const Point p{ std::polar (1.0, -w), Complex (0.0, 2.0 * fs * std::tan (w / 2.0)) };

    Complex h = inputGain;
    if constexpr (std::is_same_v<Chain, OrvoBoostAllStages>)
    {
        h *= highPass (boostInputHighPassHz, fs, p) * tubes.curveA * lowPass (boostLowPassHz, fs, p)
             * gainNetwork (pots.boost, p.s);
    }
    else
    {
        h *= postFirstTube (p.s);
    }
    h *= tubes.stage1.at (p) * lowPass (firstTubeLowPassHz, fs, p) * postSecondTube (p.s) * edgeNetwork (pots.edge, p.s)
         * tubes.stage2.at (p) * lowPass (secondTubeLowPassHz, fs, p) * levelNetwork (pots.gain, p.s) * tubes.curveB
         * lowPass (curveBLowPassHz, fs, p) * toneStack (pots.low, pots.high, pots.level, p.s)
         * highPass (outputHighPassHz, fs, p);
    h *= std::is_same_v<Chain, OrvoBoostAllStages> ? boostOutputGain : normalOutputGain;
    const Complex os = oversamplingFilter (k, p);
    return h * os * os;
}

// Frequencies in whole hertz (one-second window: each sits on a bin), from
// the boost's input coupling through the coupling networks, tone stack and
// low-passes to the top of the band.
const double frequencies[] = { 7, 13, 25, 51, 91, 161, 301, 551, 953, 1601, 2701, 4501, 7001, 11001, 16001 };

template <typename Chain>
std::unique_ptr<Chain> makeChain (const Pots& pots, float fs, int k)
{
    auto chain = std::make_unique<Chain>();
    chain->setTubeTables (tubeTableBlock());
    chain->setSampleRate (fs);
    chain->setEdge (pots.edge);
    chain->setGain (pots.gain);
    chain->setLow (pots.low);
    chain->setHigh (pots.high);
    chain->setLevel (pots.level);
    if constexpr (std::is_same_v<Chain, OrvoBoostAllStages>)
        chain->setBoostLevel (pots.boost);
    chain->setOversamplingIndex (k);
    chain->prepareChain();
    return chain;
}

// The running chain's response, one small sine at a time: four seconds of
// silence, then per frequency a second to settle and a second read by
// correlation. (Several sines at once would mix: the tables bend at their
// grid points, and the products of the loud tones would swamp the quiet ones.)
template <typename Chain>
std::vector<Complex> measuredResponse (Chain& chain, float fs, double amplitude)
{
    const int second = (int) fs;
    std::vector<float> block ((size_t) second, 0.0f);
    for (int i = 0; i < 4; ++i)
        chain.processMono (block.data(), second);

    std::vector<Complex> response;
    for (const double f : frequencies)
    {
        const double w = 2.0 * pi * f / fs;
        std::vector<float> input ((size_t) second);
        for (int n = 0; n < second; ++n)
            input[(size_t) n] = (float) (amplitude * std::sin (w * n));
        for (int round = 0; round < 2; ++round)
        {
            block = input;
            chain.processMono (block.data(), second);
        }
        Complex in, out;
        for (int n = 0; n < second; ++n)
        {
            const Complex e = std::polar (1.0, -w * n);
            in += (double) input[(size_t) n] * e;
            out += (double) block[(size_t) n] * e;
        }
        response.push_back (out / in);
    }
    return response;
}

const Pots potTable[] = {
    { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f },
    { 1.0f, 1.0f, 1.0f, 0.236f, 0.42f, 0.784f },
    { 0.0f, 0.2f, 0.1f, 0.9f, 1.0f, 0.3f },
    { 0.7f, 0.8f, 0.8f, 0.1f, 0.6f, 1.0f },
    // Low and high at 0 leave the tone stack's terms without Ra or Rc to shape it.
    { 0.3f, 0.6f, 0.0f, 0.0f, 1.0f, 0.6f },
};

// One row: a chain, an oversampling index and a pot setting, measured apart
// so that the rows can run side by side.
struct ResponseRow
{
    bool boost;
    int k;
    size_t setting;
};

std::vector<ResponseRow> responseRows()
{
    std::vector<ResponseRow> rows;
    for (const bool boost : { false, true })
        for (const int k : { 0, 2 })
            for (size_t setting = 0; setting < std::size (potTable); ++setting)
                rows.push_back ({ boost, k, setting });
    return rows;
}

template <typename Chain>
void checkSmallSignalResponse (int k, size_t setting)
{
    const float fs = 44100.0f;
    const auto tubes = tubeGains (fs, k);
    const auto& pots = potTable[setting];
    auto chain = makeChain<Chain> (pots, fs, k);
    // Small enough that the loudest settings do not compress, large
    // enough to span the tables' bend at their grid point at 0.
    const double amplitude = std::is_same_v<Chain, OrvoBoostAllStages> ? 2.0e-5 : 1.0e-4;
    const auto measured = measuredResponse (*chain, fs, amplitude);
    std::vector<Complex> expected;
    double loudest = 0.0;
    for (const double f : frequencies)
    {
        expected.push_back (modelResponse<Chain> (pots, tubes, fs, k, f));
        loudest = std::max (loudest, std::abs (expected.back()));
    }
    double worstDb = 0.0, worstDegrees = 0.0;
    for (size_t i = 0; i < measured.size(); ++i)
    {
        // Where the chain is 60 dB below its loudest, the tables' bend and
        // rounding are no longer small beside what is left.
        if (std::abs (expected[i]) < 1.0e-3 * loudest)
            continue;
        const Complex r = measured[i] / expected[i];
        const double db = 20.0 * std::log10 (std::abs (r)), degrees = std::arg (r) * 180.0 / pi;
        EXPECT_NEAR (db, 0.0, 0.15) << frequencies[i] << " Hz";
        EXPECT_NEAR (degrees, 0.0, 0.25) << frequencies[i] << " Hz";
        worstDb = std::max (worstDb, std::abs (db));
        worstDegrees = std::max (worstDegrees, std::abs (degrees));
    }
    std::printf ("%s index %d pot setting %zu: worst %.3f dB, %.3f degrees off the model\n",
                 std::is_same_v<Chain, OrvoBoostAllStages> ? "boost" : "normal", k, setting, worstDb, worstDegrees);
}

class ChainResponse : public ::testing::TestWithParam<ResponseRow>
{
};
} // namespace

TEST_P (ChainResponse, SmallSignalFollowsTheCircuitModel)
{
    const auto row = GetParam();
    if (row.boost)
        checkSmallSignalResponse<OrvoBoostAllStages> (row.k, row.setting);
    else
        checkSmallSignalResponse<OrvoAllStages> (row.k, row.setting);
}

INSTANTIATE_TEST_SUITE_P (Chains, ChainResponse, ::testing::ValuesIn (responseRows()),
                          [] (const ::testing::TestParamInfo<ResponseRow>& response)
                          {
                              const auto& row = response.param;
                              return std::string (row.boost ? "boost" : "normal") + "_index" + std::to_string (row.k)
                                     + "_pots" + std::to_string (row.setting);
                          });
